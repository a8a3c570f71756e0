// What each transition sets up when it enters (positions, scales, anchors, order, flip
// directions, the fade layer, the progress timer, grid sizes from the window) and what
// its middle frame shows, read back from llvmpipe.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actions/TransitionSupport.h"
#include "support/MathAssert.h"
#include "support/PixelAssert.h"
#include "tessera/scene2d/TSGrid.h"
#include "tessera/scene2d/TSNodeGrid.h"
#include "tessera/scene2d/TSProgressTimer.h"
#include "tessera/scene2d/TSRenderTexture.h"
#include "tessera/scene2d/TSSprite.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

// Runs transitions on the real director, one mainLoop call per frame, so a test can look at the
// scenes after an exact number of frames.
class TransitionSetupTest : public TransitionFrame {
protected:
    // A runs; the transition, made only then since it takes the running scene as its
    // outgoing scene, replaces it and enters in one frame (its actions started, not stepped).
    void enter(const std::function<TransitionScene*()>& make) {
        runA();
        TransitionScene* t = make();
        // The ASSERT macros leave the function with a plain return, so enter has to stay void.
        ASSERT_NE(t, nullptr);
        director()->replaceScene(t);
        // replaceScene only schedules the change. This turn of the loop carries it out, which the
        // next line confirms.
        director()->mainLoop();
        ASSERT_EQ(director()->getRunningScene(), t);
    }
};

