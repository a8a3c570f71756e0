/*
 * Pins down the values, conversions, comparisons and memory layout of the colour, blend and vertex
 * types. Byte and float colours do not convert back and forth without loss, so several tests fix
 * the exact truncation and which operand's rule decides a comparison. The layout checks matter to
 * code that hands these structs to the graphics API as raw bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "tessera/core/TSTypes.h"

using tessera::BlendFunc;
using tessera::Color3B;
using tessera::Color4B;
using tessera::Color4F;

namespace {
// Copies the bits with memcpy, since reading a float through an integer pointer would break the
// aliasing rules.
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}
} // namespace

TEST(Types, NamedColoursAgreeAcrossKinds) {
    struct Row {
        Color3B c3;
        Color4B c4;
        Color4F f;
        Color3B expected;
    } rows[] = {
        {Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, {255, 255, 255}},
        {Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, {255, 255, 0}},
        {Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, {0, 255, 0}},
        {Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, {0, 0, 255}},
        {Color3B::RED, Color4B::RED, Color4F::RED, {255, 0, 0}},
        {Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, {255, 0, 255}},
        {Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, {0, 0, 0}},
        {Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, {255, 127, 0}},
        {Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, {166, 166, 166}},
    };
    // The float colours are checked only for alpha here, because they need not match the bytes
    // exactly: ORANGE has green 0.5, which is 127.5 on the byte scale, while its byte form holds
    // 127.
    for (const auto& r : rows) {
        EXPECT_EQ(r.c3, r.expected);
        EXPECT_EQ(Color4B(r.c3), r.c4);
        EXPECT_EQ(r.c4.a, 255);
        EXPECT_EQ(Color3B(r.c4), r.c3);
        EXPECT_EQ(r.f.a, 1.0f);
    }
    EXPECT_EQ(Color4F::ORANGE.g, 0.5f);
    // This is the bit pattern of 0.65f, so GRAY is held to that exact float and not to 166 / 255,
    // which is about 0.651.
    EXPECT_EQ(bitsOf(Color4F::GRAY.r), 0x3F266666u);
}

TEST(Types, Color4BFromColor4FTruncatesAndKeepsLowByte) {
    EXPECT_EQ(Color4B(Color4F(1, 0.5f, 0, 1)), Color4B(255, 127, 0, 255));
    // 0.65 × 255 = 165.75: truncated, not rounded.
    EXPECT_EQ(Color4B(Color4F::GRAY).r, 165);
    // Out of range: the low 8 bits of the truncated integer (382 → 126, -255 → 1).
    Color4B wrapped(Color4F(1.5f, -1.0f, 2.0f, 0.999f));
    // Worked values: 1.5 × 255 gives 382, and 382 - 256 = 126. 2.0 gives 510, and 510 - 256 = 254.
    // 0.999 gives 254.745, which is in range and truncates to 254.
    EXPECT_EQ(wrapped.r, 126);
    EXPECT_EQ(wrapped.g, 1);
    EXPECT_EQ(wrapped.b, 254);
    EXPECT_EQ(wrapped.a, 254);
    // NaN and huge values do not invoke an undefined conversion.
    Color4B odd(Color4F(NAN, 1e30f, -1e30f, 0));
    EXPECT_EQ(odd.r, 0);
    EXPECT_EQ(odd.a, 0);
}

// The left operand picks the rule, so swapping the operands can change the answer. Color4F::GRAY
// scales to 165 and so equals bytes of 165, not the 166 that Color4B::GRAY holds.
TEST(Types, CrossKindComparisons) {
    // Color4B against Color4F: the float × 255 truncated, compared as integers.
    EXPECT_TRUE(Color4B(255, 127, 0, 255) == Color4F(1, 0.5f, 0, 1));
    EXPECT_TRUE(Color4B(165, 165, 165, 255) == Color4F::GRAY);
    EXPECT_FALSE(Color4B(166, 166, 166, 255) == Color4F::GRAY);
    EXPECT_TRUE(Color4B(166, 166, 166, 255) != Color4F::GRAY);
    // A product above 255 never matches, even when its low byte would.
    EXPECT_FALSE(Color4B(126, 0, 0, 0) == Color4F(1.5f, 0, 0, 0));

    // Color4F against Color4B: each float equals byte / 255 exactly.
    EXPECT_TRUE(Color4F(Color3B::GRAY) == Color4B::GRAY);
    EXPECT_FALSE(Color4F::GRAY == Color4B::GRAY);
    EXPECT_TRUE(Color4F::GRAY != Color4B::GRAY);

    // 166 / 255 is not 0.65.
    EXPECT_NE(Color4F(Color3B::GRAY), Color4F::GRAY);
    EXPECT_EQ(Color4F(Color3B::WHITE), Color4F::WHITE);
    EXPECT_NE(Color4B(1, 2, 3, 4), Color4B(1, 2, 3, 5));
    EXPECT_NE(Color3B(1, 2, 3), Color3B(1, 2, 4));
}

// A default Color4B or Color4F has alpha 0, so it is transparent and differs from the named BLACK.
TEST(Types, DefaultsAndAlpha) {
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
    EXPECT_EQ(Color4B(Color3B::RED, 10), Color4B(255, 0, 0, 10));
}

TEST(Types, BlendFuncConstants) {
    struct Row {
        BlendFunc f;
        uint32_t src, dst;
    } rows[] = {
        {BlendFunc::DISABLE, 1, 0},                    // GL_ONE, GL_ZERO
        {BlendFunc::ALPHA_PREMULTIPLIED, 1, 0x0303},   // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
        {BlendFunc::ALPHA_NON_PREMULTIPLIED, 0x0302, 0x0303},
        {BlendFunc::ADDITIVE, 0x0302, 1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.f.src, r.src);
        EXPECT_EQ(r.f.dst, r.dst);
    }
    // Two 32-bit factors with no padding or extra members.
    EXPECT_EQ(sizeof(BlendFunc), 8u);
}

// A V3F vertex is 12 bytes of position, 4 of colour and 8 of texture coordinates, 24 in all. In
// the quad, bl therefore starts the second vertex at 24 and br the fourth at 3 × 24 = 72.
TEST(Types, VertexLayouts) {
    EXPECT_EQ(sizeof(Color3B), 3u);
    EXPECT_EQ(sizeof(Color4B), 4u);
    EXPECT_EQ(sizeof(Color4F), 16u);
    EXPECT_EQ(offsetof(tessera::V3F_C4B_T2F, colors), 12u);
    EXPECT_EQ(offsetof(tessera::V3F_C4B_T2F, texCoords), 16u);
    EXPECT_EQ(offsetof(tessera::V2F_C4B_T2F, colors), 8u);
    EXPECT_EQ(offsetof(tessera::V2F_C4B_T2F, texCoords), 12u);
    EXPECT_EQ(offsetof(tessera::V3F_C4B_T2F_Quad, bl), 24u);
    EXPECT_EQ(offsetof(tessera::V3F_C4B_T2F_Quad, br), 72u);

    // Declared without an initializer on purpose for the loop below: the members' own constructors
    // must zero every byte.
    tessera::V3F_C4B_T2F_Quad quad;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&quad);
    for (size_t i = 0; i < sizeof(quad); ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    EXPECT_TRUE(tessera::STD_STRING_EMPTY.empty());
}
