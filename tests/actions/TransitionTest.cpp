// Scene transitions with the director: the hand-over's order of node events for
// replaceScene, pushScene and a first run, input held off while a transition runs, both
// scenes at rest after every kind, the failures that must hand over at once, refused
// scenes, and the hooks a script engine of type 2 is offered.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "actions/TransitionSupport.h"
#include "scene2d/NodeEventLog.h"
#include "support/LogCapture.h"
#include "support/RecordingScriptEngine.h"
#include "support/TouchLog.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/scene2d/TSNodeGrid.h"
#include "tessera/scene2d/TSProtectedNode.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

using Events = std::vector<std::string>;

class TransitionTest : public TransitionFrame {
protected:
    // What the log holds of `name` ("A", "T", ...), in order.
    EventLog eventsOf(const std::string& name) const {
        EventLog of;
        for (const std::string& event : log) {
            if (event.rfind(name + ".", 0) == 0) of.push_back(event);
        }
        return of;
    }
    // With A running: `toB` replaces it and runs a frame; a fade to a new scene C is pushed
    // over it and runs a frame. C is returned held.
    LogScene* coverTransitionWithFade(TransitionScene* toB) {
        director()->replaceScene(toB);
        director()->mainLoop();
        LogScene* c = LogScene::create("C", &log, Color4B(0, 0, 255, 255));
        c->retain();
        director()->pushScene(TransitionFade::create(0.3f, c));
        director()->mainLoop();
        return c;
    }
};

TEST_F(TransitionTest, ReplaceHandsOverInOrderAndCleansTheOutgoingScene) {
    runA();
    auto* t = Logged<TransitionMoveInL>::make(&log, 0.1f, b);
    director()->replaceScene(t);
    ASSERT_TRUE(framesUntilRunning(b));
    EXPECT_EQ(log, (Events{"T.enter", "A.exitTransitionStart", "B.enter", "T.enterTransitionFinish",
                           "T.exitTransitionStart", "T.exit", "A.exit", "B.enterTransitionFinish", "T.cleanup",
                           "A.cleanup"}));
    EXPECT_TRUE(b->isRunning());
    EXPECT_FALSE(a->isRunning());
}

TEST_F(TransitionTest, PushLeavesTheOutgoingSceneUncleanedAndVisibleOnTheStack) {
    runA();
    auto* t = Logged<TransitionFade>::make(&log, 0.1f, b);
    director()->pushScene(t);
    ASSERT_TRUE(framesUntilRunning(b));
    EXPECT_EQ(log, (Events{"T.enter", "A.exitTransitionStart", "B.enter", "T.enterTransitionFinish",
                           "T.exitTransitionStart", "T.exit", "A.exit", "B.enterTransitionFinish", "T.cleanup"}));
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(a->atRest());

    // It comes back when the incoming scene is popped.
    log.clear();
    director()->popScene();
    director()->mainLoop();
    EXPECT_EQ(director()->getRunningScene(), a);
    EXPECT_EQ(log, (Events{"B.exitTransitionStart", "B.exit", "B.cleanup", "A.enter", "A.enterTransitionFinish"}));
}

TEST_F(TransitionTest, AFirstRunStandsInForAnEmptyOutgoingScene) {
    auto* t = Logged<TransitionSlideInR>::make(&log, 0.1f, b);
    director()->runWithScene(t);
    ASSERT_TRUE(framesUntilRunning(b));
    EXPECT_EQ(log, (Events{"T.enter", "B.enter", "T.enterTransitionFinish", "T.exitTransitionStart", "T.exit",
                           "B.enterTransitionFinish", "T.cleanup"}));
    EXPECT_TRUE(b->atRest());
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
}

TEST_F(TransitionTest, TheHandOverComesOneUpdateAfterFinish) {
    runA();
    director()->replaceScene(TransitionMoveInB::create(0.1f, b));
    // Frame by frame: the frame in which finish ran leaves the outgoing scene hidden with
    // the transition still running; the next one hands over and shows it again.
    int finishedAt = -1, handedOverAt = -1;
    for (int frame = 0; frame < 60 && handedOverAt < 0; ++frame) {
        director()->mainLoop();
        const bool transitionRuns = director()->getRunningScene() != b;
        if (finishedAt < 0 && !a->isVisible()) {
            finishedAt = frame;
            EXPECT_TRUE(transitionRuns) << "the switch waits for a later update";
            EXPECT_TRUE(b->atRest());
        }
        if (!transitionRuns) handedOverAt = frame;
    }
    ASSERT_GE(finishedAt, 0);
    EXPECT_EQ(handedOverAt, finishedAt + 1);
    EXPECT_TRUE(a->isVisible());
}

