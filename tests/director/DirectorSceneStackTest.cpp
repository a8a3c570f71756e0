// The scene stack when a frame asks for more than one change: pops past the last scene
// while a change is pending end the run as one pop on the last scene does (the running
// scene draws this frame and leaves at the next pass), and no released scene is entered.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "DirectorTestSupport.h"
#include "tessera/core/TSScheduler.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

class DirectorSceneStackTest : public DirectorFixture {
public:
    Scene* scene(const std::string& name) {
        auto it = _scenes.find(name);
        if (it != _scenes.end()) return it->second;
        return _scenes[name] = RecordingScene::create(name, &_log);
    }

protected:
    // Runs `ops` inside the next frame's scheduler update, as a script's scheduled function
    // or touch handler runs, and returns what the frame called on the scenes.
    CallLog frameWith(const std::function<void()>& ops) {
        bool ran = false;
        Scheduler* scheduler = _director->getScheduler();
        scheduler->schedulePerFrame(
            [&ran, ops](float) {
                if (ran) return;
                ran = true;
                ops();
            },
            &ran, 0, false);
        _log.clear();
        tick();
        scheduler->unscheduleUpdate(&ran);
        return _log;
    }

    // The next pass ends the director: it tears the running scene down, draws nothing and
    // leaves a new director behind.
    void expectEndAtNextPass(const std::string& running) {
        _log.clear();
        tick();
        const CallLog teardown = {running + ".onExit", running + ".cleanup"};
        EXPECT_EQ(_log, teardown);
        Director* fresh = Director::getInstance();
        EXPECT_EQ(fresh->getRunningScene(), nullptr);
        EXPECT_EQ(fresh->getTotalFrames(), 0u);
    }

    std::map<std::string, Scene*> _scenes;  // autoreleased; the stack and the director hold them
};

struct PastTheLast {
    const char* name;
    std::function<void(Director*, DirectorSceneStackTest*)> earlier;  // a frame before, may be empty
    std::function<void(Director*, DirectorSceneStackTest*)> during;
    CallLog frame;        // what the frame of `during` calls on the scenes
    std::string running;  // the scene that draws that frame and leaves at the next pass
};

TEST_F(DirectorSceneStackTest, PoppingPastTheLastSceneWithAChangePendingEnds) {
    using T = DirectorSceneStackTest;
    const PastTheLast cases[] = {
        {"a push, then two pops in a later frame",
         [](Director* d, T* t) { d->pushScene(t->scene("B")); },
         [](Director* d, T*) { d->popScene(); d->popScene(); },
         {"B.render"}, "B"},
        {"three pushes, a pop to the root and a pop",
         nullptr,
         [](Director* d, T* t) {
             d->pushScene(t->scene("B"));
             d->pushScene(t->scene("C"));
             d->pushScene(t->scene("D"));
             d->popToRootScene();
             d->popScene();
         },
         {"D.cleanup", "C.cleanup", "B.cleanup", "A.render"}, "A"},
        {"a replace and two pops",
         nullptr,
         [](Director* d, T* t) { d->replaceScene(t->scene("B")); d->popScene(); d->popScene(); },
         {"A.render"}, "A"},
        {"a replace and a pop",
         nullptr,
         [](Director* d, T* t) { d->replaceScene(t->scene("B")); d->popScene(); },
         {"A.render"}, "A"},
        {"a push and two pops",
         nullptr,
         [](Director* d, T* t) { d->pushScene(t->scene("B")); d->popScene(); d->popScene(); },
         {"A.render"}, "A"},
        {"two pushes, a pop to level 2 and two pops",
         nullptr,
         [](Director* d, T* t) {
             d->pushScene(t->scene("B"));
             d->pushScene(t->scene("C"));
             d->popToSceneStackLevel(2);
             d->popScene();
             d->popScene();
         },
         {"C.cleanup", "A.render"}, "A"},
        {"two pushes, then three pops in a later frame",
         [](Director* d, T* t) { d->pushScene(t->scene("B")); d->pushScene(t->scene("C")); },
         [](Director* d, T*) { d->popScene(); d->popScene(); d->popScene(); },
         {"C.render"}, "C"},
        {"a replace, then a push and two pops in a later frame",
         [](Director* d, T* t) { d->replaceScene(t->scene("B")); },
         [](Director* d, T* t) { d->pushScene(t->scene("C")); d->popScene(); d->popScene(); },
         {"B.render"}, "B"},
    };
    for (const PastTheLast& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a director of its own: the one the last case's end left.
        _director = Director::getInstance();
        _director->getEventDispatcher()->setEnabled(true);
        _scenes.clear();
        _director->runWithScene(scene("A"));
        tick();
        if (c.earlier) frameWith([&] { c.earlier(_director, this); });
        EXPECT_EQ(frameWith([&] { c.during(_director, this); }), c.frame);
        expectEndAtNextPass(c.running);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace
