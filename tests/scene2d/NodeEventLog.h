#pragma once
// Node events as a game's script sees them: an engine of the Lua kind that logs each node's
// events under the node and calls the handler a test gave for a node and an event, at the
// place a script handler is called; and the check of one node's log against the order the
// node events keep.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/RecordingScriptEngine.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSAction.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace testing {

class NodeEventEngine : public RecordingScriptEngine {
public:
    NodeEventEngine() : RecordingScriptEngine(kScriptTypeLua) {}

    int sendEvent(ScriptEvent* event) override {
        if (event->type != kNodeEvent) return 0;
        static const char* const kNames[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                             "cleanup"};
        auto* data = static_cast<ObjectEventData*>(event->data);
        Node* node = static_cast<Node*>(data->nativeObject);
        const std::string name = kNames[*static_cast<int*>(data->value)];
        logs[node].push_back(name);
        auto found = handlers.find({node, name});
        if (found != handlers.end()) {
            const std::function<void()> handler = found->second;  // it may replace itself
            handler();
        }
        return 0;
    }

    void on(Node* node, const std::string& event, std::function<void()> handler) {
        handlers[{node, event}] = std::move(handler);
    }
    const std::vector<std::string>& log(const Node* node) { return logs[node]; }

    std::map<const Node*, std::vector<std::string>> logs;
    std::map<std::pair<const Node*, std::string>, std::function<void()>> handlers;
};

// Installs a NodeEventEngine for a scope (the manager owns it).
class ScopedNodeEventEngine {
public:
    ScopedNodeEventEngine() : engine(new NodeEventEngine()) {
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    ~ScopedNodeEventEngine() { ScriptEngineManager::getInstance()->removeScriptEngine(); }
    ScopedNodeEventEngine(const ScopedNodeEventEngine&) = delete;
    ScopedNodeEventEngine& operator=(const ScopedNodeEventEngine&) = delete;
    NodeEventEngine* const engine;
};

// The first place where `log` breaks the order of the node events, or "" when it keeps it:
// enter and exit alternate from an enter; one exitTransitionStart before each exit; one
// enterTransitionFinish at most per enter, while running; cleanup only after an exit (once)
// or on a node that never entered.
inline std::string eventOrderFault(const std::vector<std::string>& log) {
    bool entered = false, running = false, exitStarted = false, finished = false, cleaned = false;
    for (size_t i = 0; i < log.size(); ++i) {
        const std::string& event = log[i];
        const std::string at = "event " + std::to_string(i) + " (" + event + ")";
        if (event == "enter") {
            if (running) return at + ": enter while running";
            entered = running = true;
            exitStarted = finished = cleaned = false;
        } else if (event == "enterTransitionFinish") {
            if (!running || finished) return at + ": not running, or finished twice";
            finished = true;
        } else if (event == "exitTransitionStart") {
            if (!running || exitStarted) return at + ": not running, or started twice";
            exitStarted = true;
        } else if (event == "exit") {
            if (!running || !exitStarted) return at + ": not running, or no exitTransitionStart before";
            running = false;
        } else if (event == "cleanup") {
            if (running) return at + ": cleanup while running";
            if (entered && cleaned) return at + ": cleanup twice after one exit";
            cleaned = true;
        }
    }
    return "";
}

// Never ends; counts its steps. What a node starts in its enter handler, as a game starts an
// animation there.
class StepCountingAction : public Action {
public:
    static StepCountingAction* create() {
        auto* action = new StepCountingAction();
        action->autorelease();
        return action;
    }
    bool isDone() const override { return false; }
    void step(float) override { ++steps; }
    int steps = 0;
};

} // namespace testing
} // namespace tessera