TEST_F(TransitionTest, InputReachesNeitherSceneUntilTheHandOver) {
    runA();
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    std::vector<std::string> touches;
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchLogger(touches, "A", true, true), a);
    dispatcher->addEventListenerWithSceneGraphPriority(makeTouchLogger(touches, "B", true, true), b);
    dispatcher->addEventListenerWithFixedPriority(makeTouchLogger(touches, "fixed", false, false), 1);

    Touch* touch = new Touch();
    touch->setTouchInfo(0, 10, 10);
    auto tap = [&] {
        dispatchTouches(dispatcher, EventTouch::EventCode::BEGAN, {touch});
        dispatchTouches(dispatcher, EventTouch::EventCode::ENDED, {touch});
    };

    director()->replaceScene(TransitionCrossFade::create(0.2f, b));
    director()->mainLoop();
    EXPECT_FALSE(dispatcher->isEnabled());
    for (int frame = 0; frame < 3; ++frame) {
        tap();
        director()->mainLoop();
    }
    EXPECT_TRUE(touches.empty()) << "a touch during the run reached " << touches.front();

    ASSERT_TRUE(framesUntilRunning(b));
    EXPECT_TRUE(dispatcher->isEnabled());
    tap();
    EXPECT_EQ(touches, (std::vector<std::string>{"B:began", "B:ended"}));
    touch->release();
}

TEST_F(TransitionTest, EveryKindLeavesBothScenesAtRest) {
    for (bool push : {false, true}) {
        for (const TransitionKind& kind : allTransitionKinds()) {
            SCOPED_TRACE(std::string(kind.name) + (push ? " pushed" : " replacing"));
            LogScene* out = LogScene::create("out", &log, Color4B(255, 0, 0, 255));
            LogScene* in = LogScene::create("in", &log, Color4B(0, 255, 0, 255));
            // Both are read after the director has let go of them.
            out->retain();
            in->retain();
            director()->replaceScene(out);
            director()->mainLoop();
            // Effects leave their marks where no reset undoes them.
            out->setAnchorPoint(Vec2(0.25f, 0.75f));
            log.clear();

            TransitionScene* t = kind.create(0.1f, in);
            ASSERT_NE(t, nullptr);
            if (push) {
                director()->pushScene(t);
            } else {
                director()->replaceScene(t);
            }
            ASSERT_TRUE(framesUntilRunning(in, 60));
            EXPECT_TRUE(in->isVisible());
            EXPECT_TRUE(in->atRest());
            EXPECT_TRUE(out->isVisible());
            EXPECT_TRUE(out->atRest());
            EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
            const bool cleaned = std::find(log.begin(), log.end(), "out.cleanup") != log.end();
            EXPECT_EQ(cleaned, !push);
            if (push) {
                director()->popScene();
                director()->mainLoop();
                EXPECT_EQ(director()->getRunningScene(), out);
            }
            out->release();
            in->release();
        }
    }
}

TEST_F(TransitionTest, ASnapshotThatCannotBeMadeHandsOverAtOnce) {
    // Wider than any texture: no render texture of the window can be made.
    _view->setDesignResolutionSize(40000, 4, ResolutionPolicy::EXACT_FIT);
    struct Case {
        const char* kind;
        std::function<TransitionScene*(Scene*)> make;
        const char* logged;
    } cases[] = {
        {"CrossFade", [](Scene* s) { return TransitionCrossFade::create(5, s); }, "TransitionCrossFade: no snapshot"},
        {"ProgressRadialCW", [](Scene* s) { return TransitionProgressRadialCW::create(5, s); },
         "TransitionProgress: no snapshot"},
        {"ProgressInOut", [](Scene* s) { return TransitionProgressInOut::create(5, s); },
         "TransitionProgress: no snapshot"},
    };
    runA();
    for (const Case& c : cases) {
        LogCapture logged;
        LogScene* in = LogScene::create("in", &log, Color4B(0, 0, 255, 255));
        director()->replaceScene(c.make(in));
        ASSERT_TRUE(framesUntilRunning(in, 3)) << c.kind << " did not hand over at once";
        EXPECT_TRUE(logged.contains(c.logged)) << c.kind;
        EXPECT_TRUE(director()->getEventDispatcher()->isEnabled()) << c.kind;
    }
}

TEST_F(TransitionTest, APlainProgressTransitionHasNoTimerAndHandsOverAtOnce) {
    runA();
    LogCapture logged;
    TransitionScene* t = TransitionProgress::create(5, b);
    director()->replaceScene(t);
    director()->mainLoop();
    EXPECT_EQ(t->getChildByTag(TransitionProgress::kSceneRadial), nullptr);
    EXPECT_TRUE(logged.contains("no progress timer"));
    ASSERT_TRUE(framesUntilRunning(b, 2));
}

