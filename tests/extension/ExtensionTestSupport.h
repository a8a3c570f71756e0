#pragma once
// Shared pieces of the extension tests: a target that logs its actions, and a script
// engine that records the control events it is sent.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/RecordingScriptEngine.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/extension/TSControl.h"

namespace tessera {
namespace testing {

// Logs "<name>:<event>" for each call of its two actions.
class ControlEventTarget : public Ref {
public:
    explicit ControlEventTarget(std::vector<std::string>* log, std::string name = "t")
        : _log(log), _name(std::move(name)) {}
    void first(Ref*, int event) { _log->push_back(_name + ".first:" + std::to_string(event)); }
    void second(Ref*, int event) { _log->push_back(_name + ".second:" + std::to_string(event)); }

    std::vector<std::string>* _log;
    std::string _name;
};

// Runs its step on each event it is sent: a handler that changes the control or the tree.
class ControlStepTarget : public Ref {
public:
    explicit ControlStepTarget(std::function<void(Ref* sender, int event)> step) : _step(std::move(step)) {}
    void act(Ref* sender, int event) { _step(sender, event); }

    std::function<void(Ref*, int)> _step;
};

// Appends "script:<mask>" to the shared log for each control event it receives.
class ControlEventScriptEngine : public RecordingScriptEngine {
public:
    explicit ControlEventScriptEngine(std::vector<std::string>* log) : _log(log) {}
    int sendEvent(ScriptEvent* event) override {
        if (event->type == kControlEvent) {
            auto* data = static_cast<ObjectEventData*>(event->data);
            _log->push_back("script:" + std::to_string(*static_cast<int*>(data->value)));
        }
        return 0;
    }
    std::vector<std::string>* _log;
};

// Installs a recording engine for the test's lifetime, so new nodes are of script type Lua.
class ScopedControlEventEngine {
public:
    explicit ScopedControlEventEngine(std::vector<std::string>* log) {
        ScriptEngineManager::getInstance()->setScriptEngine(new ControlEventScriptEngine(log));
    }
    ~ScopedControlEventEngine() { ScriptEngineManager::getInstance()->removeScriptEngine(); }
};

// The widget tests' small images (bar, ball, box ...), shared rather than copied.
inline std::string widgetImage(const std::string& name) {
    std::string tests(TESSERA_TEST_FIXTURES);
    tests.erase(tests.rfind("/extension/fixtures"));
    return tests + "/ui/fixtures/" + name;
}

inline int controlEventBits(extension::Control::EventType type) { return static_cast<int>(type); }

} // namespace testing
} // namespace tessera
