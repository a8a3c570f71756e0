/*
 * Scenes and transitions write their events into one shared EventLog, so a test can compare a
 * whole hand-over as a single ordered list. The usual path is TransitionFrame::SetUp making scenes
 * A and B, runA putting A on the director and emptying the log, the test giving the director a
 * transition to B, and framesUntilRunning turning frames until B has taken over. The log travels
 * as a raw pointer, so it must outlive whatever writes to it. The member-pointer readers sit
 * beside this path and let a test look at a transition's protected state without changing the
 * engine's classes.
 */
#pragma once
// What the transition tests share: scenes that log their node events and fill the
// window with one colour, transitions that log theirs and show their inner state, every
// transition kind by name, and a frame driver on the headless director.

#include <functional>
#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/actions/TSTransition.h"
#include "tessera/actions/TSTransitionGrid.h"
#include "tessera/actions/TSTransitionPageTurn.h"
#include "tessera/actions/TSTransitionProgress.h"
#include "tessera/scene2d/TSLayer.h"

namespace tessera {
namespace testing {

using EventLog = std::vector<std::string>;

// A scene of one colour that logs "<name>.<event>" for its node events.
class LogScene : public Scene {
public:
    // The scene comes back autoreleased: a caller that reads it after frames have drained the pool
    // must retain it first, as SetUp does. `log` must not be null, because the event handlers
    // write through it unchecked.
    static LogScene* create(const std::string& name, EventLog* log, const Color4B& colour) {
        auto* scene = new LogScene();
        scene->init();
        scene->_name = name;
        scene->_log = log;
        scene->addChild(LayerColor::create(colour));
        scene->autorelease();
        return scene;
    }