TEST_F(TransitionSetupTest, ScenesStartWhereTheirKindPutsThem) {
    const float W = kWidth, H = kHeight;
    // One row per transition kind, holding the state expected right after the first frame. An
    // inAnchor of Vec2() means that the anchors of both scenes go unchecked, and an inScale of 1
    // skips the check that the outgoing scene keeps its scale of 1.
    struct Case {
        const char* name;
        std::function<TransitionScene*(Scene*)> make;
        // The MoveIn rows begin a full W or H away, while the SlideIn rows begin half a unit
        // nearer, at W - 0.5 or H - 0.5.
        Vec2 inPosition;
        float inScale;
        Vec2 inAnchor, outAnchor;
        // False for the flips and the fade, which keep the incoming scene hidden at entry and show
        // it later.
        bool inVisible;
        bool inOnTop;
    } cases[] = {
        {"RotoZoom", [](Scene* s) { return TransitionRotoZoom::create(1.0f, s); }, Vec2(0, 0),
         0.001f, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), true, true},
        {"JumpZoom", [](Scene* s) { return TransitionJumpZoom::create(1.0f, s); }, Vec2(W, 0),
         0.5f, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), true, true},
        {"MoveInL", [](Scene* s) { return TransitionMoveInL::create(1.0f, s); }, Vec2(-W, 0), 1,
         Vec2(), Vec2(), true, true},
        {"MoveInR", [](Scene* s) { return TransitionMoveInR::create(1.0f, s); }, Vec2(W, 0), 1,
         Vec2(), Vec2(), true, true},
        {"MoveInT", [](Scene* s) { return TransitionMoveInT::create(1.0f, s); }, Vec2(0, H), 1,
         Vec2(), Vec2(), true, true},
        {"MoveInB", [](Scene* s) { return TransitionMoveInB::create(1.0f, s); }, Vec2(0, -H), 1,
         Vec2(), Vec2(), true, true},
        {"SlideInL", [](Scene* s) { return TransitionSlideInL::create(1.0f, s); },
         Vec2(-(W - 0.5f), 0), 1, Vec2(), Vec2(), true, false},
        {"SlideInR", [](Scene* s) { return TransitionSlideInR::create(1.0f, s); },
         Vec2(W - 0.5f, 0), 1, Vec2(), Vec2(), true, true},
        {"SlideInT", [](Scene* s) { return TransitionSlideInT::create(1.0f, s); },
         Vec2(0, H - 0.5f), 1, Vec2(), Vec2(), true, false},
        {"SlideInB", [](Scene* s) { return TransitionSlideInB::create(1.0f, s); },
         Vec2(0, -(H - 0.5f)), 1, Vec2(), Vec2(), true, true},
        {"ShrinkGrow", [](Scene* s) { return TransitionShrinkGrow::create(1.0f, s); },
         Vec2(0, 0), 0.001f, Vec2(2 / 3.0f, 0.5f), Vec2(1 / 3.0f, 0.5f), true, true},
        {"FlipX", [](Scene* s) {
             // A plain flip leaves position and scale alone. Only the hidden incoming scene tells
             // this row from an untouched one.
             return TransitionFlipX::create(1.0f, s, TransitionSceneOriented::Orientation::RIGHT_OVER);
         },
         Vec2(0, 0), 1, Vec2(), Vec2(), false, true},
        {"ZoomFlipAngular", [](Scene* s) {
             // The zooming flip differs from the plain one at entry by its incoming scene, which
             // starts at half size.
             return TransitionZoomFlipAngular::create(1.0f, s,
                                                            TransitionSceneOriented::Orientation::LEFT_OVER);
         },
         Vec2(0, 0), 0.5f, Vec2(), Vec2(), false, true},
        {"Fade", [](Scene* s) { return TransitionFade::create(1.0f, s); }, Vec2(0, 0), 1, Vec2(),
         Vec2(), false, true},
        {"TurnOffTiles", [](Scene* s) { return TransitionTurnOffTiles::create(1.0f, s); },
         Vec2(0, 0), 1, Vec2(), Vec2(), true, false},
        {"FadeDown", [](Scene* s) { return TransitionFadeDown::create(1.0f, s); }, Vec2(0, 0), 1,
         Vec2(), Vec2(), true, false},
        {"PageTurn", [](Scene* s) { return TransitionPageTurn::create(1.0f, s, false); },
         Vec2(0, 0), 1, Vec2(), Vec2(), true, false},
        {"PageTurn backwards",
         [](Scene* s) { return TransitionPageTurn::create(1.0f, s, true); }, Vec2(0, 0), 1,
         Vec2(), Vec2(), true, true},
        {"ProgressInOut", [](Scene* s) { return TransitionProgressInOut::create(1.0f, s); },
         Vec2(0, 0), 1, Vec2(), Vec2(), true, false},
    };
    // Needed once. From the second case on, the scene brought in by the previous case is the one
    // that goes out.
    runA();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogScene* in = LogScene::create("in", &log, Color4B(0, 255, 0, 255));
        // Must be made while the outgoing scene is running, because the transition picks that
        // scene up when it is created.
        TransitionScene* t = c.make(in);
        director()->replaceScene(t);
        director()->mainLoop();
        ASSERT_EQ(director()->getRunningScene(), t);
        // Read from the transition itself, since the outgoing scene is a different one in each
        // case.
        Scene* out = TransitionInside::outScene(t);
        EXPECT_EQ(in->getPosition(), c.inPosition);
        EXPECT_FLOAT_EQ(in->getScale(), c.inScale);
        // Where the incoming scene starts small, the outgoing one must still be at full size, so a
        // scale applied to the wrong scene is caught.
        if (c.inScale != 1) {
            EXPECT_FLOAT_EQ(out->getScale(), 1);
        }
        if (c.inAnchor != Vec2()) {
            EXPECT_EQ(in->getAnchorPoint(), c.inAnchor);
            EXPECT_EQ(out->getAnchorPoint(), c.outAnchor);
        }
        EXPECT_EQ(in->isVisible(), c.inVisible);
        EXPECT_EQ(TransitionInside::inSceneOnTop(t), c.inOnTop);
        // The transition has to finish before the next case, or the next one would take this
        // unfinished transition as its outgoing scene. About 30 frames bring a one-second
        // transition to its middle in the tests below, so 90 leave a good margin.
        ASSERT_TRUE(framesUntilRunning(in, 90));
    }
}

// The direction a flip turns a scene: the sine of its camera's zenith, read from the
// look-at matrix's z axis along the camera's azimuth. 0 while the scene has no camera.
float turnSide(const LogScene* scene, float azimuthDegrees) {
    // Without this check a scene that no camera has touched would be measured by a matrix that
    // says nothing about a turn.
    if (!scene->hasAdditionalTransform()) return 0;
    const Mat4& m = scene->additionalTransform();
    const float a = azimuthDegrees * 0.017453292f;
    // The azimuth selects the axis. At 0 degrees only m[2] counts, at 90 practically only m[6],
    // and at 45 or -45 both have a weight of about 0.707 in size, with the sign of m[6] following
    // the angle.
    const float side = m.m[2] * std::cos(a) + m.m[6] * std::sin(a);
    // Tiny values are rounding noise at the start of a turn. Returning exactly 0 for them lets the
    // caller keep sampling until there is a clear sign.
    return std::fabs(side) < 1e-3f ? 0 : side;
}