TEST_F(TransitionTest, ANullOrRunningIncomingSceneIsRefused) {
    runA();
    using O = TransitionSceneOriented::Orientation;
    std::vector<std::function<TransitionScene*(Scene*)>> creates = {
        [](Scene* s) { return TransitionScene::create(1, s); },
        [](Scene* s) { return TransitionSceneOriented::create(1, s, O::LEFT_OVER); },
        [](Scene* s) { return TransitionFlipX::create(1, s); },
        [](Scene* s) { return TransitionZoomFlipY::create(1, s, O::UP_OVER); },
        [](Scene* s) { return TransitionFade::create(1, s, Color3B(1, 2, 3)); },
        [](Scene* s) { return TransitionCrossFade::create(1, s); },
        [](Scene* s) { return TransitionPageTurn::create(1, s, true); },
        [](Scene* s) { return TransitionSplitRows::create(1, s); },
        [](Scene* s) { return TransitionProgressOutIn::create(1, s); },
    };
    for (size_t i = 0; i < creates.size(); ++i) {
        LogCapture logged;
        EXPECT_EQ(creates[i](nullptr), nullptr) << i;
        EXPECT_TRUE(logged.contains("no incoming scene")) << i;
        EXPECT_EQ(creates[i](a), nullptr) << i;
        EXPECT_TRUE(logged.contains("the incoming scene is the running scene")) << i;
    }
}

// What new() gives a script: a transition nobody initialised, without scenes.
template <class T>
struct Bare final : T {};

template <class T>
std::pair<const char*, std::function<TransitionScene*()>> bare(const char* name) {
    return {name, [] {
                auto* t = new Bare<T>();
                t->autorelease();
                return static_cast<TransitionScene*>(t);
            }};
}

// Entered, drawn and left like a plain empty scene: the scene before it exits and the one
// after it enters as around any scene, and input stays on.
TEST_F(TransitionTest, ATransitionWithoutScenesIsAnEmptyScene) {
    const std::vector<std::pair<const char*, std::function<TransitionScene*()>>> kinds = {
        bare<TransitionScene>("Scene"), bare<TransitionSceneOriented>("SceneOriented"),
        bare<TransitionRotoZoom>("RotoZoom"), bare<TransitionJumpZoom>("JumpZoom"),
        bare<TransitionMoveInL>("MoveInL"), bare<TransitionMoveInR>("MoveInR"), bare<TransitionMoveInT>("MoveInT"),
        bare<TransitionMoveInB>("MoveInB"), bare<TransitionSlideInL>("SlideInL"),
        bare<TransitionSlideInR>("SlideInR"), bare<TransitionSlideInT>("SlideInT"),
        bare<TransitionSlideInB>("SlideInB"), bare<TransitionShrinkGrow>("ShrinkGrow"),
        bare<TransitionFlipX>("FlipX"), bare<TransitionFlipY>("FlipY"), bare<TransitionFlipAngular>("FlipAngular"),
        bare<TransitionZoomFlipX>("ZoomFlipX"), bare<TransitionZoomFlipY>("ZoomFlipY"),
        bare<TransitionZoomFlipAngular>("ZoomFlipAngular"), bare<TransitionFade>("Fade"),
        bare<TransitionCrossFade>("CrossFade"), bare<TransitionTurnOffTiles>("TurnOffTiles"),
        bare<TransitionSplitCols>("SplitCols"), bare<TransitionSplitRows>("SplitRows"),
        bare<TransitionFadeTR>("FadeTR"), bare<TransitionFadeBL>("FadeBL"), bare<TransitionFadeUp>("FadeUp"),
        bare<TransitionFadeDown>("FadeDown"), bare<TransitionPageTurn>("PageTurn"),
        bare<TransitionProgress>("Progress"), bare<TransitionProgressRadialCCW>("ProgressRadialCCW"),
        bare<TransitionProgressRadialCW>("ProgressRadialCW"),
        bare<TransitionProgressHorizontal>("ProgressHorizontal"),
        bare<TransitionProgressVertical>("ProgressVertical"), bare<TransitionProgressInOut>("ProgressInOut"),
        bare<TransitionProgressOutIn>("ProgressOutIn"),
    };
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    director()->runWithScene(LogScene::create("S", &log, Color4B(255, 0, 0, 255)));
    director()->mainLoop();
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        LogCapture logged;
        TransitionScene* t = kind.second();
        t->retain();
        EXPECT_FALSE(t->isTransitionScene());
        log.clear();
        director()->replaceScene(t);
        director()->mainLoop();
        director()->mainLoop();
        EXPECT_EQ(director()->getRunningScene(), t);
        EXPECT_TRUE(t->isRunning());
        EXPECT_EQ(log, (Events{"S.exitTransitionStart", "S.exit", "S.cleanup"}));
        EXPECT_TRUE(dispatcher->isEnabled());
        EXPECT_TRUE(logged.contains("no scenes to change between"));
        // What a script may call on it hands nothing over.
        t->finish();
        t->hideOutShowIn();
        t->setNewScene(0);
        director()->mainLoop();
        EXPECT_EQ(director()->getRunningScene(), t);

        log.clear();
        director()->replaceScene(LogScene::create("S", &log, Color4B(0, 0, 255, 255)));
        director()->mainLoop();
        EXPECT_EQ(log, (Events{"S.enter", "S.enterTransitionFinish"}));
        EXPECT_FALSE(t->isRunning());
        EXPECT_TRUE(dispatcher->isEnabled());
        t->release();
    }
}

