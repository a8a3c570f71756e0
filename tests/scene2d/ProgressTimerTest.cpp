// The progress timer: the fan and strips it builds from the sprite's quad, its lazy
// vertex data, and the pixels of each type and direction.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSProgressTimer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace {

// Opens the timer's vertex data to the tests. It has its own make because ProgressTimer::create
// returns a plain ProgressTimer. The position and colour readers index _vertexData without a
// check, so call them only once built() is true and with an index below count(). Positions are
// divided by 40, which ties the probe to the sprite size used by the fixture.
struct TimerProbe : ProgressTimer {
    static TimerProbe* make(Sprite* sprite) {
        auto* timer = new TimerProbe();
        timer->initWithSprite(sprite);
        timer->autorelease();
        return timer;
    }
    int count() const { return _vertexDataCount; }
    bool built() const { return _vertexData != nullptr; }
    // Position of vertex i as a fraction of the 40 x 40 sprite.
    Vec2 at(int i) const { return Vec2(_vertexData[i].vertices.x / 40, _vertexData[i].vertices.y / 40); }
    Color4B colour(int i) const { return _vertexData[i].colors; }
};

class ProgressTimerTest : public testing::SceneFrame {
protected:
    // A 40 x 40 sprite of one colour.
    Sprite* sprite(uint8_t r = 255, uint8_t g = 255, uint8_t b = 255) {
        // Four bytes for each pixel, in the order red, green, blue, alpha. Alpha is 255
        // throughout, so the sprite hides whatever lies behind it.
        std::vector<uint8_t> pixels(40 * 40 * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = r;
            pixels[i + 1] = g;
            pixels[i + 2] = b;
            pixels[i + 3] = 255;
        }
        auto* texture = new Texture2D();
        texture->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2D::PixelFormat::RGBA8888, 40, 40,
                              Size(40, 40));
        texture->autorelease();
        return Sprite::createWithTexture(texture);
    }

    // Compares within a small tolerance, because the points come out of float arithmetic; the text
    // names the vertex when a check fails.
    static void expectNear(const Vec2& actual, const Vec2& expected, const char* what) {
        EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
    }
};

TEST_F(ProgressTimerTest, StartsRadialAroundTheCentreWithNothingBuilt) {
    TimerProbe* timer = TimerProbe::make(sprite());
    EXPECT_EQ(timer->getType(), ProgressTimer::Type::RADIAL);
    EXPECT_EQ(timer->getMidpoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(timer->getBarChangeRate(), Vec2(1, 1));
    EXPECT_EQ(timer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(timer->getContentSize().equals(Size(40, 40)));
    EXPECT_EQ(timer->getPercentage(), 0);
    // Creating a timer builds no vertices; the later tests get them by changing the percentage.
    EXPECT_FALSE(timer->built());
}

TEST_F(ProgressTimerTest, ClampsPercentageAndMidpoint) {
    TimerProbe* timer = TimerProbe::make(sprite());
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100);
    timer->setPercentage(-3);
    EXPECT_EQ(timer->getPercentage(), 0);
    // Each component is clamped to 0..1 by itself, so (2, -1) becomes (1, 0).
    timer->setMidpoint(Vec2(2, -1));
    EXPECT_EQ(timer->getMidpoint(), Vec2(1, 0));
}

TEST_F(ProgressTimerTest, RadialFansGrowCornerByCorner) {
    // The sweep starts at the top middle, and the fan holds the midpoint, that start, each corner
    // passed and the point where the sweep ends on the edge. At 25 % it turns 90 degrees, passes
    // one corner and gives 2 + 1 + 1 = 4 vertices; at 100 % it passes four corners and ends where
    // it began, giving 2 + 4 + 1 = 7.
    const struct {
        float percentage;
        bool reverse;
        int count;
        std::vector<Vec2> fan;  // after the midpoint and the top middle
    } cases[] = {
        {25, false, 4, {Vec2(1, 1), Vec2(1, 0.5f)}},  // top-right corner, then the right edge
        {25, true, 4, {Vec2(0, 1), Vec2(0, 0.5f)}},   // counter-clockwise: top-left
        {50, false, 5, {Vec2(1, 1), Vec2(1, 0), Vec2(0.5f, 0)}},
        {100, false, 7, {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1), Vec2(0.5f, 1)}},
    };
    for (const auto& c : cases) {
        TimerProbe* timer = TimerProbe::make(sprite());
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(c.percentage);
        ASSERT_EQ(timer->count(), c.count) << c.percentage;
        expectNear(timer->at(0), Vec2(0.5f, 0.5f), "midpoint");
        expectNear(timer->at(1), Vec2(0.5f, 1), "top middle");
        // Entries 0 and 1 were checked above, so fan entry i is vertex i + 2.
        for (size_t i = 0; i < c.fan.size(); ++i) expectNear(timer->at(int(i) + 2), c.fan[i], "fan");
    }
    // Back to 0 %: an empty fan of the midpoint and the top middle twice.
    TimerProbe* timer = TimerProbe::make(sprite());
    // A new timer is at 0 already, so it must leave 0 before setting 0 can build the empty fan.
    timer->setPercentage(50);
    timer->setPercentage(0);
    ASSERT_EQ(timer->count(), 3);
    expectNear(timer->at(2), Vec2(0.5f, 1), "empty fan");
}