TEST_F(TransitionSetupTest, FlipsTurnByTheOrientationTable) {
    using O = TransitionSceneOriented::Orientation;
    // deltaZ and the incoming zenith come from (-90, 90, 90, 270): the matching
    // orientation turns the outgoing scene towards +, the incoming one in from -.
    struct Case {
        // The azimuths are those along which each scene's camera moves: 0 for the X flips, 90 for
        // the Y flips, and -45 in with 45 out for the angular ones. With matching set, the
        // outgoing side must be positive and the incoming one negative, otherwise the reverse. The
        // defaults behave like RIGHT_OVER and UP_OVER, and a value outside the enum, O(7), behaves
        // like a non-matching one.
        const char* name;
        std::function<TransitionScene*(Scene*)> make;
        float inAzimuth, outAzimuth;
        bool matching;
    } cases[] = {
        {"FlipX right", [](Scene* s) { return TransitionFlipX::create(1, s, O::RIGHT_OVER); }, 0, 0, true},
        {"FlipX left", [](Scene* s) { return TransitionFlipX::create(1, s, O::LEFT_OVER); }, 0, 0, false},
        {"FlipX default", [](Scene* s) { return TransitionFlipX::create(1, s); }, 0, 0, true},
        {"FlipX other value", [](Scene* s) { return TransitionFlipX::create(1, s, O(7)); }, 0, 0, false},
        {"FlipY up", [](Scene* s) { return TransitionFlipY::create(1, s, O::UP_OVER); }, 90, 90, true},
        {"FlipY down", [](Scene* s) { return TransitionFlipY::create(1, s, O::DOWN_OVER); }, 90, 90, false},
        {"FlipY default", [](Scene* s) { return TransitionFlipY::create(1, s); }, 90, 90, true},
        {"FlipAngular default", [](Scene* s) { return TransitionFlipAngular::create(1, s); }, -45, 45, true},
        {"FlipAngular left", [](Scene* s) { return TransitionFlipAngular::create(1, s, O::LEFT_OVER); }, -45, 45,
         false},
        {"ZoomFlipX default", [](Scene* s) { return TransitionZoomFlipX::create(1, s); }, 0, 0, true},
        {"ZoomFlipY default", [](Scene* s) { return TransitionZoomFlipY::create(1, s); }, 90, 90, true},
        {"ZoomFlipY down", [](Scene* s) { return TransitionZoomFlipY::create(1, s, O::DOWN_OVER); }, 90, 90, false},
        {"ZoomFlipAngular default", [](Scene* s) { return TransitionZoomFlipAngular::create(1, s); }, -45, 45, true},
    };
    runA();
    // Follows the outgoing scene from case to case. The end of the loop hands it the scene that
    // has just come in.
    LogScene* out = a;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogScene* in = LogScene::create("in", &log, Color4B(0, 255, 0, 255));
        director()->replaceScene(c.make(in));
        float outSide = 0, inSide = 0;
        bool inShownAfterOut = true;
        // Steps frame by frame, since the two scenes turn at different times, and ends early once
        // the incoming scene has taken over.
        for (int frame = 0; frame < 90 && director()->getRunningScene() != in; ++frame) {
            director()->mainLoop();
            // Only the first clear reading is kept. It gives the direction in which the turn sets
            // out, and later frames do not overwrite it.
            if (outSide == 0 && out->hasAdditionalTransform()) outSide = turnSide(out, c.outAzimuth);
            if (inSide == 0 && in->hasAdditionalTransform()) inSide = turnSide(in, c.inAzimuth);
            // Uses the value sampled just above in the same frame. The flag drops if the incoming
            // scene is visible next to an outgoing one that has not begun to turn.
            if (in->isVisible() && director()->getRunningScene() != in && out->isVisible() && outSide == 0)
                inShownAfterOut = false;
        }
        ASSERT_EQ(director()->getRunningScene(), in);
        EXPECT_EQ(outSide > 0, c.matching) << "outgoing turn " << outSide;
        EXPECT_EQ(inSide < 0, c.matching) << "incoming turn " << inSide;
        // The two sign checks above are not enough for a non-matching row: a side of 0 is neither
        // above nor below 0 and would pass both. These checks make sure that a turn was really
        // seen.
        EXPECT_NE(outSide, 0);
        EXPECT_NE(inSide, 0);
        EXPECT_TRUE(inShownAfterOut);
        // Without this the next case would sample a scene that has already left the stage.
        out = in;
    }
}