// A transition under one of its own scenes would enter, draw, leave and clean that scene
// from inside itself without end, and the two would hold each other for good. However it
// would get there (straight under it, under a node of its tree, inside another node that
// then goes under it) it is refused, and the transition still changes scenes.
TEST_F(TransitionTest, ATransitionUnderItsOwnSceneIsRefused) {
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    for (const TransitionKind& kind : allTransitionKinds()) {
        SCOPED_TRACE(kind.name);
        runA();
        Node* aChild = Node::create();
        a->addChild(aChild);
        TransitionScene* t = kind.create(0.05f, b);
        ASSERT_NE(t, nullptr);
        for (Node* parent : {static_cast<Node*>(a), aChild, static_cast<Node*>(b)}) {
            LogCapture logged;
            parent->addChild(t);
            EXPECT_EQ(t->getParent(), nullptr);
            EXPECT_TRUE(logged.contains("a transition under its own scene"));
        }
        Node* holder = Node::create();
        holder->addChild(t);
        for (Node* parent : {static_cast<Node*>(a), aChild, static_cast<Node*>(b)}) {
            LogCapture logged;
            parent->addChild(holder);
            EXPECT_EQ(holder->getParent(), nullptr);
            EXPECT_TRUE(logged.contains("a transition under its own scene"));
        }
        holder->removeChild(t, false);
        // Run, then popped: it still changes scenes.
        director()->pushScene(t);
        EXPECT_TRUE(framesUntilRunning(b, 60));
        director()->popScene();
        EXPECT_TRUE(framesUntilRunning(a, 60));
        EXPECT_TRUE(dispatcher->isEnabled());
    }
}

// Held through other transitions: two transitions each under the other's incoming scene; a
// transition set up again with a scene that holds it; a transition whose outgoing scene is
// the running transition, which holds the scene it would go under. Each placement that
// closes the circle is refused, and the director's transition hands over.
TEST_F(TransitionTest, ATransitionHeldThroughAnotherIsRefused) {
    for (const TransitionKind& kind : allTransitionKinds()) {
        SCOPED_TRACE(kind.name);
        runA();
        Scene* c = Scene::create();
        TransitionScene* first = kind.create(0.05f, b);
        TransitionScene* second = kind.create(0.05f, c);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Read after the frames, which drain the autorelease pool.
        for (Ref* held : {static_cast<Ref*>(c), static_cast<Ref*>(first), static_cast<Ref*>(second)}) held->retain();
        b->addChild(second);
        ASSERT_EQ(second->getParent(), b);
        {
            LogCapture logged;
            c->addChild(first);
            EXPECT_EQ(first->getParent(), nullptr);
            EXPECT_TRUE(logged.contains("a transition under its own scene"));
        }
        {
            LogCapture logged;
            EXPECT_FALSE(second->initWithDuration(0.05f, b));
            EXPECT_TRUE(logged.contains("the scene holds this transition"));
            EXPECT_EQ(second->getInScene(), c);
        }

        director()->replaceScene(first);
        director()->mainLoop();
        ASSERT_EQ(director()->getRunningScene(), first);
        TransitionScene* third = kind.create(0.05f, c);
        ASSERT_NE(third, nullptr);
        {
            LogCapture logged;
            a->addChild(third);
            EXPECT_EQ(third->getParent(), nullptr);
            EXPECT_TRUE(logged.contains("a transition under its own scene"));
        }
        EXPECT_TRUE(framesUntilRunning(b, 60));
        second->removeFromParent();
        director()->mainLoop();
        for (Ref* held : {static_cast<Ref*>(c), static_cast<Ref*>(first), static_cast<Ref*>(second)}) held->release();
    }
}

// Protected children are no way around it: a transition under a protected child of its
// incoming scene, as a protected child there, or inside a protected node that then goes under
// the scene is refused, and it still changes scenes.
TEST_F(TransitionTest, ATransitionInProtectedChildrenIsRefusedUnderItsScene) {
    runA();
    ProtectedNode* widget = ProtectedNode::create();
    Node* part = Node::create();
    b->addChild(widget);
    widget->addProtectedChild(part);
    TransitionScene* t = TransitionFade::create(0.05f, b);
    ProtectedNode* holder = ProtectedNode::create();
    const std::vector<std::pair<const char*, std::function<void()>>> placements = {
        {"under a protected child", [&] { part->addChild(t); }},
        {"as a protected child", [&] { widget->addProtectedChild(t); }},
        {"inside a protected node", [&] {
             holder->addProtectedChild(t);
             b->addChild(holder);
             EXPECT_EQ(holder->getParent(), nullptr);
             holder->removeProtectedChild(t, false);
         }},
    };
    for (const auto& placement : placements) {
        SCOPED_TRACE(placement.first);
        LogCapture logged;
        placement.second();
        EXPECT_EQ(t->getParent(), nullptr);
        EXPECT_TRUE(logged.contains("a transition under its own scene"));
    }
    director()->replaceScene(t);
    EXPECT_TRUE(framesUntilRunning(b, 60));
}