TEST_F(ProgressTimerTest, BarsSpanFromTheMidpointByTheChangeRate) {
    // On each axis the span is 1 - rate + rate * percentage / 100 long. It lies around the
    // midpoint but is moved to stay inside the sprite: midpoint x 0 at 50 % gives 0..0.5, not
    // -0.25..0.25. A rate of 0 keeps the full length on that axis, as the third case does on x
    // while y covers 20 %.
    const struct {
        Vec2 midpoint;
        Vec2 rate;
        float percentage;
        bool reverse;
        Vec2 min;
        Vec2 max;
        int first;  // where the inner quad starts in the vertex data
    } cases[] = {
        {Vec2(0, 0.5f), Vec2(1, 0), 50, false, Vec2(0, 0), Vec2(0.5f, 1), 0},
        {Vec2(0.5f, 0.5f), Vec2(1, 1), 50, false, Vec2(0.25f, 0.25f), Vec2(0.75f, 0.75f), 0},
        {Vec2(1, 0), Vec2(0, 1), 20, false, Vec2(0, 0), Vec2(1, 0.2f), 0},
        {Vec2(0.5f, 0.5f), Vec2(1, 0), 0, true, Vec2(0.5f, 0), Vec2(0.5f, 1), 2},
        {Vec2(0.5f, 0.5f), Vec2(1, 0), 100, true, Vec2(0, 0), Vec2(1, 1), 2},
    };
    for (const auto& c : cases) {
        TimerProbe* timer = TimerProbe::make(sprite());
        timer->setType(ProgressTimer::Type::BAR);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        // Type and direction come before the percentage, because changing either one drops the
        // built shape.
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(c.percentage == 0 ? 1 : 0);  // a change, so that the next one builds
        timer->setPercentage(c.percentage);
        // A reversed bar needs two quads, one on each side of the span. Vertices 0 and 7 are outer
        // corners of the sprite, and 2 to 5 are the corners of the span, in the same order as a
        // plain bar's four.
        ASSERT_EQ(timer->count(), c.reverse ? 8 : 4);
        expectNear(timer->at(c.first), Vec2(c.min.x, c.max.y), "top left");
        expectNear(timer->at(c.first + 1), c.min, "bottom left");
        expectNear(timer->at(c.first + 2), c.max, "top right");
        expectNear(timer->at(c.first + 3), Vec2(c.max.x, c.min.y), "bottom right");
        if (c.reverse) {
            expectNear(timer->at(0), Vec2(0, 1), "outer");
            expectNear(timer->at(7), Vec2(1, 0), "outer");
        }
    }
}

TEST_F(ProgressTimerTest, ANewTypeOrDirectionDropsTheShapeUntilTheNextChange) {
    TimerProbe* timer = TimerProbe::make(sprite());
    timer->setPercentage(25);
    ASSERT_TRUE(timer->built());
    timer->setType(ProgressTimer::Type::BAR);
    EXPECT_FALSE(timer->built());
    // Each step uses a percentage not set before, since it is a change of value that builds the
    // shape again.
    timer->setPercentage(30);
    EXPECT_EQ(timer->count(), 4);
    timer->setReverseProgress(true);
    EXPECT_FALSE(timer->built());
    timer->setPercentage(40);
    EXPECT_EQ(timer->count(), 8);
}

TEST_F(ProgressTimerTest, ColourAndOpacityAreTheSpritesAndReachTheVertices) {
    Sprite* s = sprite();
    TimerProbe* timer = TimerProbe::make(s);
    // The vertices are built before the colour changes, so the test shows that existing vertices
    // are updated and not only new ones.
    timer->setPercentage(40);
    timer->setColor(Color3B(10, 200, 30));
    timer->setOpacity(128);
    EXPECT_EQ(s->getColor(), Color3B(10, 200, 30));
    EXPECT_EQ(timer->getColor(), Color3B(10, 200, 30));
    EXPECT_EQ(timer->getOpacity(), 128);
    // The expected values are read from the sprite's quad, so the check holds however the sprite
    // combines colour and opacity.
    const Color4B expected = s->getQuad().tl.colors;
    for (int i = 0; i < timer->count(); ++i) {
        EXPECT_EQ(timer->colour(i).g, expected.g);
        EXPECT_EQ(timer->colour(i).a, expected.a);
    }
}

// --- pixels ------------------------------------------------------------------------------------

class ProgressTimerFrame : public ProgressTimerTest {
protected:
    void SetUp() override {
        ProgressTimerTest::SetUp();
        // An opaque black background makes hidden parts read as black, and the 2D projection lets
        // node positions be used as pixel positions.
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
        Director::getInstance()->setProjection(Director::Projection::_2D);
    }

