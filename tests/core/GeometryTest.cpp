/*
 * Checks the arithmetic, edge rules and text parsing of the geometry types. Most tests walk a
 * table of cases and print the input on failure, so a broken row can be told from its neighbours.
 * The parsers are all-or-nothing about structure: text with wrong braces or commas gives zeros,
 * while a non-number inside correct braces merely reads as 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessera/core/TSGeometry.h"

using tessera::Rect;
using tessera::Size;
using tessera::Vec2;

TEST(Geometry, SizeArithmeticAndEquals) {
    Size a(4, 6);
    EXPECT_TRUE((a + Size(1, 2)).equals(Size(5, 8)));
    EXPECT_TRUE((a - Size(1, 2)).equals(Size(3, 4)));
    EXPECT_TRUE((a * 0.5f).equals(Size(2, 3)));
    EXPECT_TRUE((a / 2).equals(Size(2, 3)));
    a.setSize(1, 1);
    // Adding 1e-8 to 1 is lost in float, where the next value above 1 is about 1.2e-7 away, so
    // both widths are 1. The 1e-6 of the next check survives the rounding and must count as
    // different.
    EXPECT_TRUE(a.equals(Size(1 + 1e-8f, 1)));
    EXPECT_FALSE(a.equals(Size(1, 1 + 1e-6f)));
    EXPECT_TRUE(Size().equals(Size::ZERO));
}

TEST(Geometry, RectBoundsAndEquals) {
    Rect r(Vec2(1, 2), Size(10, 20));
    EXPECT_EQ(r.getMinX(), 1);
    EXPECT_EQ(r.getMaxX(), 11);
    EXPECT_EQ(r.getMinY(), 2);
    EXPECT_EQ(r.getMaxY(), 22);
    // Near 20 neighbouring floats lie about 1.9e-6 apart, so 1e-7 vanishes and the height is
    // exactly 20.
    EXPECT_TRUE(r.equals(Rect(1, 2, 10, 20 + 1e-7f)));
    EXPECT_FALSE(r.equals(Rect(1, 2.0001f, 10, 20)));
    r.setRect(0, 0, 0, 0);
    EXPECT_TRUE(r.equals(Rect::ZERO));
}

TEST(Geometry, RectContainsPointIncludesEdges) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {
        {{10, 10}, true}, {{0, 0}, true},    {{5, 10}, true},
        {{10.001f, 5}, false}, {{5, -0.001f}, false}, {{-1, -1}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(Geometry, RectIntersectsCountsTouching) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Rect other;
        bool hit;
    } cases[] = {
        {{10, 0, 5, 5}, true},     // touches the right edge
        {{10.5f, 0, 5, 5}, false}, // a gap to the right
        {{-5, -5, 5, 5}, true},    // touches a corner
        {{2, 2, 1, 1}, true},      // inside
        {{-1, -1, 20, 20}, true},  // encloses
        {{0, 11, 10, 1}, false},   // above
        {{0, -2, 10, 1}, false},   // below
    };
    for (const auto& c : cases) {
        // Asked in both directions, since the answer must not depend on which rectangle is the
        // receiver.
        EXPECT_EQ(r.intersectsRect(c.other), c.hit) << c.other.origin.x << "," << c.other.origin.y;
        EXPECT_EQ(c.other.intersectsRect(r), c.hit);
    }
}

TEST(Geometry, PointAndSizeFromString) {
    struct Case {
        const char* text;
        Vec2 expected;
    } cases[] = {
        {"{3.5,-2}", {3.5f, -2}},
        {"{ 3 , 4 }", {3, 4}},       // blanks around numbers are left to atof
        {"xx{1,2}yy", {1, 2}},       // text outside the braces is ignored
        {"{1.123456789,0}", {1.1234567f, 0}}, // at most 7 decimals count
        {"{1,2,3}", {0, 0}},
        {"{1,}", {0, 0}},
        {"{,1}", {0, 0}},
        {"{}", {0, 0}},
        {"{1 2}", {0, 0}},
        {"}1,2{", {0, 0}},
        {"{{1,2}", {0, 0}},
        {"10,20", {0, 0}},
        {"", {0, 0}},
        {"{a,b}", {0, 0}},           // non-numbers read as 0
    };
    // Each text goes through both parsers against one expected pair: x doubles as the width and y
    // as the height.
    for (const auto& c : cases) {
        Vec2 p = tessera::PointFromString(c.text);
        EXPECT_EQ(p, c.expected) << c.text;
        Size s = tessera::SizeFromString(c.text);
        EXPECT_EQ(s.width, c.expected.x) << c.text;
        EXPECT_EQ(s.height, c.expected.y) << c.text;
    }
}

TEST(Geometry, RectFromString) {
    struct Case {
        const char* text;
        Rect expected;
    } cases[] = {
        {"{{0,0},{64,32}}", {0, 0, 64, 32}},
        {"{{1.5, -2},{ 3,4}}", {1.5f, -2, 3, 4}},
        {"{{0,0},{64,32}", {0, 0, 0, 0}},   // one closing brace short
        {"{{0,0}{64,32}}", {0, 0, 0, 0}},   // no comma between the parts
        {"{{0,0,1},{64,32}}", {0, 0, 0, 0}},
        {"{{0,0},{64}}", {0, 0, 0, 0}},
        {"}}}{", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Rect r = tessera::RectFromString(c.text);
        EXPECT_EQ(r.origin, c.expected.origin) << c.text;
        EXPECT_EQ(r.size.width, c.expected.size.width) << c.text;
        EXPECT_EQ(r.size.height, c.expected.size.height) << c.text;
    }
}

TEST(Geometry, ParsersSurviveLongText) {
    // Numbers longer than the conversion buffer are cut, not overrun.
    std::string longNumber(1000, '7');
    // Checking y as well shows that cutting the first number does not disturb finding the comma
    // and the second one. The bound on x is loose on purpose: any prefix of 32 or more sevens
    // passes, and so does infinity.
    Vec2 p = tessera::PointFromString("{" + longNumber + ",1}");
    EXPECT_GT(p.x, 1e30f);
    EXPECT_EQ(p.y, 1);
    // Here the decimal point comes only after 250 digits, so the integer part alone is long.
    std::string dotLate = std::string(250, '1') + ".5";
    p = tessera::PointFromString("{" + dotLate + ",1}");
    EXPECT_GT(p.x, 1e30f);
}