// Kept only as another transition's incoming scene (no parent of its own), a transition set
// up again with the scene that holds that other one is refused too.
TEST_F(TransitionTest, ATransitionKeptByAnotherIsNotSetUpWithAHoldingScene) {
    runA();
    TransitionScene* inner = TransitionFade::create(0.05f, b);
    TransitionScene* outer = TransitionFade::create(0.05f, inner);
    Scene* c = Scene::create();
    c->addChild(outer);
    ASSERT_EQ(outer->getParent(), c);
    LogCapture logged;
    EXPECT_FALSE(inner->initWithDuration(0.05f, c));
    EXPECT_TRUE(logged.contains("the scene holds this transition"));
    EXPECT_EQ(inner->getInScene(), b);
    outer->removeFromParent();
}

// A transition that the director ends in the middle leaves nothing behind: its scenes (the
// incoming one runs actions outside the tree) go with the director.
TEST_F(TransitionTest, EndingTheDirectorDuringATransitionFreesItsScenes) {
    struct Counted : Scene {
        explicit Counted(int* alive) : alive(alive) { ++*alive; }
        ~Counted() override { --*alive; }
        int* alive;
    };
    // Kinds that move the scenes with actions, and kinds that draw them through snapshots
    // and grids.
    for (const char* name : {"SlideInL", "Fade", "CrossFade", "TurnOffTiles", "PageTurn", "ProgressRadialCW"}) {
        SCOPED_TRACE(name);
        const auto& kinds = allTransitionKinds();
        const auto kind = *std::find_if(kinds.begin(), kinds.end(),
                                        [&](const TransitionKind& k) { return std::string(k.name) == name; });
        int alive = 0;
        auto* out = new Counted(&alive);
        auto* in = new Counted(&alive);
        out->init();
        in->init();
        director()->replaceScene(out);
        out->release();
        director()->mainLoop();
        TransitionScene* t = kind.create(0.5f, in);
        in->release();
        ASSERT_NE(t, nullptr);
        director()->replaceScene(t);
        director()->mainLoop();
        director()->mainLoop();
        director()->end();
        director()->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(alive, 0);
        // The next director gets a view as the fixture's did.
        _view = GLViewImpl::createWithRect("transition end test", Rect(0, 0, kWidth, kHeight));
        ASSERT_NE(_view, nullptr);
        _view->retain();
        _view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
        director()->setOpenGLView(_view);
    }
}

// After the director's end, the next director has no view until one is given: its window
// is 0 × 0. Every kind still hands over (the tiled ones divide by the window's height).
TEST_F(TransitionTest, EveryKindHandsOverWithoutAView) {
    director()->end();
    director()->mainLoop();
    ASSERT_EQ(director()->getOpenGLView(), nullptr);
    for (const TransitionKind& kind : allTransitionKinds()) {
        SCOPED_TRACE(kind.name);
        // Made under this director: the fixture's scenes run their actions under the ended one.
        Scene* out = Scene::create();
        director()->replaceScene(out);
        ASSERT_TRUE(framesUntilRunning(out));
        Scene* in = Scene::create();
        director()->replaceScene(kind.create(0.05f, in));
        EXPECT_TRUE(framesUntilRunning(in));
    }
    director()->replaceScene(Scene::create());
    director()->mainLoop();
    // The next director gets a view as the fixture's did.
    director()->end();
    director()->mainLoop();
    _view = GLViewImpl::createWithRect("transition test", Rect(0, 0, kWidth, kHeight));
    ASSERT_NE(_view, nullptr);
    _view->retain();
    _view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
    director()->setOpenGLView(_view);
}

// A transition that another one takes over leaves its incoming scene with its actions paused
// mid-way; the transition goes, and when the scene runs again, those actions end without
// calling into it.
TEST_F(TransitionTest, ATransitionTakenOverAndFreedIsNotCalledByItsScenesActions) {
    for (const TransitionKind& kind : allTransitionKinds()) {
        // The plain progress transition hands over at once: nothing to take over.
        if (std::string(kind.name) == "Progress") continue;
        SCOPED_TRACE(kind.name);
        director()->replaceScene(a);
        ASSERT_TRUE(framesUntilRunning(a));
        director()->replaceScene(kind.create(0.3f, b));
        director()->mainLoop();
        director()->mainLoop();
        Scene* c = Scene::create();
        director()->replaceScene(TransitionFade::create(0.05f, c));
        ASSERT_TRUE(framesUntilRunning(c));
        // The pool lets the first transition go.
        director()->mainLoop();
        EXPECT_FALSE(b->isRunning());

        director()->replaceScene(b);
        ASSERT_TRUE(framesUntilRunning(b));
        for (int frame = 0; frame < 30; ++frame) director()->mainLoop();
        EXPECT_EQ(director()->getRunningScene(), b);
        EXPECT_EQ(director()->getActionManager()->getNumberOfRunningActionsInTarget(b), 0);
    }
}

