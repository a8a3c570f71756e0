/*
 * Checks timeline frames one at a time, with no action or timeline stepping them. The fixture owns
 * one node, and span() binds a frame to it, enters the frame towards the next one and applies a
 * fraction of the way. The tests then read the node's property back, or call apply() again to see
 * what a later step writes. The remaining tests look at the frames themselves: their defaults,
 * guarded setters and clones.
 */
#include <gtest/gtest.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/editor-support/studio/timeline/TSFrame.h"
#include "tessera/scene2d/TSNode.h"

namespace {

using studio::timeline::Frame;

class TimelineFrameTest : public ::testing::Test {
protected:
    // Must stay above _node: members are initialised in declaration order, so the pool exists
    // before the node is created.
    tessera::AutoreleasePool _pool{"timeline frames"};
    tessera::Node* _node = tessera::Node::create();

    // Enters `from` towards `to` on the node and applies `percent`.
    void span(Frame* from, Frame* to, float percent)
    {
        // The node has to be set before onEnterFrame(): a frame entered without one records no
        // span, and apply() then writes nothing.
        from->setNode(_node);
        from->onEnterFrame(to, 0);
        from->apply(percent);
    }
};

// Other tests lean on these defaults: the scale and alpha spans start from an untouched frame, so
// from 1 and 255.
TEST_F(TimelineFrameTest, NewFramesHoldTheirDefaults)
{
    EXPECT_EQ(studio::timeline::AnchorPointFrame::create()->getAnchorPoint(), tessera::Vec2(0.5f, 0.5f));
    EXPECT_EQ(studio::timeline::ScaleFrame::create()->getScaleX(), 1.f);
    EXPECT_EQ(studio::timeline::AlphaFrame::create()->getAlpha(), 255);
    EXPECT_EQ(studio::timeline::InnerActionFrame::create()->getInnerActionType(), 2);
    EXPECT_TRUE(studio::timeline::EventFrame::create()->isEnterWhenPassed());
    EXPECT_FALSE(studio::timeline::PositionFrame::create()->isEnterWhenPassed());
    EXPECT_TRUE(studio::timeline::VisibleFrame::create()->isTween());
    EXPECT_EQ(studio::timeline::BlendFuncFrame::create()->getBlendFunc().dst, 771u);
}

TEST_F(TimelineFrameTest, SpansInterpolateEachProperty)
{
    auto* p0 = studio::timeline::PositionFrame::create();
    auto* p1 = studio::timeline::PositionFrame::create();
    p1->setPosition({10, 20});
    span(p0, p1, 0.5f);
    EXPECT_EQ(_node->getPosition(), tessera::Vec2(5, 10));

    auto* c0 = studio::timeline::ColorFrame::create();
    c0->setColor({255, 0, 0});
    auto* c1 = studio::timeline::ColorFrame::create();
    c1->setColor({0, 0, 255});
    span(c0, c1, 0.5f);
    // Halfway, red and blue both come to 127.5; the fraction is cut off, not rounded up to 128.
    EXPECT_EQ(_node->getColor(), tessera::Color3B(127, 0, 127));

    auto* s0 = studio::timeline::ScaleFrame::create();
    auto* s1 = studio::timeline::ScaleFrame::create();
    s1->setScale(3);
    // 1 + (3 - 1) * 0.25 = 1.5 on both axes.
    span(s0, s1, 0.25f);
    EXPECT_FLOAT_EQ(_node->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(_node->getScaleY(), 1.5f);

    auto* r0 = studio::timeline::RotationSkewFrame::create();
    auto* r1 = studio::timeline::RotationSkewFrame::create();
    r1->setSkewX(90);
    r1->setSkewY(90);
    span(r0, r1, 0.5f);
    EXPECT_FLOAT_EQ(_node->getRotationSkewX(), 45);

    auto* a0 = studio::timeline::AlphaFrame::create();
    auto* a1 = studio::timeline::AlphaFrame::create();
    a1->setAlpha(55);
    // Spans run downwards too: 255 + (55 - 255) * 0.5 = 155.
    span(a0, a1, 0.5f);
    EXPECT_EQ(_node->getOpacity(), 155);
}

TEST_F(TimelineFrameTest, AFrameEnteredTowardsItselfWritesOnlyItsAlpha)
{
    auto* position = studio::timeline::PositionFrame::create();
    position->setPosition({4, 4});
    span(position, position, 0);
    // Moving the node after the entry makes a second write visible. With no difference to cover,
    // the position frame leaves 9, 9 alone, while the alpha frame below puts its 80 back over 200.
    _node->setPosition({9, 9});
    position->apply(0.5f);
    EXPECT_EQ(_node->getPosition(), tessera::Vec2(9, 9));

    auto* alpha = studio::timeline::AlphaFrame::create();
    alpha->setAlpha(80);
    span(alpha, alpha, 0);
    _node->setOpacity(200);
    alpha->apply(0.5f);
    EXPECT_EQ(_node->getOpacity(), 80);
}

TEST_F(TimelineFrameTest, WithoutTweenOnlyEnteringWrites)
{
    auto* from = studio::timeline::RotationFrame::create();
    from->setTween(false);
    auto* to = studio::timeline::RotationFrame::create();
    to->setRotation(100);
    // With tween on, this would give 50 and the later apply(0.9f) 90; both stay at the 0 that
    // `from` holds.
    span(from, to, 0.5f);
    EXPECT_EQ(_node->getRotation(), 0.f);
    from->apply(0.9f);
    EXPECT_EQ(_node->getRotation(), 0.f);
}

TEST_F(TimelineFrameTest, EasingAppliesExceptForTypesZeroAndTenThousand)
{
    struct Case {
        int type;
        float expected;
    };
    // Sine in at 0.5: 1 - cos(pi / 4).
    const Case cases[] = {{0, 50.f}, {10000, 50.f}, {1, 100.f * (1.f - 0.70710677f)}};
    // The sine case expects about 29.29 where the linear ones expect 50. All cases share the node,
    // but each new `from` holds x = 0, so the previous result does not carry over.
    for (const auto& c : cases) {
        auto* from = studio::timeline::PositionFrame::create();
        from->setTweenType(c.type);
        auto* to = studio::timeline::PositionFrame::create();
        to->setX(100);
        span(from, to, 0.5f);
        EXPECT_NEAR(_node->getPosition().x, c.expected, 1e-3) << c.type;
    }
}

TEST_F(TimelineFrameTest, CustomEasingUsesEightNumbersAndTreatsFewerAsNone)
{
    // The curve's y values sit at the odd places: 0, 0, 1, 1 makes a smoothstep (0.15625 at
    // 0.25). Four numbers, as a damaged file may hold, are read as none: linear.
    struct Case {
        std::vector<float> params;
        float expected;
    };
    // The 0.25 is used as the curve's own parameter: 3 * 0.75 * 0.25 * 0.25 + 0.25 * 0.25 * 0.25 =
    // 0.15625, times 100. Solving for the point where the curve's x is 0.25 would give a slightly
    // different value.
    const Case cases[] = {{{0.f, 0.f, 0.3f, 0.f, 0.7f, 1.f, 1.f, 1.f}, 15.625f}, {{0.1f, 0.2f, 0.3f, 0.4f}, 25.f}};
    for (const auto& c : cases) {
        auto* from = studio::timeline::PositionFrame::create();
        from->setTweenType(-1);
        from->setEasingParams(c.params);
        auto* to = studio::timeline::PositionFrame::create();
        to->setX(100);
        span(from, to, 0.25f);
        EXPECT_NEAR(_node->getPosition().x, c.expected, 1e-3) << c.params.size();
    }
}

TEST_F(TimelineFrameTest, FramesWithoutANodeWriteNothing)
{
    auto* from = studio::timeline::PositionFrame::create();
    auto* to = studio::timeline::PositionFrame::create();
    to->setX(100);
    // Entered while no node is set; binding one afterwards does not make up for it, or x would
    // become 50.
    from->onEnterFrame(to, 0);
    from->setNode(_node);
    from->apply(0.5f); // no span recorded: nothing written
    EXPECT_EQ(_node->getPosition().x, 0.f);
}

TEST_F(TimelineFrameTest, InnerActionSettersAreGuardedByTheNameFlag)
{
    auto* frame = studio::timeline::InnerActionFrame::create();
    frame->setStartFrameIndex(3);
    frame->setAnimationName("walk"); // ignored: not entering by name
    frame->setEnterWithName(true);
    frame->setStartFrameIndex(9); // ignored
    frame->setEndFrameIndex(9);   // ignored
    frame->setAnimationName("run");
    EXPECT_EQ(frame->getStartFrameIndex(), 3);
    EXPECT_EQ(frame->getEndFrameIndex(), 0);

    frame->setFrameIndex(12);
    frame->setTweenType(5);
    frame->setEasingParams({0.5f});
    auto* clone = static_cast<studio::timeline::InnerActionFrame*>(frame->clone());
    // The source still has start frame 3, so this shows that the value is not carried over once
    // the name flag is on.
    EXPECT_EQ(clone->getStartFrameIndex(), 0); // entering by name: start and end stay 0
    EXPECT_EQ(clone->getFrameIndex(), 12u);
    EXPECT_EQ(clone->getTweenType(), 5);
    EXPECT_EQ(clone->getEasingParams(), std::vector<float>{0.5f});
}

TEST_F(TimelineFrameTest, CloneKeepsValuesButNotNodeOrTimeline)
{
    auto* frame = studio::timeline::EventFrame::create();
    frame->setEvent("hit");
    frame->setNode(_node);
    frame->setTween(false);
    auto* clone = static_cast<studio::timeline::EventFrame*>(frame->clone());
    EXPECT_EQ(clone->getEvent(), "hit");
    EXPECT_FALSE(clone->isTween());
    EXPECT_TRUE(clone->isEnterWhenPassed());
    // The source was bound, yet its clone is not: a clone needs its own setNode() before it can
    // act on a node.
    EXPECT_EQ(clone->getNode(), nullptr);
}

TEST_F(TimelineFrameTest, ASpanOfAnotherKindCountsAsNoDifference)
{
    auto* from = studio::timeline::PositionFrame::create();
    // A value other than the default tells the cases apart: 0, 0 would mean nothing was written,
    // and 0.5, 0.5 that the alpha frame was taken for a position at the origin.
    from->setPosition({1, 1});
    span(from, studio::timeline::AlphaFrame::create(), 0.5f);
    EXPECT_EQ(_node->getPosition(), tessera::Vec2(1, 1));
}

} // namespace