    // The timer centred in the 64 x 48 view: the sprite covers x 12..52, y 4..44.
    ProgressTimer* show(ProgressTimer::Type type, float percentage, bool reverse, const Vec2& midpoint,
                        const Vec2& rate) {
        ProgressTimer* timer = ProgressTimer::create(sprite(255, 0, 0));
        timer->setType(type);
        timer->setReverseDirection(reverse);
        timer->setMidpoint(midpoint);
        timer->setBarChangeRate(rate);
        // The percentage is set last, so that the shape is built with the type, direction,
        // midpoint and rate given above.
        timer->setPercentage(percentage);
        timer->setPosition(32, 24);
        Scene* scene = Scene::create();
        scene->addChild(timer);
        runOneFrame(scene);
        return timer;
    }

    // Red where the timer shows the sprite, black elsewhere, at the centre of each
    // quarter (top-left, top-right, bottom-left, bottom-right).
    std::array<bool, 4> quarters() const {
        // The sprite's centre is (32, 24) and each quarter is 20 wide, so the quarter centres lie
        // 10 away on both axes. The y axis points up, so the top ones are at 34.
        const int points[4][2] = {{22, 34}, {42, 34}, {22, 14}, {42, 14}};
        std::array<bool, 4> shown{};
        for (int i = 0; i < 4; ++i) {
            const auto px = pixel(points[i][0], points[i][1]);
            // A sample must be clearly red or clearly black; a blended value, as on an edge of the
            // shape, fails here and is not counted as either.
            EXPECT_TRUE((px[0] > 240 && px[1] < 15) || (px[0] < 15 && px[1] < 15)) << "quarter " << i;
            shown[i] = px[0] > 240;
        }
        return shown;
    }
};

TEST_F(ProgressTimerFrame, EachTypeAndDirectionUncoversItsPart) {
    using T = ProgressTimer::Type;
    const Vec2 centre(0.5f, 0.5f);
    // A radial 75 % sweeps 270 degrees clockwise from the top, which leaves only the top left
    // quarter dark. In the last case the span is the right half, and being reversed the bar shows
    // the left half instead.
    const struct {
        T type;
        float percentage;
        bool reverse;
        Vec2 midpoint;
        Vec2 rate;
        std::array<bool, 4> shown;  // top-left, top-right, bottom-left, bottom-right
    } cases[] = {
        {T::RADIAL, 25, false, centre, Vec2(1, 1), {false, true, false, false}},
        {T::RADIAL, 25, true, centre, Vec2(1, 1), {true, false, false, false}},
        {T::RADIAL, 75, false, centre, Vec2(1, 1), {false, true, true, true}},
        {T::RADIAL, 100, false, centre, Vec2(1, 1), {true, true, true, true}},
        {T::BAR, 50, false, Vec2(0, 0.5f), Vec2(1, 0), {true, false, true, false}},
        {T::BAR, 50, false, Vec2(0.5f, 0), Vec2(0, 1), {false, false, true, true}},
        {T::BAR, 50, true, Vec2(1, 0.5f), Vec2(1, 0), {true, false, true, false}},
    };
    for (const auto& c : cases) {
        show(c.type, c.percentage, c.reverse, c.midpoint, c.rate);
        EXPECT_EQ(quarters(), c.shown) << int(c.type) << " " << c.percentage << (c.reverse ? " reversed" : "");
    }
}

TEST_F(ProgressTimerFrame, AReversedBarShowsTheSidesOutsideItsSpan) {
    // The span is the middle half, 0.25..0.75 of the width, which is x 22..42 on screen. The
    // samples lie left of it, inside it and right of it.
    show(ProgressTimer::Type::BAR, 50, true, Vec2(0.5f, 0.5f), Vec2(1, 0));
    EXPECT_GT(pixel(16, 24)[0], 240);  // x 12..22 shown
    EXPECT_LT(pixel(32, 24)[0], 15);   // the middle half hidden
    EXPECT_GT(pixel(48, 24)[0], 240);  // x 42..52 shown
}

TEST_F(ProgressTimerFrame, ReversingProgressRebuildsTheSweepTheOtherWay) {
    ProgressTimer* timer = show(ProgressTimer::Type::RADIAL, 25, false, Vec2(0.5f, 0.5f), Vec2(1, 1));
    timer->setReverseProgress(true);
    // 30 % is 108 degrees, now counter-clockwise. That covers the top left quarter but stops short
    // of the bottom left sample, which lies at 135 degrees.
    timer->setPercentage(30);
    Director::getInstance()->mainLoop();
    // The outer parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(quarters(), (std::array<bool, 4>{true, false, false, false}));
}

TEST_F(ProgressTimerFrame, TheTimerTintsWithTheSpritesColour) {
    ProgressTimer* timer = show(ProgressTimer::Type::RADIAL, 100, false, Vec2(0.5f, 0.5f), Vec2(1, 1));
    // At 100 % the centre shows the red sprite, so a dark pixel there afterwards comes from the
    // black tint.
    timer->setColor(Color3B(0, 0, 0));
    Director::getInstance()->mainLoop();
    EXPECT_LT(pixel(32, 24)[0], 15);
}

} // namespace
} // namespace tessera