// A scene still entered as the outgoing scene of a transition that another one covered, then
// brought in by a third: it leaves the first and enters once, and the first, when it goes,
// does not take it out again.
TEST_F(TransitionTest, ASceneBroughtInFromUnderAnotherTransitionEntersOnceAndStays) {
    runA();
    LogScene* c = coverTransitionWithFade(Logged<TransitionMoveInL>::make(&log, 0.3f, b));
    director()->mainLoop();
    ASSERT_TRUE(a->isRunning());
    log.clear();

    director()->replaceScene(TransitionPageTurn::create(0.05f, a, true));
    ASSERT_TRUE(framesUntilRunning(a));
    for (int frame = 0; frame < 3; ++frame) director()->mainLoop();
    const EventLog ofA = eventsOf("A");
    EXPECT_EQ(ofA, (Events{"A.exit", "A.enter", "A.enterTransitionFinish"}));
    EXPECT_TRUE(a->isRunning());
    EXPECT_FALSE(b->isRunning());
    EXPECT_FALSE(c->isRunning());
    c->release();

    log.clear();
    director()->replaceScene(Scene::create());
    director()->mainLoop();
    EXPECT_EQ(log, (Events{"A.exitTransitionStart", "A.exit", "A.cleanup"}));
}

// The incoming scene is a child of the running scene: it leaves that tree as the transition
// brings it in, so the outgoing scene's exit does not take it out once it runs.
TEST_F(TransitionTest, AnIncomingSceneRunningAsAChildLeavesItsTreeAndStaysRunning) {
    runA();
    a->addChild(b);
    ASSERT_TRUE(b->isRunning());
    log.clear();
    director()->replaceScene(TransitionFade::create(0.05f, b));
    ASSERT_TRUE(framesUntilRunning(b));
    director()->mainLoop();
    const EventLog ofB = eventsOf("B");
    EXPECT_EQ(ofB, (Events{"B.exitTransitionStart", "B.exit", "B.enter", "B.enterTransitionFinish"}));
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_TRUE(b->isRunning());
}

// The incoming scene kept as a child of a node outside the tree: it leaves that node as the
// transition brings it in, so the node entering later does not take it in too.
TEST_F(TransitionTest, AnIncomingSceneKeptAsAChildOutsideTheTreeLeavesThatNode) {
    runA();
    Node* holder = Node::create();
    holder->retain();
    holder->addChild(b);
    director()->replaceScene(TransitionFade::create(0.05f, b));
    ASSERT_TRUE(framesUntilRunning(b));
    EXPECT_EQ(b->getParent(), nullptr);
    director()->mainLoop();
    log.clear();
    holder->onEnter();
    holder->onExit();
    EXPECT_EQ(eventsOf("B"), EventLog());
    EXPECT_TRUE(b->isRunning());
    holder->release();
}

