/*
 * Supplies the default behaviour of an action: starting records the node twice, stopping clears
 * one of the two pointers, and stepping and updating do nothing unless overridden.
 */
#include "tessera/actions/TSAction.h"

#include <cstdio>

#include "tessera/core/TSScriptSupport.h"

namespace tessera {

Action::Action()
    : _originalTarget(nullptr), _target(nullptr), _tag(INVALID_TAG), _flags(0), _scriptType(0) {
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
        _scriptType = engine->getScriptType();
    }
}

Action::~Action() {}

std::string Action::description() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

// Only the current target is cleared; the original one can still be read afterwards.
void Action::stop() { _target = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

} // namespace tessera