TEST_F(TransitionSetupTest, FadeLayerCarriesTheColourWithoutAlpha) {
    enter([&] { return TransitionFade::create(1, b, Color3B(10, 20, 30)); });
    Node* layer = director()->getRunningScene()->getChildByTag(TransitionFade::kSceneFade);
    // dynamic_cast gives null for a missing child as well as for one of another class, so this
    // covers both.
    ASSERT_NE(dynamic_cast<LayerColor*>(layer), nullptr);
    // The literal does not fit a 32-bit int, so the tag is the negative value with the same bits.
    // Lookups must use the constant or the same cast.
    EXPECT_EQ(TransitionFade::kSceneFade, static_cast<int>(0xFADEFADEu));
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    EXPECT_EQ(layer->getColor(), Color3B(10, 20, 30));
    // The layer starts fully transparent although its colour is already set, so the first frame
    // still shows the outgoing scene unchanged.
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_FALSE(b->isVisible());
    // The second fade must start from a finished first one, since it takes the running scene as
    // its outgoing scene.
    ASSERT_TRUE(framesUntilRunning(b));

    // Through black by default.
    LogScene* c = LogScene::create("C", &log, Color4B(0, 0, 255, 255));
    director()->replaceScene(TransitionFade::create(1, c));
    director()->mainLoop();
    EXPECT_EQ(director()->getRunningScene()->getChildByTag(TransitionFade::kSceneFade)->getColor(), Color3B(0, 0, 0));
}

