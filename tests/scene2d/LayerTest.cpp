/*
 * Checks how layers turn input into listeners and script events, how colour and gradient layers
 * fill their corners, and how a multiplex swaps its children. In the input tests a recording
 * script engine is installed first, the layer is put in a scene that runs one frame, and events
 * then go through the director's dispatcher. What the engine recorded is compared with what a
 * logging node behind the layer was offered, which tells who claimed a touch. Colour tests read
 * the corner arrays directly or the pixels of a drawn frame. The multiplex tests mostly need no
 * window and look at children, parents and reference counts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/events/TSEventAcceleration.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventKeyboard.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSScene.h"

#include "scene2d/LetGoCases.h"
#include "support/LogCapture.h"
#include "support/RecordingScriptEngine.h"
#include "support/SceneFrame.h"
#include "support/TouchLog.h"

using namespace tessera;

namespace {

using tessera::testing::LogCapture;
using tessera::testing::RecordingScriptEngine;

// What one script event carried, copied while the record was alive.
struct SentEvent {
    int type;
    // The touch phase for touch events, the key code for a keypad event and -1 for acceleration,
    // which has neither.
    int phase;
    // Kept to be compared by address.
    void* layer;
    // A borrowed address. The engine does not keep the object alive, so a test may follow it only
    // while it holds that object itself.
    void* payload;  // the touch, the touch list, the acceleration, or the key code as an int
};

class EventRecordingEngine : public RecordingScriptEngine {
public:
    // The script type decides whether a layer talks to the engine: the tests use kScriptTypeNone
    // for a layer that sends nothing and kScriptTypeLua for one that does.
    explicit EventRecordingEngine(int type) : RecordingScriptEngine(type) {}

    // The data of an event is untyped, so evt->type selects the struct to cast it to. The fields
    // are copied into one common record, and recorded events get `answer` back.
    int sendEvent(ScriptEvent* evt) override {
        SentEvent sent{evt->type, -1, nullptr, nullptr};
        switch (evt->type) {
        case kLayerTouchEvent: {
            auto* d = static_cast<LayerTouchEventData*>(evt->data);
            sent = {evt->type, d->phase, d->layer, d->touch};
            break;
        }
        case kLayerTouchesEvent: {
            auto* d = static_cast<LayerTouchesEventData*>(evt->data);
            sent = {evt->type, d->phase, d->layer, d->touches};
            break;
        }
        case kKeypadEvent: {
            auto* d = static_cast<KeypadEventData*>(evt->data);
            sent = {evt->type, d->keyCode, d->layer, nullptr};
            break;
        }
        case kAccelerometerEvent: {
            auto* d = static_cast<AccelerometerEventData*>(evt->data);
            sent = {evt->type, -1, d->layer, d->acc};
            break;
        }
        default:
            // Returns before the push, so these events neither appear in `events` nor receive
            // `answer`. The exact counts in the tests depend on that.
            return 0;  // node life-cycle events are not what these tests follow
        }
        events.push_back(sent);
        return answer;
    }

    std::vector<SentEvent> events;
    // For the began phase of a one-by-one touch, 0 declines and 1 claims it.
    int answer = 0;
};

class LayerTest : public tessera::testing::SceneFrame {
protected:
    void TearDown() override {
        // The engine goes first, so that nothing the base class takes down still reports to it,
        // and no later test inherits it.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        SceneFrame::TearDown();
    }

    // Nothing in the tests deletes the engine: it is handed to the manager, and the pointer
    // returned is for use only until another engine is installed or TearDown removes this one.
    EventRecordingEngine* installEngine(int type) {
        auto* engine = new EventRecordingEngine(type);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // A scene holding `layer` over a full-window node that logs the touches it is offered
    // and claims them (one-by-one listeners see a touch before all-at-once ones do).
    Scene* sceneWith(Layer* layer, bool withLogger = true) {
        Scene* scene = Scene::create();
        Node* below = Node::create();
        below->setContentSize(Size(kWidth, kHeight));
        // The lower z order puts this node behind the layer, so it is offered a touch only if the
        // layer has not swallowed it.
        scene->addChild(below, 0);
        scene->addChild(layer, 1);
        // Tests of all-at-once touches leave the logger out: it claims each touch one by one, and
        // the layer's listener would then see none.
        if (!withLogger) return scene;
        dispatcher()->addEventListenerWithSceneGraphPriority(
            tessera::testing::makeTouchLogger(_log, "below", true, true), below);
        return scene;
    }

    EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }

    // Sends the same Touch object for each phase, which lets a test recognise it by address in the
    // recorded payload.
    void touch(EventTouch::EventCode code) { tessera::testing::dispatchTouches(dispatcher(), code, {&_touch}); }

    Touch _touch;
    std::vector<std::string> _log;
};

TEST_F(LayerTest, TouchModeDecidesTheListenerKind) {
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getTouchListener(), nullptr);

    // No mode has been set, so this also fixes the default: all at once.
    layer->setTouchEnabled(true);
    EventListener* first = layer->getTouchListener();
    EXPECT_NE(dynamic_cast<EventListenerTouchAllAtOnce*>(first), nullptr);
    layer->setTouchEnabled(true);
    EXPECT_EQ(layer->getTouchListener(), first) << "enabling twice makes one listener";

    // The mode is changed while touch is enabled, and the listener must be of the new kind at
    // once, without being enabled again.
    layer->setTouchMode(Layer::kTouchesOneByOne);
    auto* oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_TRUE(oneByOne->isSwallowTouches());

    layer->setSwallowsTouches(false);
    // Asked for again instead of reusing the earlier pointer, since a change of settings may
    // replace the listener.
    oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_FALSE(oneByOne->isSwallowTouches());

    layer->setTouchEnabled(false);
    EXPECT_EQ(layer->getTouchListener(), nullptr);
    EXPECT_FALSE(layer->isTouchEnabled());
}

TEST_F(LayerTest, PlainLayerClaimsEveryOneByOneTouchAndSendsNoScriptEvent) {
    // The answer stays 0. Had the layer asked this engine, it would have declined the touch and
    // the logger would have seen it.
    EventRecordingEngine* engine = installEngine(kScriptTypeNone);
    Layer* layer = Layer::create();
    layer->setTouchMode(Layer::kTouchesOneByOne);
    layer->setTouchEnabled(true);
    runOneFrame(sceneWith(layer));

    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::ENDED);
    EXPECT_TRUE(_log.empty()) << "the layer swallowed the touch";
    EXPECT_TRUE(engine->events.empty());
}

// The script's answer to the began phase decides whether the layer claims the touch.
TEST_F(LayerTest, ScriptAnswerDecidesTheClaim) {
    struct Case {
        int answer;
        bool claimed;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.answer);
        // Both cases share the fixture's log, so what the first wrote must go before the second
        // runs.
        _log.clear();
        EventRecordingEngine* engine = installEngine(kScriptTypeLua);
        engine->answer = c.answer;
        Layer* layer = Layer::create();
        layer->setTouchMode(Layer::kTouchesOneByOne);
        layer->setTouchEnabled(true);
        // The layer has to be in a running scene before touches are sent, or its listener would
        // not take part in the dispatch.
        runOneFrame(sceneWith(layer));

        touch(EventTouch::EventCode::BEGAN);
        touch(EventTouch::EventCode::MOVED);
        touch(EventTouch::EventCode::ENDED);

        std::vector<int> phases;
        for (const SentEvent& e : engine->events) {
            EXPECT_EQ(e.type, kLayerTouchEvent);
            EXPECT_EQ(e.layer, layer);
            // The payload is the very Touch that was dispatched, not a copy.
            EXPECT_EQ(e.payload, &_touch);
            phases.push_back(e.phase);
        }
        if (c.claimed) {
            // Claimed: the layer receives the rest of the touch, and the node behind it nothing.
            EXPECT_EQ(phases, (std::vector<int>{0, 1, 2}));
            EXPECT_TRUE(_log.empty());
        } else {
            // Declined: the script hears of the began phase alone, and the moved and ended phases
            // go to the node that claimed the touch instead.
            EXPECT_EQ(phases, (std::vector<int>{0}));
            EXPECT_EQ(_log, (std::vector<std::string>{"below:began", "below:moved", "below:ended"}));
        }
    }
}

TEST_F(LayerTest, AllAtOnceTouchesReachTheScriptWithEveryPhase) {
    EventRecordingEngine* engine = installEngine(kScriptTypeLua);
    Layer* layer = Layer::create();
    layer->setTouchEnabled(true);
    runOneFrame(sceneWith(layer, false));

    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::MOVED);
    touch(EventTouch::EventCode::ENDED);
    // A touch finishes either as ended or as cancelled, so a second one has to begin to reach the
    // fourth phase. That is why the expected phases run 0, 1, 2 and then 0, 3.
    touch(EventTouch::EventCode::BEGAN);
    touch(EventTouch::EventCode::CANCELLED);

    std::vector<int> phases;
    for (const SentEvent& e : engine->events) {
        EXPECT_EQ(e.type, kLayerTouchesEvent);
        EXPECT_EQ(e.layer, layer);
        // Only the presence of the list is checked: the dispatch is over, and the list need not
        // exist any more.
        ASSERT_NE(e.payload, nullptr);
        phases.push_back(e.phase);
    }
    EXPECT_EQ(phases, (std::vector<int>{0, 1, 2, 0, 3}));
}

TEST_F(LayerTest, DisabledTouchReachesNothing) {
    EventRecordingEngine* engine = installEngine(kScriptTypeLua);
    // With this answer an enabled layer would claim the touch, so "below:began" in the log shows
    // that it was not even asked.
    engine->answer = 1;
    Layer* layer = Layer::create();
    layer->setTouchMode(Layer::kTouchesOneByOne);
    layer->setTouchEnabled(true);
    layer->setTouchEnabled(false);
    runOneFrame(sceneWith(layer));

    touch(EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(engine->events.empty());
    EXPECT_EQ(_log, (std::vector<std::string>{"below:began"}));
}

TEST_F(LayerTest, KeyReleaseSendsTheKeypadEventOnlyWhileEnabled) {
    EventRecordingEngine* engine = installEngine(kScriptTypeLua);
    Layer* layer = Layer::create();
    layer->setKeyboardEnabled(true);
    // Keyboard and keypad are two names for one switch: enabled through the first, read through
    // the second, and disabled through the second further down.
    EXPECT_TRUE(layer->isKeypadEnabled());
    runOneFrame(sceneWith(layer));

    EventKeyboard pressed(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard released(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher()->dispatchEvent(&pressed);
    dispatcher()->dispatchEvent(&released);
    ASSERT_EQ(engine->events.size(), 1u) << "a press sends nothing";
    EXPECT_EQ(engine->events[0].type, kKeypadEvent);
    // For keypad events the record holds the key code in `phase`.
    EXPECT_EQ(engine->events[0].phase, static_cast<int>(EventKeyboard::KeyCode::KEY_BACK));
    EXPECT_EQ(engine->events[0].layer, layer);

    layer->setKeypadEnabled(false);
    EXPECT_EQ(layer->getKeyboardListener(), nullptr);
    // The same release as before, now without a listener: the count has to stay at 1.
    dispatcher()->dispatchEvent(&released);
    EXPECT_EQ(engine->events.size(), 1u);
}

TEST_F(LayerTest, AccelerationReachesTheScriptWhileEnabled) {
    EventRecordingEngine* engine = installEngine(kScriptTypeLua);
    Layer* layer = Layer::create();
    layer->setAccelerometerEnabled(true);
    ASSERT_NE(layer->getAccelerationListener(), nullptr);
    runOneFrame(sceneWith(layer));

    Acceleration acc;
    acc.x = 0.5;
    EventAcceleration event(acc);
    dispatcher()->dispatchEvent(&event);
    ASSERT_EQ(engine->events.size(), 1u);
    EXPECT_EQ(engine->events[0].type, kAccelerometerEvent);
    EXPECT_EQ(engine->events[0].layer, layer);
    // Follows the recorded address after the dispatch, so `acc` and `event` have to live until
    // here. 0.5 is exact in binary.
    EXPECT_DOUBLE_EQ(static_cast<Acceleration*>(engine->events[0].payload)->x, 0.5);

    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(layer->getAccelerationListener(), nullptr);
    dispatcher()->dispatchEvent(&event);
    EXPECT_EQ(engine->events.size(), 1u);
}

TEST_F(LayerTest, DescriptionsCarryTheTag) {
    Layer* layer = Layer::create();
    layer->setTag(7);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
    LayerGradient* gradient = LayerGradient::create();
    gradient->setTag(3);
    EXPECT_EQ(gradient->getDescription(), "<LayerGradient | Tag = 3>");
}

// --- colour and gradient layers ----------------------------------------------------

void expectColor(const Color4F& c, float r, float g, float b, float a) {
    // The tolerance covers the rounding of channel values divided by 255.
    EXPECT_NEAR(c.r, r, 1e-5f);
    EXPECT_NEAR(c.g, g, 1e-5f);
    EXPECT_NEAR(c.b, b, 1e-5f);
    EXPECT_NEAR(c.a, a, 1e-5f);
}

TEST_F(LayerTest, ColorLayerCornersAndColours) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    const Vec2* v = layer->getSquareVertices();
    // The corners come as bottom left, bottom right, top left, top right. The colour array uses
    // the same order, and the gradient tests rely on it.
    EXPECT_EQ(v[0], Vec2(0, 0));
    EXPECT_EQ(v[1], Vec2(100, 0));
    EXPECT_EQ(v[2], Vec2(0, 50));
    EXPECT_EQ(v[3], Vec2(100, 50));
    // Red stays 1 although alpha is 128 / 255, about 0.5: the colour is not premultiplied, which
    // is why the blend function checked next has to be the non-premultiplied one.
    for (int i = 0; i < 4; ++i) expectColor(layer->getSquareColors()[i], 1, 0, 0, 128 / 255.0f);
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // The far corner moves to x = 20 and keeps its height of 50. Size and opacity changes must
    // reach the arrays at once, without a frame being drawn.
    layer->changeWidth(20);
    EXPECT_EQ(layer->getSquareVertices()[3], Vec2(20, 50));
    layer->setOpacity(255);
    expectColor(layer->getSquareColors()[0], 1, 0, 0, 1);
}

TEST_F(LayerTest, ColorLayerBlendsOverWhatIsBehind) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 1, 1));
    Scene* scene = Scene::create();
    // Half-transparent red over the left half of the window.
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 128), kWidth / 2, kHeight));
    runOneFrame(scene);

    // The test surface may hold 5 or 6 bits per channel.
    const auto inside = pixel(kWidth / 4, kHeight / 2);
    // Red is 255 × 128 / 255 = 128, and the blue behind keeps the remaining 255 - 128 = 127.
    EXPECT_NEAR(inside[0], 128, 6);
    EXPECT_NEAR(inside[1], 0, 6);
    EXPECT_NEAR(inside[2], 127, 6);
    const auto outside = pixel(kWidth * 3 / 4, kHeight / 2);
    EXPECT_EQ(outside[0], 0);
    EXPECT_EQ(outside[2], 255);
    // The director is shared by all tests, so the blue background must not stay behind.
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
}

TEST_F(LayerTest, GradientRunsFromTheTopToTheBottomByDefault) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    // Created without a size, and the samples expect it to reach the top and bottom rows of the
    // window.
    scene->addChild(LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255)));
    runOneFrame(scene);

    const auto top = pixel(kWidth / 2, kHeight - 1);
    const auto bottom = pixel(kWidth / 2, 0);
    const auto middle = pixel(kWidth / 2, kHeight / 2);
    // The limits leave room because a pixel is sampled at its centre: over 48 rows the top one
    // lies half a row inside the edge and gets about 252 of 255, not the full start colour.
    EXPECT_GT(top[0], 245);
    EXPECT_LT(top[2], 10);
    EXPECT_LT(bottom[0], 10);
    EXPECT_GT(bottom[2], 245);
    EXPECT_NEAR(middle[0], 128, 6);
    EXPECT_NEAR(middle[2], 128, 6);
}

TEST_F(LayerTest, GradientCornerColours) {
    // Uncompressed, the gradient is stretched over the full diagonal of √2, so a corner along an
    // axis lies only 1 / √2 = 0.707 of the way out. That leaves (1 - 0.707) / 2 = 0.146 of the
    // other colour there. Compressed, the corners reach 0 and 1.
    const float kEdge = (1.0f - 1.0f / 1.4142135f) / 2.0f;  // about 0.146
    struct Case {
        const char* name;
        Vec2 vector;
        bool compressed;
        uint8_t startOpacity;
        uint8_t endOpacity;
        // How much of the red start colour a corner has, the rest being blue. For the diagonal (1,
        // 1) the bottom left is all start, the top right all end, and the two corners between are
        // at 0.5.
        float startShare[4];  // bottom left, bottom right, top left, top right
    };
    const Case cases[] = {
        {"down", Vec2(0, -1), true, 255, 255, {0, 0, 1, 1}},
        {"right", Vec2(1, 0), true, 255, 255, {1, 0, 1, 0}},
        {"diagonal", Vec2(1, 1), true, 255, 255, {1, 0.5f, 0.5f, 0}},
        {"down uncompressed", Vec2(0, -1), false, 255, 255, {kEdge, kEdge, 1 - kEdge, 1 - kEdge}},
        {"no direction", Vec2(0, 0), true, 255, 0, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, c.startOpacity),
                                                     Color4B(0, 0, 255, c.endOpacity), c.vector);
        // Set after creation, so the setter has to calculate the corners again.
        layer->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i) {
            const float f = c.startShare[i];
            // A zero vector keeps the plain colour at full opacity of the layer.
            const float a = c.vector == Vec2(0, 0) ? 1.0f : f + (1 - f) * c.endOpacity / 255.0f;
            expectColor(layer->getSquareColors()[i], f, 0, 1 - f, a);
        }
    }
}

TEST_F(LayerTest, GradientFadesToTransparentEnd) {
    LayerGradient* layer = LayerGradient::create(Color4B(0, 255, 0, 255), Color4B(0, 0, 0, 0));
    const Color4F* colors = layer->getSquareColors();
    // The default direction is down, so indices 2 and 3, the top corners, have the start colour,
    // and 0 and 1 the transparent end.
    expectColor(colors[2], 0, 1, 0, 1);
    expectColor(colors[3], 0, 1, 0, 1);
    EXPECT_NEAR(colors[0].a, 0, 1e-5f);
    EXPECT_NEAR(colors[1].a, 0, 1e-5f);

    layer->setOpacity(128);  // the layer's opacity scales both ends
    // The start is opaque itself, so its corner takes just the layer's share, 128 / 255.
    EXPECT_NEAR(layer->getSquareColors()[2].a, 128 / 255.0f, 1e-5f);
    layer->setStartColor(Color3B(255, 0, 0));
    EXPECT_EQ(layer->getStartColor(), Color3B(255, 0, 0));
    // A new start colour has to reach the top corners right away.
    EXPECT_NEAR(layer->getSquareColors()[3].r, 1, 1e-5f);
}

// --- multiplex -----------------------------------------------------------------------

class MultiplexTest : public ::testing::Test {
protected:
    // The vector retains the layers, so they outlive both the pool and whatever a multiplex lets
    // go of.
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            _layers.pushBack(Layer::create());
        }
    }
    // No frame runs in these tests to empty the pool, so what they autoreleased, the multiplex
    // included, is released here.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    Vector<Layer*> _layers;
};

TEST_F(MultiplexTest, ShowsOneLayerAtATime) {
    LayerMultiplex* multiplex = LayerMultiplex::create(_layers);
    ASSERT_NE(multiplex, nullptr);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), _layers.at(0));

    multiplex->switchTo(2);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), _layers.at(2));
    // The layer switched away from leaves the tree but stays in the multiplex's list, so it can be
    // shown again.
    EXPECT_EQ(_layers.at(0)->getParent(), nullptr);

    multiplex->switchTo(2);  // removed and added again
    EXPECT_EQ(multiplex->getChildren().at(0), _layers.at(2));
    EXPECT_EQ(multiplex->getEnabledLayer(), 2);
}

TEST_F(MultiplexTest, SwitchAndReleaseGivesUpTheShownLayer) {
    LayerMultiplex* multiplex = LayerMultiplex::create(_layers);
    Layer* first = _layers.at(0);
    // An extra reference, so that the count can still be read after the multiplex has given the
    // layer up. Taken before `before` is read, it does not affect the difference.
    first->retain();
    const unsigned int before = first->getReferenceCount();
    multiplex->switchToAndReleaseMe(1);
    EXPECT_EQ(first->getReferenceCount(), before - 2) << "neither child nor held in the list";
    // The slot is emptied and not removed, so the other layers keep their indices and 1 still
    // means the second layer.
    EXPECT_EQ(multiplex->getLayerAt(0), nullptr);
    EXPECT_EQ(multiplex->getChildren().at(0), _layers.at(1));
    first->release();
}

TEST_F(MultiplexTest, BadIndicesAreRefusedWithALogLine) {
    LayerMultiplex* multiplex = LayerMultiplex::create(_layers);
    // Prepares both special cases: slot 0 is now empty and layer 1 is the one shown.
    multiplex->switchToAndReleaseMe(1);
    LogCapture log;
    // Three slots make 0 to 2 valid, so 3 and -1 are the nearest indices outside on either side.
    multiplex->switchTo(3);
    multiplex->switchTo(-1);
    multiplex->switchTo(0);  // released slot
    multiplex->switchToAndReleaseMe(1);  // the layer it would show
    // One line for each of the four refused calls, and the checks after it show that none of them
    // changed the child or the enabled index.
    EXPECT_EQ(log.all().size(), 4u);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), _layers.at(1));
    EXPECT_EQ(multiplex->getEnabledLayer(), 1);

    // With no layers there is no first one to show, so creation fails. It comes after the count of
    // log lines and cannot disturb it.
    EXPECT_EQ(LayerMultiplex::create(Vector<Layer*>()), nullptr);
}

// A multiplex that dies cleans up only the layers that have no cleanup coming elsewhere,
// once: not the layer shown (cleaned up with its tree), one switched away from (cleaned up
// then), one in another tree, nor one running, entering or leaving elsewhere (its actions go
// on).
TEST_F(LayerTest, AMultiplexLetsGoOfItsLayersWithOneCleanupEachAndNoneWhileRunning) {
    tessera::testing::ScopedNodeEventEngine scoped;
    // The cases themselves are shared helpers. This describes a multiplex to them: how to make an
    // item, how to make a keeper from items, and how to show one of them.
    tessera::testing::LetGoKind kind;
    kind.makeItem = [] { return Layer::create(); };
    kind.makeKeeper = [](const std::vector<Node*>& items) -> Node* {
        Vector<Layer*> layers;
        // The cast holds because the items come from makeItem, which creates nothing but layers.
        for (Node* item : items) layers.pushBack(static_cast<Layer*>(item));
        return LayerMultiplex::create(layers);
    };
    kind.show = [](Node* keeper, int index) { static_cast<LayerMultiplex*>(keeper)->switchTo(index); };
    tessera::testing::runLetGoCases(kind, scoped.engine);
    tessera::testing::runLetGoDuringEventCases(kind, scoped.engine);
}

TEST_F(MultiplexTest, AddedLayersAreHeldButNotShown) {
    LayerMultiplex* multiplex = LayerMultiplex::create();
    Layer* extra = Layer::create();
    multiplex->addLayer(extra);
    // Adding only extends the list, unlike creating a multiplex from a vector, which shows its
    // first layer at once. The switch below therefore starts with no child to take out.
    EXPECT_EQ(multiplex->getChildrenCount(), 0);
    EXPECT_EQ(multiplex->getLayerCount(), 1);
    multiplex->switchTo(0);
    EXPECT_EQ(multiplex->getChildren().at(0), extra);
}

} // namespace
