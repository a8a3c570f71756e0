// The scene stack when a frame asks for more than one change: pops past the last scene
// while a change is pending end the run as one pop on the last scene does (the running
// scene draws this frame and leaves at the next pass), and no released scene is entered.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "DirectorTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/actions/TSActionInterval.h"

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
        const CallLog teardown = {running + ".onExitTransitionDidStart", running + ".onExit", running + ".cleanup"};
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

// A scene that records its calls, runs a hook after each, and records its deletion.
class HookScene : public Scene {
public:
    using Hook = std::function<void(const std::string& call)>;
    static HookScene* create(const std::string& name, CallLog* log, Hook hook = nullptr) {
        auto* scene = new HookScene(name, log, std::move(hook));
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~HookScene() override { _log->push_back(_name + ".deleted"); }
    void onEnter() override { Scene::onEnter(); record("onEnter"); }
    void onExit() override { Scene::onExit(); record("onExit"); }
    void cleanup() override { Scene::cleanup(); record("cleanup"); }
    Hook hook;

private:
    HookScene(const std::string& name, CallLog* log, Hook h) : hook(std::move(h)), _name(name), _log(log) {}
    void record(const char* call) {
        _log->push_back(_name + "." + call);
        if (hook) hook(call);
    }
    std::string _name;
    CallLog* _log;
};

// The pending scene that a replace drops is the running one (a push and a pop in the same
// frame led back to it): it leaves once, in the scene change, not once more in the replace.
TEST_F(DirectorSceneStackTest, AReplaceAfterAChangeBackLeavesTheRunningSceneOnce) {
    _director->runWithScene(scene("A"));
    tick();
    EXPECT_EQ(frameWith([this] {
                  _director->pushScene(scene("B"));
                  _director->popScene();
                  _director->replaceScene(scene("C"));
              }),
              CallLog({"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "C.onEnter",
                       "C.onEnterTransitionDidFinish", "C.render"}));
}

// A scene that a pop to a level takes off the stack calls a handler that changes the stack
// again: the pop goes on with what is there, and the scene the handler asked for comes next.
TEST_F(DirectorSceneStackTest, HandlersOfScenesPoppedToALevelMayChangeTheStack) {
    _director->runWithScene(scene("A"));
    tick();
    HookScene* b = HookScene::create("B", &_log, [this](const std::string& call) {
        if (call == "cleanup") _director->pushScene(scene("late"));
    });
    frameWith([&] {
        _director->pushScene(b);
        _director->pushScene(scene("C"));
    });
    EXPECT_EQ(_director->getRunningScene(), scene("C"));
    EXPECT_EQ(frameWith([this] { _director->popToRootScene(); }),
              CallLog({"B.cleanup", "B.deleted", "C.onExitTransitionDidStart", "C.onExit", "C.cleanup",
                       "late.onEnter", "late.onEnterTransitionDidFinish", "late.render"}));
    EXPECT_EQ(_director->getRunningScene(), scene("late"));
}

// A scene under the running one, with an action still on it, goes at the reset: cleaned up,
// so that the action manager lets it go.
TEST_F(DirectorSceneStackTest, AResetFreesTheScenesUnderTheRunningOne) {
    HookScene* under = HookScene::create("under", &_log);
    under->runAction(RotateBy::create(10, 90));
    _director->runWithScene(under);
    tick();
    _director->pushScene(scene("top"));
    tick();
    _log.clear();
    _director->reset();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(_log, CallLog({"top.onExitTransitionDidStart", "top.onExit", "top.cleanup", "under.cleanup", "under.deleted"}));
}

// A scene kept as a child of a node outside the tree, then run: it leaves that node as it
// comes to run, so the node's cleanup and removals no longer reach it.
TEST_F(DirectorSceneStackTest, ASceneKeptAsAChildLeavesThatNodeWhenItRuns) {
    HookScene* running = HookScene::create("running", &_log);
    Node* holder = Node::create();
    holder->retain();
    holder->addChild(running);
    _director->runWithScene(running);
    tick();
    EXPECT_EQ(running->getParent(), nullptr);
    EXPECT_EQ(holder->getChildrenCount(), 0);
    running->runAction(RotateBy::create(10, 90));
    _log.clear();
    holder->cleanup();
    holder->removeChild(running, true);
    EXPECT_EQ(_log, CallLog());
    EXPECT_EQ(_director->getActionManager()->getNumberOfRunningActionsInTarget(running), 1);
    EXPECT_TRUE(running->isRunning());
    holder->release();
}

// Pushed, then added to another scene while it waits on the stack and popped: it runs as that
// scene's child. Pushed again, it leaves that scene and runs as the scene, in one place at a time.
TEST_F(DirectorSceneStackTest, AScenePushedAndAddedElsewhereRunsInOnePlace) {
    HookScene* holder = HookScene::create("holder", &_log);
    HookScene* pushed = HookScene::create("pushed", &_log);
    _director->pushScene(holder);
    _director->pushScene(pushed);
    holder->addChild(pushed);
    _director->popScene();
    tick();
    // The pop left the holder on top: it runs, and its child with it.
    EXPECT_EQ(_director->getRunningScene(), holder);
    EXPECT_TRUE(pushed->isRunning());
    EXPECT_EQ(pushed->getParent(), holder);
    _log.clear();
    _director->pushScene(pushed);
    tick();
    EXPECT_EQ(_log, CallLog({"pushed.onExit", "holder.onExit", "pushed.onEnter"}));
    EXPECT_EQ(_director->getRunningScene(), pushed);
    EXPECT_EQ(pushed->getParent(), nullptr);
    EXPECT_TRUE(pushed->isRunning());
    EXPECT_FALSE(holder->isRunning());
}

// The notification node set again by its own exit handler: the old node leaves once and
// is not freed under the call, and the node its handler set is the one kept.
TEST_F(DirectorSceneStackTest, TheNotificationNodeMaySetAnotherFromItsExit) {
    Node* first = HookScene::create("first", &_log);
    HookScene* second = HookScene::create("second", &_log);
    Node* third = HookScene::create("third", &_log);
    _director->setNotificationNode(first);
    static_cast<HookScene*>(first)->hook = [this, third](const std::string& call) {
        if (call == "onExit") _director->setNotificationNode(third);
    };
    _log.clear();
    _director->setNotificationNode(second);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(_director->getNotificationNode(), third);
    EXPECT_EQ(_log, CallLog({"first.onExit", "second.cleanup", "third.onEnter", "first.cleanup", "first.deleted",
                             "second.deleted"}));
    _director->setNotificationNode(nullptr);
}

// The running scene is refused as the notification node, with a log line: the node set
// before stays, and the scene runs on untouched.
TEST_F(DirectorSceneStackTest, TheRunningSceneIsRefusedAsTheNotificationNode) {
    HookScene* running = HookScene::create("running", &_log);
    HookScene* before = HookScene::create("before", &_log);
    _director->runWithScene(running);
    _director->setNotificationNode(before);
    tick();
    _log.clear();
    LogCapture log;
    _director->setNotificationNode(running);
    EXPECT_EQ(log.count("Director: setNotificationNode: the node has a parent or runs already (a running scene "
                        "or transition); the current one stays"),
              1);
    EXPECT_EQ(_director->getNotificationNode(), before);
    EXPECT_EQ(_log, CallLog());
    EXPECT_TRUE(running->isRunning());
    _director->setNotificationNode(nullptr);
}

// A frame asked for from inside a frame (a handler calling mainLoop or drawScene) is
// refused with a log line; the frame under way finishes.
TEST_F(DirectorSceneStackTest, AFrameInsideAFrameIsRefused) {
    _director->runWithScene(scene("A"));
    tick();
    LogCapture log;
    const unsigned int before = _director->getTotalFrames();
    EXPECT_EQ(frameWith([this] {
                  _director->mainLoop();
                  _director->drawScene();
              }),
              CallLog({"A.render"}));
    EXPECT_EQ(_director->getTotalFrames(), before + 1);
    EXPECT_EQ(log.count("Director: mainLoop inside a frame or a teardown is ignored"), 1);
    EXPECT_EQ(log.count("Director: drawScene inside a frame or a teardown is ignored"), 1);
    tick();
    EXPECT_EQ(_director->getTotalFrames(), before + 2) << "the next frame runs";
}

} // namespace