TEST_F(TransitionSetupTest, CrossFadeShowsTwoSnapshotsInOneLayer) {
    enter([&] { return TransitionCrossFade::create(1, b); });
    // The cross fade shares its layer tag with TransitionFade, so the same constant finds it.
    Node* layer = director()->getRunningScene()->getChildByTag(TransitionFade::kSceneFade);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    ASSERT_EQ(layer->getChildrenCount(), 2);
    // The order of the children matters: the incoming snapshot comes first and the outgoing one is
    // drawn over it.
    auto* inShot = dynamic_cast<RenderTexture*>(layer->getChildren().at(0));
    auto* outShot = dynamic_cast<RenderTexture*>(layer->getChildren().at(1));
    ASSERT_NE(inShot, nullptr);
    ASSERT_NE(outShot, nullptr);
    // The incoming snapshot is added at full strength and the outgoing one is alpha-blended on
    // top. An outgoing opacity of 0.25 thus shows a quarter of the old scene and three quarters of
    // the new.
    EXPECT_EQ(inShot->getSprite()->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));
    EXPECT_EQ(outShot->getSprite()->getBlendFunc(), (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(outShot->getPosition(), Vec2(kWidth / 2.0f, kHeight / 2.0f));
}

TEST_F(TransitionSetupTest, ProgressKindsSetTheirTimersByTheTable) {
    // The percentage is the timer's value at entry. At 100 a snapshot of the outgoing scene covers
    // everything and is then taken away, while InOut starts at 0 and lets a snapshot of the
    // incoming scene grow. In the radial rows midpoint and rate are placeholders that the checks
    // do not read.
    struct Case {
        const char* name;
        std::function<TransitionScene*(Scene*)> make;
        ProgressTimer::Type type;
        Vec2 midpoint, rate;
        bool reverse;
        float percentage;
        bool snapshotOfIncoming;
    } cases[] = {
        {"RadialCCW", [](Scene* s) { return TransitionProgressRadialCCW::create(1, s); }, ProgressTimer::Type::RADIAL,
         Vec2(0.5f, 0.5f), Vec2(1, 1), false, 100, false},
        {"RadialCW", [](Scene* s) { return TransitionProgressRadialCW::create(1, s); }, ProgressTimer::Type::RADIAL,
         Vec2(0.5f, 0.5f), Vec2(1, 1), true, 100, false},
        {"Horizontal", [](Scene* s) { return TransitionProgressHorizontal::create(1, s); }, ProgressTimer::Type::BAR,
         Vec2(1, 0), Vec2(1, 0), false, 100, false},
        {"Vertical", [](Scene* s) { return TransitionProgressVertical::create(1, s); }, ProgressTimer::Type::BAR,
         Vec2(0, 0), Vec2(0, 1), false, 100, false},
        {"InOut", [](Scene* s) { return TransitionProgressInOut::create(1, s); }, ProgressTimer::Type::BAR,
         Vec2(0.5f, 0.5f), Vec2(1, 1), false, 0, true},
        {"OutIn", [](Scene* s) { return TransitionProgressOutIn::create(1, s); }, ProgressTimer::Type::BAR,
         Vec2(0.5f, 0.5f), Vec2(1, 1), false, 100, false},
    };
    runA();
    Scene* out = a;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogScene* in = LogScene::create("in", &log, Color4B(0, 255, 0, 255));
        // A fresh timer's own midpoint and change rate, which the radial kinds keep.
        ProgressTimer* fresh = ProgressTimer::create(Sprite::create());
        // Comparing with an untouched timer means that the radial checks need no fixed defaults:
        // they only say that the transition left both values alone.
        const Vec2 freshMidpoint = fresh->getMidpoint(), freshRate = fresh->getBarChangeRate();
        director()->replaceScene(c.make(in));
        director()->mainLoop();
        Node* node = director()->getRunningScene()->getChildByTag(TransitionProgress::kSceneRadial);
        auto* timer = dynamic_cast<ProgressTimer*>(node);
        // Stops here if the child is missing or is no ProgressTimer, because the checks below
        // dereference it.
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(node->getLocalZOrder(), 2);
        EXPECT_EQ(timer->getType(), c.type);
        EXPECT_EQ(timer->getMidpoint(), c.type == ProgressTimer::Type::RADIAL ? freshMidpoint : c.midpoint);
        EXPECT_EQ(timer->getBarChangeRate(),
                  c.type == ProgressTimer::Type::RADIAL ? freshRate : c.rate);
        EXPECT_EQ(timer->isReverseDirection(), c.reverse);
        EXPECT_FLOAT_EQ(timer->getPercentage(), c.percentage);
        EXPECT_TRUE(timer->getSprite()->isFlippedY());
        EXPECT_EQ(timer->getPosition(), Vec2(kWidth / 2.0f, kHeight / 2.0f));
        // The outgoing scene is hidden from the first frame unless the incoming one is
        // the snapshot.
        EXPECT_EQ(out->isVisible(), c.snapshotOfIncoming);
        // Only a finished transition leaves the new scene running, which the next row needs as its
        // outgoing scene.
        ASSERT_TRUE(framesUntilRunning(in, 90));
        out = in;
    }
}

