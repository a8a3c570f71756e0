/*
 * Checks the fade, tint, blink and float-value actions against one node. Where an exact progress
 * matters, a test calls startWithTarget and then update(t) itself. Elsewhere it hands the action
 * to an ActionManager and steps that by 1/60 s until the node has no action left. The node
 * outlives a single run, so later runs in a test start from the opacity, colour or visibility the
 * previous one left, and the reverse tests depend on that.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tessera/actions/TSActionAppearance.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

constexpr float kFrame = 1.0f / 60;

// Steps actions on a node by hand, one 60 Hz frame at a time.
class AppearanceActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new ActionManager();
        node = Node::create();
    }
    // Detaches the actions while the node is still alive in the pool, then drops the manager made
    // with new, and clears the pool last.
    void TearDown() override {
        manager->removeAllActions();
        manager->release();
        pool.clear();
    }
    void run(Action* action) { manager->addAction(action, node, false); }
    void frame() { manager->update(kFrame); }
    // Frames until the node has no action left; returns how many.
    int runToEnd(int limit = 1000) {
        // The limit turns an action that never ends into a failed expectation instead of a hang;
        // 1000 frames are about 16.7 s.
        int frames = 0;
        while (manager->getNumberOfRunningActionsInTarget(node) > 0 && frames < limit) {
            frame();
            ++frames;
        }
        return frames;
    }

    AutoreleasePool pool;
    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

}  // namespace

TEST_F(AppearanceActionTest, FadeToTruncatesHalfwayValue) {
    node->setOpacity(0);
    FadeTo* fade = FadeTo::create(1.0f, 255);
    fade->startWithTarget(node);
    fade->update(0.5f);
    EXPECT_EQ(node->getOpacity(), 127);  // 127.5 truncated
    fade->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
}

TEST_F(AppearanceActionTest, FadeRunsFromTheOpacityFoundAtStart) {
    node->setOpacity(40);
    run(FadeTo::create(0.5f, 240));
    frame();
    EXPECT_EQ(node->getOpacity(), 40);  // the first frame shows progress 0
    frame();
    // One counted frame is 1/30 of the 0.5 s run, so the opacity is 40 + 200/30, about 46.
    EXPECT_GT(node->getOpacity(), 40);
    runToEnd();
    EXPECT_EQ(node->getOpacity(), 240);
}

TEST_F(AppearanceActionTest, ReversedFadeOutReturnsToWhereItStarted) {
    node->setOpacity(200);
    FadeOut* out = FadeOut::create(0.25f);
    // The reverse is taken before the fade has run, so it cannot copy the starting opacity here.
    // It has to look it up later through its link to the fade, which records 200 when it starts.
    FadeTo* back = out->reverse();
    ASSERT_NE(dynamic_cast<FadeIn*>(back), nullptr);
    run(out);
    runToEnd();
    EXPECT_EQ(node->getOpacity(), 0);
    run(back);
    runToEnd();
    EXPECT_EQ(node->getOpacity(), 200);  // not 255
}

TEST_F(AppearanceActionTest, ReversedFadeInReturnsToWhereItStarted) {
    node->setOpacity(90);
    FadeIn* in = FadeIn::create(0.1f);
    FadeTo* back = in->reverse();
    ASSERT_NE(dynamic_cast<FadeOut*>(back), nullptr);
    run(in);
    runToEnd();
    EXPECT_EQ(node->getOpacity(), 255);
    run(back);
    runToEnd();
    EXPECT_EQ(node->getOpacity(), 90);  // not 0
}

TEST_F(AppearanceActionTest, ReverseLinkOutlivesTheFadeItCameFrom) {
    FadeTo* back = nullptr;
    {
        // The inner pool drops its references at the closing brace, so the reverse needs its own
        // retain to survive, balanced by the release at the end.
        AutoreleasePool inner;
        back = FadeOut::create(0.1f)->reverse();
        back->retain();
    }
    // The FadeOut is gone from every pool; the link must still be readable.
    node->setOpacity(50);
    back->startWithTarget(node);
    back->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 0);  // the link never started: it found opacity 0
    back->release();
}

TEST_F(AppearanceActionTest, PlainFadesAndClonesHaveNoLink) {
    node->setOpacity(200);
    FadeOut* out = FadeOut::create(0.1f);
    FadeIn* linked = static_cast<FadeIn*>(out->reverse());
    out->startWithTarget(node);  // records 200
    // The copy is made after the fade recorded 200, yet it fades from 10 to the full 255: clone()
    // does not carry the link over.
    FadeIn* copy = linked->clone();
    node->setOpacity(10);
    copy->startWithTarget(node);
    copy->update(1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(FadeTo::create(1.0f, 9)->reverse(), nullptr);
}

TEST_F(AppearanceActionTest, TintByWrapsEachComponent) {
    node->setColor(Color3B(200, 50, 7));
    run(TintBy::create(0.2f, 100, -100, 0));
    runToEnd();
    EXPECT_EQ(node->getColor(), Color3B(44, 206, 7));  // 300 and -50 wrap modulo 256

    node->setColor(Color3B(10, 20, 30));
    // The reverse negates each delta, giving 10 - 5, 20 - 6 and 30 + 7.
    TintBy* by = TintBy::create(0.2f, 5, 6, -7);
    run(by->reverse());
    runToEnd();
    EXPECT_EQ(node->getColor(), Color3B(5, 14, 37));
}

TEST_F(AppearanceActionTest, TintToTruncatesEachComponent) {
    node->setColor(Color3B(0, 0, 10));
    TintTo* tint = TintTo::create(1.0f, Color3B(255, 100, 3));
    tint->startWithTarget(node);
    tint->update(0.5f);
    EXPECT_EQ(node->getColor(), Color3B(127, 50, 6));  // 6.5 truncated toward zero
    EXPECT_EQ(tint->reverse(), nullptr);
    // A clone keeps the target colour but takes its starting colour from the node when it starts,
    // here the half-tinted one.
    TintTo* copy = tint->clone();
    copy->startWithTarget(node);
    copy->update(1.0f);
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 3));
}

TEST_F(AppearanceActionTest, BlinkSlicesAreInvisibleThenVisible) {
    struct Point {
        float t;
        bool visible;
    };
    // Two blinks make slices of 0.5, hidden in the first half and visible in the second. The
    // middle of a slice still counts as hidden: 0.25 is hidden and 0.3 visible, while 0.7 lies 0.2
    // into the second slice and is hidden again.
    const Point points[] = {{0.0f, false}, {0.2f, false}, {0.25f, false}, {0.3f, true},
                            {0.49f, true}, {0.5f, false}, {0.7f, false},  {0.8f, true}};
    Blink* blink = Blink::create(1.0f, 2);
    blink->startWithTarget(node);
    for (const Point& p : points) {
        blink->update(p.t);
        EXPECT_EQ(node->isVisible(), p.visible) << "t = " << p.t;
    }
}

TEST_F(AppearanceActionTest, BlinkRestoresTheVisibilityItFound) {
    for (bool start : {true, false}) {
        for (int blinks : {3, 0, -4}) {
            node->setVisible(start);
            Blink* blink = Blink::create(0.5f, blinks);
            ASSERT_NE(blink, nullptr);  // also for a refused count
            run(blink);
            frame();
            if (blinks <= 0) {
                EXPECT_FALSE(node->isVisible());
            }
            runToEnd();
            EXPECT_EQ(node->isVisible(), start) << blinks;
        }
    }
}

TEST_F(AppearanceActionTest, ZeroBlinksHideForTheWholeRun) {
    node->setVisible(true);
    run(Blink::create(0.2f, 0));
    int frames = 0;
    while (manager->getNumberOfRunningActionsInTarget(node) > 0) {
        frame();
        // The frame that ends the action also restores the visibility, so hiddenness is checked
        // only while the action is still registered.
        if (manager->getNumberOfRunningActionsInTarget(node) > 0) {
            EXPECT_FALSE(node->isVisible());
        }
        ++frames;
    }
    EXPECT_GT(frames, 10);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(AppearanceActionTest, ActionFloatReportsFromFirstAndToLast) {
    std::vector<float> values;
    auto record = [&values](float v) { values.push_back(v); };
    run(ActionFloat::create(0.5f, 10.0f, 20.0f, record));
    runToEnd();
    ASSERT_GE(values.size(), 30u);
    EXPECT_FLOAT_EQ(values.front(), 10.0f);
    // The last value is compared exactly because the run must end on the given bound, not on a
    // rounded interpolation; the first is only compared within float tolerance.
    EXPECT_EQ(values.back(), 20.0f);
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]);

    values.clear();
    // This action is never run itself. Its reverse and its clone report through the same recorder,
    // hence the clear() before each run.
    ActionFloat* forward = ActionFloat::create(0.5f, 10.0f, 20.0f, record);
    run(forward->reverse());
    runToEnd();
    EXPECT_FLOAT_EQ(values.front(), 20.0f);
    EXPECT_EQ(values.back(), 10.0f);

    values.clear();
    run(forward->clone());
    runToEnd();
    EXPECT_FLOAT_EQ(values.front(), 10.0f);
    EXPECT_EQ(values.back(), 20.0f);
}

TEST_F(AppearanceActionTest, ActionFloatWithoutCallbackDoesNothing) {
    ActionFloat* action = ActionFloat::create(0.1f, 0.0f, 1.0f, nullptr);
    action->startWithTarget(node);
    action->update(0.5f);  // no callback: nothing to call, nothing breaks
    SUCCEED();
}