    void onEnter() override {
        // The entry is written before the base call, here and in the other handlers, so this
        // scene's line stands ahead of whatever the base call sets off.
        _log->push_back(_name + ".enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back(_name + ".enterTransitionFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        _log->push_back(_name + ".exitTransitionStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        _log->push_back(_name + ".exit");
        Scene::onExit();
    }
    void cleanup() override {
        _log->push_back(_name + ".cleanup");
        Scene::cleanup();
    }

    // Opens inherited transform state to the tests, which otherwise see only position, scale and
    // rotation.
    bool hasAdditionalTransform() const { return _useAdditionalTransform; }
    const Mat4& additionalTransform() const { return _additionalTransform; }
    // Position (0, 0), scale 1, rotation 0, no additional transform.
    bool atRest() const {
        // The comparisons are exact, so a scene that an action left at scale 0.9999 is not at
        // rest; the values must have been reset, not merely have come close. Visibility and anchor
        // point are not looked at: a scene with its anchor at (0.25, 0.75) still passes, and tests
        // check visibility separately.
        return getPosition() == Vec2::ZERO && getScaleX() == 1 && getScaleY() == 1 && getRotation() == 0 &&
               !_useAdditionalTransform;
    }

private:
    std::string _name;
    // Borrowed, not owned; create sets it before the scene can be entered.
    EventLog* _log = nullptr;
};

// A transition of kind T that logs "T.<event>" and shows its inner state.
template <class T>
class Logged : public T {
public:
    // Passes `args` on to the initWithDuration of T, so make(&log, 0.1f, b) sets up a 0.1 second
    // transition to b. Returns nullptr when T refuses the arguments, otherwise an autoreleased
    // transition.
    template <class... Args>
    static Logged* make(EventLog* log, Args... args) {
        auto* t = new Logged();
        t->_log = log;
        if (!t->initWithDuration(args...)) {
            // Nothing else holds the object yet and it is not in the autorelease pool, so it is
            // deleted directly.
            delete t;
            return nullptr;
        }
        t->autorelease();
        return t;
    }

    void onEnter() override {
        // Logging before T::onEnter puts "T.enter" ahead of the scene events that call causes: a
        // replacement of A by B begins "T.enter", "A.exitTransitionStart", "B.enter". The prefix
        // is the literal "T" for every kind, so two logged transitions sharing a log cannot be
        // told apart.
        _log->push_back("T.enter");
        T::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back("T.enterTransitionFinish");
        T::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        _log->push_back("T.exitTransitionStart");
        T::onExitTransitionDidStart();
    }
    void onExit() override {
        _log->push_back("T.exit");
        T::onExit();
    }
    void cleanup() override {
        _log->push_back("T.cleanup");
        T::cleanup();
    }

private:
    EventLog* _log = nullptr;
};

// What every transition keeps inside, read through member pointers formed in derived
// classes, so no transition is cast to a type it is not.
struct TransitionInside : TransitionScene {
    // Protected access requires the member to be named through the derived class, yet the
    // resulting pointer belongs to the base that declares it. That is why it applies to any
    // TransitionScene, not just to a TransitionInside.
    static Scene* outScene(TransitionScene* t) { return t->*(&TransitionInside::_outScene); }
    static bool inSceneOnTop(TransitionScene* t) { return t->*(&TransitionInside::_isInSceneOnTop); }
};

// The proxies of the grid transitions.
template <class T>
struct OutProxyOf : T {
    // The cast is unchecked: `t` must really be a T or derive from it. Qualifying the member with
    // OutProxyOf delays its lookup until T is known, which an unqualified name in a template base
    // would not do.
    static NodeGrid* of(TransitionScene* t) { return static_cast<T*>(t)->*(&OutProxyOf::_outSceneProxy); }
};
struct SplitProxyOf : TransitionSplitCols {
    // The same unchecked cast applies; the tests read both the column and the row split through
    // it.
    static NodeGrid* of(TransitionScene* t) { return static_cast<TransitionSplitCols*>(t)->*(&SplitProxyOf::_gridProxy); }
};
struct PageProxiesOf : TransitionPageTurn {
    static NodeGrid* in(TransitionScene* t) {
        return static_cast<TransitionPageTurn*>(t)->*(&PageProxiesOf::_inSceneProxy);
    }
    static NodeGrid* out(TransitionScene* t) {
        return static_cast<TransitionPageTurn*>(t)->*(&PageProxiesOf::_outSceneProxy);
    }
};

// `create` takes the duration in seconds and the incoming scene, and can return nullptr when the
// scene is refused, so callers check the result.
struct TransitionKind {
    const char* name;
    std::function<TransitionScene*(float t, Scene* in)> create;
};

// Every transition class of the engine, by name (the page turn both ways).
inline const std::vector<TransitionKind>& allTransitionKinds() {
    using O = TransitionSceneOriented::Orientation;
    // Built once on the first call and then shared, so references to the entries stay valid.
    // Arguments beyond duration and scene are fixed in the lambdas, such as blue for Fade. Some
    // tests pick or skip entries by name, so a renamed entry must be renamed there too.
    static const std::vector<TransitionKind> kinds = {
        {"RotoZoom", [](float t, Scene* s) { return TransitionRotoZoom::create(t, s); }},
        {"JumpZoom", [](float t, Scene* s) { return TransitionJumpZoom::create(t, s); }},
        {"MoveInL", [](float t, Scene* s) { return TransitionMoveInL::create(t, s); }},
        {"MoveInR", [](float t, Scene* s) { return TransitionMoveInR::create(t, s); }},
        {"MoveInT", [](float t, Scene* s) { return TransitionMoveInT::create(t, s); }},
        {"MoveInB", [](float t, Scene* s) { return TransitionMoveInB::create(t, s); }},
        {"SlideInL", [](float t, Scene* s) { return TransitionSlideInL::create(t, s); }},
        {"SlideInR", [](float t, Scene* s) { return TransitionSlideInR::create(t, s); }},
        {"SlideInT", [](float t, Scene* s) { return TransitionSlideInT::create(t, s); }},
        {"SlideInB", [](float t, Scene* s) { return TransitionSlideInB::create(t, s); }},
        {"ShrinkGrow", [](float t, Scene* s) { return TransitionShrinkGrow::create(t, s); }},
        {"FlipX", [](float t, Scene* s) { return TransitionFlipX::create(t, s); }},
        {"FlipY", [](float t, Scene* s) { return TransitionFlipY::create(t, s, O::DOWN_OVER); }},
        {"FlipAngular", [](float t, Scene* s) { return TransitionFlipAngular::create(t, s); }},
        {"ZoomFlipX", [](float t, Scene* s) { return TransitionZoomFlipX::create(t, s, O::LEFT_OVER); }},
        {"ZoomFlipY", [](float t, Scene* s) { return TransitionZoomFlipY::create(t, s); }},
        {"ZoomFlipAngular", [](float t, Scene* s) { return TransitionZoomFlipAngular::create(t, s); }},
        {"Fade", [](float t, Scene* s) { return TransitionFade::create(t, s, Color3B(0, 0, 255)); }},
        {"CrossFade", [](float t, Scene* s) { return TransitionCrossFade::create(t, s); }},
        {"TurnOffTiles", [](float t, Scene* s) { return TransitionTurnOffTiles::create(t, s); }},
        {"SplitCols", [](float t, Scene* s) { return TransitionSplitCols::create(t, s); }},
        {"SplitRows", [](float t, Scene* s) { return TransitionSplitRows::create(t, s); }},
        {"FadeTR", [](float t, Scene* s) { return TransitionFadeTR::create(t, s); }},
        {"FadeBL", [](float t, Scene* s) { return TransitionFadeBL::create(t, s); }},
        {"FadeUp", [](float t, Scene* s) { return TransitionFadeUp::create(t, s); }},
        {"FadeDown", [](float t, Scene* s) { return TransitionFadeDown::create(t, s); }},
        {"PageTurn", [](float t, Scene* s) { return TransitionPageTurn::create(t, s, false); }},
        {"PageTurn backwards", [](float t, Scene* s) { return TransitionPageTurn::create(t, s, true); }},
        {"Progress", [](float t, Scene* s) { return TransitionProgress::create(t, s); }},
        {"ProgressRadialCCW", [](float t, Scene* s) { return TransitionProgressRadialCCW::create(t, s); }},
        {"ProgressRadialCW", [](float t, Scene* s) { return TransitionProgressRadialCW::create(t, s); }},
        {"ProgressHorizontal", [](float t, Scene* s) { return TransitionProgressHorizontal::create(t, s); }},
        {"ProgressVertical", [](float t, Scene* s) { return TransitionProgressVertical::create(t, s); }},
        {"ProgressInOut", [](float t, Scene* s) { return TransitionProgressInOut::create(t, s); }},
        {"ProgressOutIn", [](float t, Scene* s) { return TransitionProgressOutIn::create(t, s); }},
    };
    return kinds;
}

// The headless director with two coloured scenes: A (red) running, B (green) to come in.
class TransitionFrame : public SceneFrame {
protected:
    void SetUp() override {
        // The base sets up first, so the scenes are made with its director already in place.
        SceneFrame::SetUp();
        a = LogScene::create("A", &log, Color4B(255, 0, 0, 255));
        b = LogScene::create("B", &log, Color4B(0, 255, 0, 255));
        // Kept alive across the frames that drain the autorelease pool.
        a->retain();
        b->retain();
    }

    void TearDown() override {
        // Gives up only the fixture's own references. The director may still hold a scene until
        // the base tears down, and events logged then still find `log`, which lives until the
        // fixture is destroyed.
        a->release();
        b->release();
        SceneFrame::TearDown();
    }

    Director* director() const { return Director::getInstance(); }

    // A runs; the log starts empty.
    void runA() {
        director()->runWithScene(a);
        // The director switches scenes in its next frame, so one frame must pass before A is
        // entered; clearing afterwards drops A's own enter events.
        director()->mainLoop();
        log.clear();
    }

    // Frames until `scene` runs; false when it does not within `limit` frames.
    bool framesUntilRunning(Scene* scene, int limit = 240) {
        // The check comes before each frame, so a scene already running costs none. With limit 3
        // at most three frames run, and the comparison after the loop still counts a scene that
        // came up in the third. During a transition the running scene is the transition itself, so
        // waiting for its incoming scene means waiting for the hand-over.
        for (int i = 0; i < limit && director()->getRunningScene() != scene; ++i) director()->mainLoop();
        return director()->getRunningScene() == scene;
    }

    // Scenes keep its address, so tests empty it in place between steps.
    EventLog log;
    // Both scenes are held by a reference of the fixture from SetUp to TearDown, so tests may read
    // them after the director has dropped them.
    LogScene* a = nullptr;
    LogScene* b = nullptr;
};

} // namespace testing
} // namespace tessera