// A transition kept as a child of a scene the director runs is not run as a transition: it
// neither enters the scene it was made over (waiting on the stack) nor its incoming one, nor
// takes the input or the director's scenes, and draws neither.
TEST_F(TransitionTest, ATransitionKeptAsAChildChangesNoScene) {
    runA();
    auto* t = Logged<TransitionFade>::make(&log, 0.05f, b);
    LogScene* c = LogScene::create("C", &log, Color4B(0, 0, 255, 255));
    c->addChild(t);
    log.clear();
    director()->pushScene(c);
    for (int i = 0; i < 10; ++i) director()->mainLoop();
    EXPECT_EQ(eventsOf("A"), (Events{"A.exitTransitionStart", "A.exit"}));
    EXPECT_EQ(eventsOf("B"), EventLog());
    EXPECT_EQ(eventsOf("T"), (Events{"T.enter", "T.enterTransitionFinish"}));
    EXPECT_EQ(director()->getRunningScene(), c);
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    const Size px = director()->getWinSizeInPixels();
    EXPECT_EQ(pixel(int(px.width / 2), int(px.height / 2)), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    director()->popScene();
    ASSERT_TRUE(framesUntilRunning(a));
    EXPECT_FALSE(b->isRunning());
}

// A transition still under way, pushed over by another and popped back to: the one over it
// leaves (taking it out as its outgoing scene), then it enters again and hands over.
TEST_F(TransitionTest, ATransitionPoppedBackToEntersAgainAfterTheOneOverItLeaves) {
    runA();
    LogScene* c = coverTransitionWithFade(Logged<TransitionMoveInR>::make(&log, 0.3f, b));
    log.clear();
    director()->popScene();
    director()->mainLoop();
    const EventLog ofT = eventsOf("T");
    EXPECT_EQ(ofT, (Events{"T.exit", "T.enter", "T.enterTransitionFinish"}));
    EXPECT_FALSE(c->isRunning());
    ASSERT_TRUE(framesUntilRunning(b));
    EXPECT_TRUE(b->isRunning());
    EXPECT_FALSE(a->isRunning());
    c->release();
}

// A transition whose incoming scene is another transition made over the same running scene:
// the outgoing scene is told it is leaving once, and stays running under the second one when
// the first hands over, until the second hands over in turn.
TEST_F(TransitionTest, ATransitionBroughtInByAnotherOverTheSameSceneKeepsItsOutgoingScene) {
    runA();
    auto* inner = TransitionFade::create(0.1f, b);
    director()->replaceScene(TransitionMoveInR::create(0.1f, inner));
    director()->mainLoop();
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.exitTransitionStart"), 1);
    ASSERT_TRUE(framesUntilRunning(inner));
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.exit"), 0);
    ASSERT_TRUE(framesUntilRunning(b));
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.exit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A.exitTransitionStart"), 1);
}

// The incoming scene pushed over its own transition, and dropped from the stack before the
// next frame: the director never entered it, so it does not take it out; the transition
// that entered it still brings it in, or takes it out when another scene replaces it.
TEST_F(TransitionTest, TheIncomingScenePushedAndDroppedBeforeTheFrameStaysWithItsTransition) {
    struct Case {
        const char* name;
        std::function<void(Director*)> drop;
        bool comesIn;
        Events ofB;
    };
    const std::vector<Case> cases = {
        {"pop to the root", [](Director* d) { d->popToRootScene(); }, true, {"B.enterTransitionFinish"}},
        {"replace", [](Director* d) { d->replaceScene(Scene::create()); }, false,
         {"B.enterTransitionFinish", "B.exitTransitionStart", "B.exit", "B.cleanup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director()->replaceScene(a);
        ASSERT_TRUE(framesUntilRunning(a));
        director()->replaceScene(TransitionMoveInR::create(0.3f, b));
        director()->mainLoop();
        ASSERT_TRUE(b->isRunning());
        log.clear();
        director()->pushScene(b);
        c.drop(director());
        for (int frame = 0; frame < 40; ++frame) director()->mainLoop();
        const EventLog ofB = eventsOf("B");
        EXPECT_EQ(ofB, c.ofB);
        EXPECT_EQ(b->isRunning(), c.comesIn);
        EXPECT_EQ(director()->getRunningScene() == b, c.comesIn);
    }
}

// A script engine of type 2 that records the node events it is offered and takes over
// the ones it is told to.
// The grid and page-turn transitions' proxies enter and leave with their transition as a
// child would, however the transition runs: to the hand-over, popped back to under another
// transition, kept as a child (an empty scene, which runs no proxy), or taken out by its own
// enter handler (a reset, with the transition as the notification node: it runs nothing on
// its proxies). Each proxy's events keep their order (exitTransitionStart before each exit,
// no exit without an enter), none runs once its transition has left, and none is left with
// an action of a transition that never ran.
TEST_F(TransitionTest, TheProxiesOfTheGridTransitionsRunWithTheirTransition) {
    using Proxies = std::vector<NodeGrid*>;
    struct Kind {
        const char* name;
        std::function<TransitionScene*(Scene*)> create;
        std::function<Proxies(TransitionScene*)> proxies;
    };
    const auto outProxy = [](TransitionScene* t) { return Proxies{OutProxyOf<TransitionTurnOffTiles>::of(t)}; };
    const auto fadeProxy = [](TransitionScene* t) { return Proxies{OutProxyOf<TransitionFadeTR>::of(t)}; };
    const auto splitProxy = [](TransitionScene* t) { return Proxies{SplitProxyOf::of(t)}; };
    const auto pageProxies = [](TransitionScene* t) { return Proxies{PageProxiesOf::in(t), PageProxiesOf::out(t)}; };
    const Kind kinds[] = {
        {"TurnOffTiles", [](Scene* s) -> TransitionScene* { return TransitionTurnOffTiles::create(0.1f, s); },
         outProxy},
        {"SplitCols", [](Scene* s) -> TransitionScene* { return TransitionSplitCols::create(0.1f, s); }, splitProxy},
        {"SplitRows", [](Scene* s) -> TransitionScene* { return TransitionSplitRows::create(0.1f, s); }, splitProxy},
        {"FadeTR", [](Scene* s) -> TransitionScene* { return TransitionFadeTR::create(0.1f, s); }, fadeProxy},
        {"FadeDown", [](Scene* s) -> TransitionScene* { return TransitionFadeDown::create(0.1f, s); }, fadeProxy},
        {"PageTurn", [](Scene* s) -> TransitionScene* { return TransitionPageTurn::create(0.1f, s, false); },
         pageProxies},
        {"PageTurn backwards",
         [](Scene* s) -> TransitionScene* { return TransitionPageTurn::create(0.1f, s, true); }, pageProxies},
    };
    enum Run { ToTheHandOver, PoppedBackTo, KeptAsAChild, ResetByItsEnter };
    const char* const runs[] = {"to the hand-over", "popped back to", "kept as a child", "reset by its enter"};
    runA();
    for (const Kind& kind : kinds) {
        for (int run = ToTheHandOver; run <= ResetByItsEnter; ++run) {
            SCOPED_TRACE(std::string(kind.name) + ", " + runs[run]);
            ScopedNodeEventEngine scoped;
            TransitionScene* t = kind.create(b);
            const Proxies proxies = kind.proxies(t);
            for (NodeGrid* proxy : proxies) proxy->retain();  // checked after the transition is gone
            if (run == ToTheHandOver) {
                director()->replaceScene(t);
                ASSERT_TRUE(framesUntilRunning(b));
            } else if (run == PoppedBackTo) {
                LogScene* c = coverTransitionWithFade(t);
                director()->popScene();
                ASSERT_TRUE(framesUntilRunning(b));
                c->release();
            } else if (run == KeptAsAChild) {
                LogScene* c = LogScene::create("C", &log, Color4B(0, 0, 255, 255));
                c->addChild(t);
                director()->pushScene(c);
                for (int i = 0; i < 3; ++i) director()->mainLoop();
                director()->popScene();
                ASSERT_TRUE(framesUntilRunning(a));
            } else {
                scoped.engine->on(t, "enter", [this] { director()->reset(); });
                director()->setNotificationNode(t);
                EXPECT_FALSE(t->isRunning());
            }
            const bool entered = run == ToTheHandOver || run == PoppedBackTo;
            for (NodeGrid* proxy : proxies) {
                const EventLog& events = scoped.engine->log(proxy);
                EXPECT_EQ(eventOrderFault(events), "");
                EXPECT_EQ(events.empty(), !entered) << "a proxy runs only with a transition that runs its scenes";
                EXPECT_FALSE(proxy->isRunning());
                if (!entered) EXPECT_EQ(proxy->getNumberOfRunningActions(), 0);
                proxy->release();
            }
            scoped.engine->handlers.clear();
            if (director()->getRunningScene() == nullptr) {
                director()->runWithScene(a);
                director()->mainLoop();
            } else if (director()->getRunningScene() != a) {
                director()->replaceScene(a);
                ASSERT_TRUE(framesUntilRunning(a));
            }
        }
    }
}

class OwningScriptEngine : public RecordingScriptEngine {
public:
    OwningScriptEngine() : RecordingScriptEngine(kScriptTypeOwnsObjects) {}
    int sendEvent(ScriptEvent* event) override {
        if (event->type != kNodeEvent) return 0;
        auto* data = static_cast<ObjectEventData*>(event->data);
        if (data->nativeObject != watched) return 0;
        const int action = *static_cast<int*>(data->value);
        offered.push_back(action);
        return action == takeOver ? 1 : 0;
    }
    Ref* watched = nullptr;
    int takeOver = -1;
    std::vector<int> offered;
};

TEST_F(TransitionTest, AnEngineOfTypeTwoIsOfferedTheEventsFirst) {
    // Under a Lua engine (type 1) the node alone sends each event once; under type 2 the
    // transition offers enter, exit and cleanup first, then the node sends them as usual.
    runA();
    for (int type : {kScriptTypeLua, kScriptTypeOwnsObjects}) {
        SCOPED_TRACE(type);
        auto* engine = new OwningScriptEngine();
        engine->scriptType = type;
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        LogScene* in = LogScene::create("in", &log, Color4B(0, 0, 255, 255));
        auto* t = TransitionMoveInR::create(0.1f, in);
        engine->watched = t;
        director()->replaceScene(t);
        ASSERT_TRUE(framesUntilRunning(in));
        const int offers = type == kScriptTypeLua ? 1 : 2;
        for (int action : {kNodeOnEnter, kNodeOnExit}) {
            EXPECT_EQ(std::count(engine->offered.begin(), engine->offered.end(), action), offers) << action;
        }
        EXPECT_EQ(engine->offered.front(), kNodeOnEnter);
        EXPECT_TRUE(in->atRest());
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

TEST_F(TransitionTest, AnEngineThatTakesTheEnterOverLeavesTheTransitionUndone) {
    runA();
    auto* engine = new OwningScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* t = TransitionMoveInR::create(0.1f, b);
    engine->watched = t;
    engine->takeOver = kNodeOnEnter;
    director()->replaceScene(t);
    director()->mainLoop();
    EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
    EXPECT_TRUE(std::find(log.begin(), log.end(), "B.enter") == log.end());
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

} // namespace