TEST_F(TransitionSetupTest, TileGridsTakeTheirSizeFromTheWindow) {
    // The tile count is 12 high and 12 times the aspect ratio wide: 960 / 640 gives 18, 640 / 960
    // gives 8 and a square gives 12. The page grid is 16 x 12 only when the window is wider than
    // high, so the square takes 12 x 16 like the upright one.
    struct Window {
        float w, h;
        Size tiles, page;
    } windows[] = {{960, 640, Size(18, 12), Size(16, 12)}, {640, 960, Size(8, 12), Size(12, 16)},
                   {500, 500, Size(12, 12), Size(12, 16)}};
    for (const Window& win : windows) {
        SCOPED_TRACE(std::to_string(int(win.w)) + " x " + std::to_string(int(win.h)));
        // Must come before the transitions of this round are made, since their grid sizes follow
        // from the window size set here.
        _view->setDesignResolutionSize(win.w, win.h, ResolutionPolicy::EXACT_FIT);
        // Declared inside the loop because the expected sizes depend on the window. The split
        // kinds are the exception, with a fixed 3 x 1 or 1 x 3 in every window.
        struct Kind {
            const char* name;
            std::function<TransitionScene*(Scene*)> make;
            // Fetches the node that carries the grid. Which one it is depends on the kind: a
            // forward page turn bends the outgoing scene's proxy, a backwards one the incoming
            // scene's. FadeBL's proxy is read through TransitionFadeTR.
            std::function<NodeGrid*(TransitionScene*)> proxy;
            Size expected;
        } kinds[] = {
            {"TurnOffTiles", [](Scene* s) { return TransitionTurnOffTiles::create(1, s); },
             [](TransitionScene* t) { return OutProxyOf<TransitionTurnOffTiles>::of(t); }, win.tiles},
            {"FadeBL", [](Scene* s) { return TransitionFadeBL::create(1, s); },
             [](TransitionScene* t) { return OutProxyOf<TransitionFadeTR>::of(t); }, win.tiles},
            {"SplitCols", [](Scene* s) { return TransitionSplitCols::create(1, s); },
             [](TransitionScene* t) { return SplitProxyOf::of(t); }, Size(3, 1)},
            {"SplitRows", [](Scene* s) { return TransitionSplitRows::create(1, s); },
             [](TransitionScene* t) { return SplitProxyOf::of(t); }, Size(1, 3)},
            {"PageTurn", [](Scene* s) { return TransitionPageTurn::create(1, s, false); },
             [](TransitionScene* t) { return PageProxiesOf::out(t); }, win.page},
            {"PageTurn backwards", [](Scene* s) { return TransitionPageTurn::create(1, s, true); },
             [](TransitionScene* t) { return PageProxiesOf::in(t); }, win.page},
        };
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(kind.name);
            // Starts a first scene only if none is running. Later rounds continue from the scene
            // that the previous one brought in.
            if (director()->getRunningScene() == nullptr) runA();
            LogScene* in = LogScene::create("in", &log, Color4B(0, 255, 0, 255));
            TransitionScene* t = kind.make(in);
            director()->replaceScene(t);
            director()->mainLoop();
            director()->mainLoop();  // the proxy's sequence starts its grid action at its first step
            GridBase* grid = kind.proxy(t)->getGrid();
            ASSERT_NE(grid, nullptr);
            EXPECT_TRUE(tessera::testing::sizeEquals(grid->getGridSize(), kind.expected));
            EXPECT_TRUE(grid->isActive());
            // One proxy per scene: its target is the scene from enter to exit.
            grid->retain();  // it goes with the transition at the hand-over
            // Stored instead of asserted at once, since a failing ASSERT would leave the test
            // before release and leak the retained grid.
            const bool handedOver = framesUntilRunning(in, 90);
            EXPECT_FALSE(grid->isActive()) << "StopGrid ends every proxy sequence";
            grid->release();
            ASSERT_TRUE(handedOver);
        }
    }
}

TEST_F(TransitionSetupTest, ABackwardsPageTurnShowsTheIncomingPageFromItsFirstStep) {
    enter([&] { return TransitionPageTurn::create(1, b, true); });
    // The static cast holds because enter has just checked that the running scene is the
    // transition it made.
    TransitionScene* t = static_cast<TransitionScene*>(director()->getRunningScene());
    // On entry the incoming page is still hidden. It appears only when its action sequence takes
    // its first step, one frame later.
    EXPECT_FALSE(PageProxiesOf::in(t)->isVisible());
    director()->mainLoop();
    EXPECT_TRUE(PageProxiesOf::in(t)->isVisible());
    EXPECT_TRUE(static_cast<Grid3D*>(PageProxiesOf::in(t)->getGrid())->getNeedDepthTestForBlit());
}

// ---------------------------------------------------------------- middle frames

TEST_F(TransitionSetupTest, FadeMiddleFrameBlendsTheColourOverTheRightScene) {
    enter([&] { return TransitionFade::create(1, b, Color3B(0, 0, 255)); });
    Node* layer = director()->getRunningScene()->getChildByTag(TransitionFade::kSceneFade);
    // First half: the colour over A; second half: over B.
    for (int frame = 0; frame < 50; ++frame) {
        // Fifty frames are enough to reach both sampling points, frame 15 in the middle of the
        // first half and frame 45 in the middle of the second.
        director()->mainLoop();
        if (frame != 15 && frame != 45) continue;
        // The expected colour is worked out from the opacity the layer really has, so the test
        // does not depend on exact frame timing.
        const float o = layer->getOpacity() / 255.0f;
        // Keeps the sample a true mixture. Near 0 or 1 the pixel would show only the scene or only
        // the colour and prove nothing about blending.
        ASSERT_GT(o, 0.2f);
        ASSERT_LT(o, 0.95f);
        const Px under = frame < 30 ? kRed : kGreen;
        // Blends by hand, with 0.5 added to round. At o = 0.5 over red this gives 255 * 0.5 + 0.5
        // = 128 for red and the same for blue. The tolerance of 4 takes up the renderer's own
        // rounding.
        const Px expected{uint8_t(under[0] * (1 - o) + 0.5f), uint8_t(under[1] * (1 - o) + 0.5f),
                          uint8_t(255 * o + 0.5f), 255};
        EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2), expected, 4)) << "frame " << frame;
    }
}

