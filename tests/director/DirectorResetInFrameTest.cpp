// A reset asked for inside a frame: the director lets go of its scenes, functions and
// listeners at once, the old scenes leave when the frame ends, each once, and what the
// caller made after asking (a scene run, a function scheduled, a listener) is the new game.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DirectorTestSupport.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/events/TSEventListenerCustom.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

// Records its lifecycle calls and runs a hook after each, with the call's name.
class HookedScene : public Scene {
public:
    using Hook = std::function<void(const std::string& call)>;
    static HookedScene* create(const std::string& name, CallLog* log) {
        auto* scene = new HookedScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override { Scene::onEnter(); record("onEnter"); }
    void onEnterTransitionDidFinish() override { Scene::onEnterTransitionDidFinish(); record("onEnterTransitionDidFinish"); }
    void onExitTransitionDidStart() override { Scene::onExitTransitionDidStart(); record("onExitTransitionDidStart"); }
    void onExit() override { Scene::onExit(); record("onExit"); }
    void cleanup() override { Scene::cleanup(); record("cleanup"); }
    void render(Renderer* renderer) override { Scene::render(renderer); record("render"); }
    Hook hook;

private:
    HookedScene(const std::string& name, CallLog* log) : _name(name), _log(log) {}
    void record(const char* call) {
        _log->push_back(_name + "." + call);
        if (hook) hook(call);
    }
    std::string _name;
    CallLog* _log;
};

class DirectorResetInFrameTest : public DirectorFixture {
protected:
    // What the caller does right after its reset: a new scene, a function and a listener.
    void startNewGame() {
        _log.push_back("reset");
        _director->reset();
        EXPECT_EQ(_director->getRunningScene(), nullptr) << "the director let go of its scenes at once";
        _director->runWithScene(HookedScene::create("B", &_log));
        _director->getScheduler()->schedulePerFrame([this](float) { ++_updates; }, this, 0, false);
        auto* listener = EventListenerCustom::create("ping", [this](EventCustom*) { ++_pings; });
        _director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    int _updates = 0;
    int _pings = 0;
};

// The running scene's calls while the director changes scenes and draws; a reset from the
// hook of each call. The old scene leaves once, at the frame's end, and the new game's
// scene enters at the next frame.
TEST_F(DirectorResetInFrameTest, AResetFromAScenesHandlerEndsItOnceAndKeepsTheNewGame) {
    struct Case {
        const char* who;   // "A" leaves for "C"; "C" comes
        const char* call;  // the call whose hook resets
        CallLog frame;     // the calls of the frame that resets
    };
    const Case cases[] = {
        {"A", "render", {"A.render", "reset", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup"}},
        {"A", "onExitTransitionDidStart",
         {"A.onExitTransitionDidStart", "reset", "A.onExit", "A.cleanup", "C.cleanup"}},
        {"A", "onExit", {"A.onExitTransitionDidStart", "A.onExit", "reset", "A.cleanup", "C.cleanup"}},
        {"A", "cleanup", {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "reset", "C.cleanup"}},
        {"C", "onEnter",
         {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "C.onEnter", "reset", "C.onExitTransitionDidStart",
          "C.onExit", "C.cleanup"}},
        {"C", "onEnterTransitionDidFinish",
         {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "C.onEnter", "C.onEnterTransitionDidFinish", "reset",
          "C.onExitTransitionDidStart", "C.onExit", "C.cleanup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who) + "." + c.call);
        _director = Director::getInstance();
        _director->getEventDispatcher()->setEnabled(true);
        HookedScene* a = HookedScene::create("A", &_log);
        _director->runWithScene(a);
        tick();
        HookedScene* coming = HookedScene::create("C", &_log);  // the frame's pool holds it until then
        const bool replaces = std::string(c.call) != "render";
        bool asked = false;
        (std::string(c.who) == "A" ? a : coming)->hook = [&](const std::string& call) {
            if (call != c.call || asked) return;
            asked = true;
            startNewGame();
        };
        if (replaces) _director->replaceScene(coming);
        _log.clear();
        tick();
        EXPECT_TRUE(asked);
        EXPECT_EQ(_log, c.frame);
        _log.clear();
        const int updates = _updates;
        tick();
        EXPECT_EQ(_log, CallLog({"B.onEnter", "B.onEnterTransitionDidFinish", "B.render"}))
            << "the new game's scene enters at the next frame";
        EXPECT_GT(_updates, updates) << "the function scheduled after the reset runs";
        const int pings = _pings;
        _director->getEventDispatcher()->dispatchCustomEvent("ping");
        EXPECT_EQ(_pings, pings + 1) << "the listener added after the reset hears";
        _director->getScheduler()->unscheduleUpdate(this);
        // The next case on a director of its own.
        _director->end();
        tick();
        PoolManager::getInstance()->getCurrentPool()->clear();
        _log.clear();
    }
}

// Two resets in one frame: each takes what the director had then; all of it leaves once
// when the frame ends, and the scene run after the second is the one that enters.
TEST_F(DirectorResetInFrameTest, TwoResetsInOneFrameEachLeaveOnce) {
    HookedScene* a = HookedScene::create("A", &_log);
    _director->runWithScene(a);
    tick();
    bool asked = false;
    a->hook = [&](const std::string& call) {
        if (call != "render" || asked) return;
        asked = true;
        _director->reset();
        HookedScene* between = HookedScene::create("between", &_log);
        _director->runWithScene(between);
        _director->reset();
        _director->runWithScene(HookedScene::create("B", &_log));
    };
    _log.clear();
    tick();
    EXPECT_EQ(_log, CallLog({"A.render", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "between.cleanup"}));
    _log.clear();
    tick();
    EXPECT_EQ(_log, CallLog({"B.onEnter", "B.onEnterTransitionDidFinish", "B.render"}));
}

} // namespace
