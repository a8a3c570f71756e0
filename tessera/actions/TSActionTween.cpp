/*
 * Interpolates a float between two stored ends and passes each value, with its key, to the target
 * through a cast to ActionTweenDelegate; startWithTarget must run before update, since it sets the
 * span that update scales.
 */
#include "tessera/actions/TSActionTween.h"

#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
    auto* ret = new ActionTween();
    if (!ret->initWithDuration(duration, key, from, to)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _key = key;
    _from = from;
    _to = to;
    return true;
}

void ActionTween::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Until this runs _delta is 0, and update would hand out _to at every time.
    _delta = _to - _from;
    if (dynamic_cast<ActionTweenDelegate*>(target) == nullptr)
        log("ActionTween: the target takes no tween values; \"%s\" is not animated", _key.c_str());
}

void ActionTween::update(float dt) {
    auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target);
    if (delegate == nullptr) return;
    // A copy: the delegate may end this action, and the key with it, while it runs.
    const std::string key = _key;
    // Counted back from _to, so at dt = 1 the product is 0 and no rounding creeps in. From 2 to
    // 10, dt = 0.25 gives 10 - 8 * 0.75 = 4.
    delegate->updateTweenAction(_to - _delta * (1 - dt), key);
}

// Needs no earlier start, as it reads the two ends and not _delta.
ActionTween* ActionTween::reverse() const { return ActionTween::create(_duration, _key, _to, _from); }

ActionTween* ActionTween::clone() const { return ActionTween::create(_duration, _key, _from, _to); }

} // namespace tessera