TEST_F(TransitionSetupTest, CrossFadeMiddleFrameBlendsTheSnapshots) {
    enter([&] { return TransitionCrossFade::create(1, b); });
    Node* layer = director()->getRunningScene()->getChildByTag(TransitionFade::kSceneFade);
    // Child 1 is the outgoing snapshot, the one whose opacity sets the mixture.
    auto* outShot = static_cast<RenderTexture*>(layer->getChildren().at(1));
    // Changes to the scenes after the snapshots are not seen.
    a->setVisible(false);
    for (int frame = 0; frame < 30; ++frame) director()->mainLoop();
    const float o = outShot->getSprite()->getOpacity() / 255.0f;
    ASSERT_GT(o, 0.3f);
    ASSERT_LT(o, 0.7f);
    // Red is the outgoing scene's share and green the incoming one's. At o = 0.4 that is 102 red
    // and 153 green.
    const Px expected{uint8_t(255 * o + 0.5f), uint8_t(255 * (1 - o) + 0.5f), 0, 255};
    EXPECT_TRUE(near(pixel(kWidth / 2, kHeight / 2), expected, 4));
    // A second point near the corner shows that the snapshots cover the window and not just its
    // middle.
    EXPECT_TRUE(near(pixel(3, 3), expected, 4));
}

TEST_F(TransitionSetupTest, ProgressMiddleFrameIsHalfRevealed) {
    enter([&] { return TransitionProgressHorizontal::create(1, b); });
    auto* timer =
        static_cast<ProgressTimer*>(director()->getRunningScene()->getChildByTag(TransitionProgress::kSceneRadial));
    for (int frame = 0; frame < 30; ++frame) director()->mainLoop();
    // The share of the outgoing snapshot that is still shown. It runs down from 100, so a value
    // between 40 and 60 means the sweep is near its middle.
    const float p = timer->getPercentage();
    ASSERT_GT(p, 40);
    ASSERT_LT(p, 60);
    // The snapshot of A keeps the right part (midpoint x = 1); B shows on the left.
    const int edge = int(kWidth * (1 - p / 100));
    // With p = 50 the edge lies at half the width. The samples stay 6 pixels away on either side,
    // so the exact position of the edge does not matter.
    EXPECT_TRUE(near(pixel(edge - 6, kHeight / 2), kGreen));
    EXPECT_TRUE(near(pixel(edge + 6, kHeight / 2), kRed));
    // The far corners confirm that the two parts are whole: green reaches the left end and red the
    // right.
    EXPECT_TRUE(near(pixel(2, 2), kGreen));
    EXPECT_TRUE(near(pixel(kWidth - 2, kHeight - 2), kRed));
}

TEST_F(TransitionSetupTest, TurnOffTilesUncoversTheIncomingSceneTileByTile) {
    enter([&] { return TransitionTurnOffTiles::create(1, b); });
    int red = 0, green = 0;
    for (int frame = 0; frame < 30; ++frame) director()->mainLoop();
    // Samples a grid of points 4 pixels apart, starting at 2, which makes kWidth / 4 by kHeight /
    // 4 points when both sizes divide by 4.
    for (int y = 2; y < kHeight; y += 4) {
        for (int x = 2; x < kWidth; x += 4) {
            const Px px = pixel(x, y);
            red += near(px, kRed) ? 1 : 0;
            green += near(px, kGreen) ? 1 : 0;
        }
    }
    // Halfway about half the tiles are off, showing B beneath.
    EXPECT_GT(red, 40);
    EXPECT_GT(green, 40);
    // Each sample must be pure red or pure green. A blended or empty pixel would be counted in
    // neither and make the sum too small.
    EXPECT_EQ(red + green, (kWidth / 4) * (kHeight / 4));
}

} // namespace
