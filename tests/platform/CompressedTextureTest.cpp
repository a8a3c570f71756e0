#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageTestSupport.h"
#include "tessera/platform/TSATITC.h"
#include "tessera/platform/TSETC1.h"
#include "tessera/platform/TSPVRTC.h"
#include "tessera/platform/TSS3TC.h"

using namespace tessera;
using imagetest::Bytes;

namespace {

// An 8-byte colour half: two 16-bit colours, then 2-bit indices (pixel 0 lowest).
Bytes colourHalf(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes b(8);
    std::memcpy(&b[0], &c0, 2);
    std::memcpy(&b[2], &c1, 2);
    std::memcpy(&b[4], &indices, 4);
    return b;
}

// Every pixel of the 4x4 block takes index `index`.
uint32_t allIndices(uint32_t index) {
    uint32_t v = 0;
    for (int i = 0; i < 16; ++i) {
        v |= index << (2 * i);
    }
    return v;
}

Bytes pixelAt(const Bytes& decoded, int width, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return Bytes(decoded.begin() + at, decoded.begin() + at + 4);
}

Bytes decodeS3TC(const Bytes& block, S3TCDecodeFlag flag, int width = 4, int height = 4) {
    Bytes out(static_cast<size_t>(width) * height * 4, 0xAB);
    s3tcDecode(block.data(), out.data(), width, height, flag);
    return out;
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// ---------------------------------------------------------------------------- S3TC

TEST(S3TC, ColourExpansion) {
    // Red and blue are shifted (31 -> 248); green copies its top bits down (63 -> 255).
    EXPECT_EQ(pixelAt(decodeS3TC(colourHalf(0xF800, 0, 0), S3TCDecodeFlag::DXT1), 4, 0, 0), (Bytes{248, 0, 0, 255}));
    EXPECT_EQ(pixelAt(decodeS3TC(colourHalf(0x07E0, 0, 0), S3TCDecodeFlag::DXT1), 4, 0, 0), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(decodeS3TC(colourHalf(0x001F, 0, 0), S3TCDecodeFlag::DXT1), 4, 0, 0), (Bytes{0, 0, 248, 255}));
}

TEST(S3TC, FourColourPaletteUsesTheThirdsApproximation) {
    // c0 = red 248 > c1 = black: entries 2 and 3 are (2c0 + c1) * 21 >> 6 and (c0 + 2c1) * 21 >> 6.
    const Bytes out = decodeS3TC(colourHalf(0xF800, 0x0000, allIndices(2)), S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixelAt(out, 4, 3, 3), (Bytes{(2 * 248 * 21) >> 6, 0, 0, 255}));
    const Bytes out3 = decodeS3TC(colourHalf(0xF800, 0x0000, allIndices(3)), S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixelAt(out3, 4, 0, 0), (Bytes{(248 * 21) >> 6, 0, 0, 255}));
}

TEST(S3TC, Dxt1EqualColoursUseThreeColourMode) {
    const Bytes out = decodeS3TC(colourHalf(0x1234, 0x1234, allIndices(3)), S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixelAt(out, 4, 2, 1), (Bytes{0, 0, 0, 0}));
    // Entry 2 is the plain average, opaque.
    const Bytes avg = decodeS3TC(colourHalf(0x0000, 0xF800, allIndices(2)), S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixelAt(avg, 4, 0, 0), (Bytes{124, 0, 0, 255}));
}

TEST(S3TC, Dxt3AlphaNibbles) {
    uint64_t alpha = 0xF | (0x1ULL << 4);  // pixel 0: 0xF, pixel 1: 0x1, the rest 0
    Bytes alphaHalf(8);
    std::memcpy(alphaHalf.data(), &alpha, 8);
    const Bytes out = decodeS3TC(cat(alphaHalf, colourHalf(0xFFFF, 0xFFFF, 0)), S3TCDecodeFlag::DXT3);
    EXPECT_EQ(pixelAt(out, 4, 0, 0)[3], 255);
    EXPECT_EQ(pixelAt(out, 4, 1, 0)[3], 17);
    EXPECT_EQ(pixelAt(out, 4, 2, 0)[3], 0);
    // In DXT3 the colours never take the three-colour mode, whatever their order.
    EXPECT_EQ(pixelAt(out, 4, 0, 0)[0], 248);
}

namespace {

// A DXT5 alpha half: two endpoints and one 3-bit index for every pixel.
Bytes dxt5Alpha(uint8_t a0, uint8_t a1, const int (&indices)[16]) {
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= static_cast<uint64_t>(indices[i]) << (3 * i);
    }
    Bytes b(8);
    b[0] = a0;
    b[1] = a1;
    for (int i = 0; i < 6; ++i) {
        b[2 + i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    return b;
}

} // namespace

TEST(S3TC, Dxt5AlphaTables) {
    const int indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes colour = colourHalf(0xFFFF, 0x0000, 0);
    const Bytes eight = decodeS3TC(cat(dxt5Alpha(255, 0, indices), colour), S3TCDecodeFlag::DXT5);
    const int expectedEight[8] = {255, 0, 218, 182, 145, 109, 72, 36};  // (k * 255) / 7 steps, truncated
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixelAt(eight, 4, i % 4, i / 4)[3], expectedEight[i]) << i;
    }
    const Bytes six = decodeS3TC(cat(dxt5Alpha(0, 255, indices), colour), S3TCDecodeFlag::DXT5);
    const int expectedSix[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixelAt(six, 4, i % 4, i / 4)[3], expectedSix[i]) << i;
    }
}

TEST(S3TC, OnlyWholeBlocksAreWritten) {
    // 6x6: one whole block; the two-pixel edges keep what the caller put there.
    const Bytes block = colourHalf(0xFFFF, 0xFFFF, 0);
    const Bytes six = decodeS3TC(cat(cat(block, block), cat(block, block)), S3TCDecodeFlag::DXT1, 6, 6);
    EXPECT_EQ(pixelAt(six, 6, 3, 3), (Bytes{248, 255, 248, 255}));
    EXPECT_EQ(pixelAt(six, 6, 4, 0), (Bytes{0xAB, 0xAB, 0xAB, 0xAB}));
    EXPECT_EQ(pixelAt(six, 6, 0, 4), (Bytes{0xAB, 0xAB, 0xAB, 0xAB}));
    const Bytes tiny = decodeS3TC(block, S3TCDecodeFlag::DXT1, 2, 2);
    EXPECT_EQ(tiny, Bytes(16, 0xAB));
    const Bytes unknown = decodeS3TC(block, static_cast<S3TCDecodeFlag>(2));
    EXPECT_EQ(unknown, Bytes(64, 0xAB));
}

TEST(S3TC, BlocksAreLaidOutRowByRow) {
    // 8x4: two blocks side by side, red then blue.
    const Bytes out = decodeS3TC(cat(colourHalf(0xF800, 0xF800, 0), colourHalf(0x001F, 0x001F, 0)),
                                 S3TCDecodeFlag::DXT1, 8, 4);
    EXPECT_EQ(pixelAt(out, 8, 3, 3), (Bytes{248, 0, 0, 255}));
    EXPECT_EQ(pixelAt(out, 8, 4, 0), (Bytes{0, 0, 248, 255}));
}

// ---------------------------------------------------------------------------- ATITC

namespace {

Bytes decodeATC(const Bytes& block, ATITCDecodeFlag flag) {
    Bytes out(64, 0xAB);
    atitcDecode(block.data(), out.data(), 4, 4, flag);
    return out;
}

} // namespace

TEST(ATITC, ColourFieldsFillThePixelFromItsLowestByte) {
    // Method 0, index 0 is colour 0 (5:5:5), index 3 colour 1 (5:6:5).
    const uint16_t c0 = 0x001F;          // bits 0-4
    const uint16_t c1 = (0x3F << 5);     // bits 5-10
    const Bytes first = decodeATC(colourHalf(c0, c1, allIndices(0)), ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(first, 4, 0, 0), (Bytes{248, 4, 0, 255}));  // bit 4 also feeds byte 1's six bits
    const Bytes last = decodeATC(colourHalf(c0, c1, allIndices(3)), ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(last, 4, 1, 1), (Bytes{0, 255, 0, 255}));
    const Bytes top = decodeATC(colourHalf(0x7C00, 0xF800, allIndices(0)), ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(top, 4, 0, 0), (Bytes{0, 0, 248, 255}));
}

TEST(ATITC, MethodOneEntries) {
    const uint16_t c0 = 0x8000 | (20 << 10) | 0x1F;  // method 1
    const uint16_t c1 = (31 << 11) | 31;
    const Bytes zero = decodeATC(colourHalf(c0, c1, allIndices(0)), ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(zero, 4, 2, 2), (Bytes{0, 0, 0, 0}));
    // Entry 1 is c0 - c1 / 4 per channel, held at 0: 248 - 62 and 160 - 62 (green 0 stays 0).
    const Bytes low = decodeATC(colourHalf(c0, c1, allIndices(1)), ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(low, 4, 0, 0), (Bytes{186, 4, 98, 255}));
    const Bytes c0Entry = decodeATC(colourHalf(c0, c1, allIndices(2)), ATITCDecodeFlag::ATC_RGB);
    EXPECT_EQ(pixelAt(c0Entry, 4, 0, 0), (Bytes{248, 4, 160, 255}));
}

TEST(ATITC, AlphaKindsAddAlphaPerPixel) {
    uint64_t alpha = 0x1;
    Bytes alphaHalf(8);
    std::memcpy(alphaHalf.data(), &alpha, 8);
    const Bytes out = decodeATC(cat(alphaHalf, colourHalf(0x7FFF, 0xFFFF, 0)), ATITCDecodeFlag::ATC_EXPLICIT_ALPHA);
    EXPECT_EQ(pixelAt(out, 4, 0, 0)[3], 17);
    EXPECT_EQ(pixelAt(out, 4, 1, 0)[3], 0);
    const int indices[16] = {1};
    const Bytes interpolated =
        decodeATC(cat(dxt5Alpha(200, 100, indices), colourHalf(0x7FFF, 0xFFFF, 0)), ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
    EXPECT_EQ(pixelAt(interpolated, 4, 0, 0)[3], 100);
    EXPECT_EQ(pixelAt(interpolated, 4, 1, 0)[3], 200);
}

// ---------------------------------------------------------------------------- ETC1

TEST(ETC1, PkmHeaderRules) {
    auto header = [](const char* magic, int type, int ew, int eh, int w, int h) {
        Bytes b(16);
        std::memcpy(b.data(), magic, 6);
        const int fields[5] = {type, ew, eh, w, h};
        for (int i = 0; i < 5; ++i) {
            b[6 + i * 2] = static_cast<unsigned char>(fields[i] >> 8);
            b[7 + i * 2] = static_cast<unsigned char>(fields[i]);
        }
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool valid;
    } cases[] = {
        {"6x6 in 8x8", header("PKM 10", 0, 8, 8, 6, 6), true},
        {"exact", header("PKM 10", 0, 4, 4, 4, 4), true},
        {"type 1", header("PKM 10", 1, 8, 8, 8, 8), false},
        {"version 2.0", header("PKM 20", 0, 8, 8, 8, 8), false},
        {"encoded narrower", header("PKM 10", 0, 4, 8, 6, 6), false},
        {"padding of 4", header("PKM 10", 0, 12, 8, 8, 8), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidPkmHeader(c.bytes.data()), c.valid) << c.name;
    }
    const Bytes h = header("PKM 10", 0, 300, 8, 299, 7);
    EXPECT_EQ(pkmWidth(h.data()), 299u);
    EXPECT_EQ(pkmHeight(h.data()), 7u);
}

namespace {

// Individual mode, no flip: left half base (r1, g1, b1), right half (r2, g2, b2), 4-bit
// each; both tables 0 (modifiers 2 and 8); every pixel index `index`.
Bytes individualBlock(int r1, int r2, int g1, int g2, int b1, int b2, int index) {
    Bytes b(8, 0);
    b[0] = static_cast<unsigned char>((r1 << 4) | r2);
    b[1] = static_cast<unsigned char>((g1 << 4) | g2);
    b[2] = static_cast<unsigned char>((b1 << 4) | b2);
    b[3] = 0;
    const uint32_t msb = (index & 2) ? 0xFFFF : 0, lsb = (index & 1) ? 0xFFFF : 0;
    b[4] = static_cast<unsigned char>(msb >> 8);
    b[5] = static_cast<unsigned char>(msb);
    b[6] = static_cast<unsigned char>(lsb >> 8);
    b[7] = static_cast<unsigned char>(lsb);
    return b;
}

} // namespace

TEST(ETC1, IndividualModeSubblocksAndModifiers) {
    Bytes out(4 * 4 * 3, 0);
    ASSERT_EQ(etc1Decode(individualBlock(15, 0, 0, 8, 0, 0, 0).data(), out.data(), 4, 4, 3, 12), 0);
    // Index 0 adds the small modifier (+2), clamped: left 255,2,2; right 2,138,2.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{255, 2, 2}));
    EXPECT_EQ(Bytes(out.begin() + 9, out.begin() + 12), (Bytes{2, 138, 2}));
    ASSERT_EQ(etc1Decode(individualBlock(15, 0, 0, 8, 0, 0, 3).data(), out.data(), 4, 4, 3, 12), 0);
    // Index 3 subtracts the large modifier (-8), clamped at 0.
    EXPECT_EQ(Bytes(out.begin() + 45, out.begin() + 48), (Bytes{0, 128, 0}));
}

TEST(ETC1, Rgb565Output) {
    Bytes out(4 * 4 * 2, 0);
    ASSERT_EQ(etc1Decode(individualBlock(15, 15, 15, 15, 15, 15, 1).data(), out.data(), 4, 4, 2, 8), 0);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFF);
}

TEST(ETC1, OddSizesWriteExactlyTheImage) {
    // 6x6 (encoded 8x8) into a destination with a wider stride and a guard row.
    const Bytes block = individualBlock(8, 8, 8, 8, 8, 8, 0);
    Bytes encoded;
    for (int i = 0; i < 4; ++i) {
        encoded = cat(encoded, block);
    }
    const int stride = 6 * 3 + 5;
    Bytes out(static_cast<size_t>(stride) * 7, 0xEE);
    ASSERT_EQ(etc1Decode(encoded.data(), out.data(), 6, 6, 3, stride), 0);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < stride; ++x) {
            const bool inside = y < 6 && x < 18;
            EXPECT_EQ(out[static_cast<size_t>(y) * stride + x] != 0xEE, inside) << x << "," << y;
        }
    }
}

TEST(ETC1, BadPixelSizeWritesNothing) {
    const Bytes block = individualBlock(8, 8, 8, 8, 8, 8, 0);
    Bytes out(64, 0xEE);
    EXPECT_EQ(etc1Decode(block.data(), out.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(out, Bytes(64, 0xEE));
    EXPECT_EQ(etc1Decode(block.data(), out.data(), 4, 0, 3, 12), 0);
    EXPECT_EQ(out, Bytes(64, 0xEE));
}

// ---------------------------------------------------------------------------- PVRTC

namespace {

// One block repeated over the whole level: the blend of neighbours is then the
// block's own colours, so each pixel shows its modulation directly.
Bytes uniformPvrtc(uint32_t modulation, uint32_t colour, int width, int height, PVRTCDecodeMode mode) {
    Bytes data;
    const size_t blocks = pvrtcBlockCount(width, height, mode);
    for (size_t i = 0; i < blocks; ++i) {
        Bytes b(8);
        std::memcpy(&b[0], &modulation, 4);
        std::memcpy(&b[4], &colour, 4);
        data = cat(data, b);
    }
    Bytes out(static_cast<size_t>(width) * height * 4, 0);
    pvrtcDecode(data.data(), width, height, out.data(), mode);
    return out;
}

// Low colour opaque black with the mode flag; high colour opaque white.
constexpr uint32_t kBlackToWhite = (0xFFFFu << 16) | 0x8000u;

} // namespace

TEST(PVRTC, FourBitWeights) {
    // Pixels 0-3 of row 0 take values 0, 1, 2, 3: weights 0, 3, 5, 8 eighths.
    const uint32_t modulation = 0 | (1 << 2) | (2 << 4) | (3 << 6);
    const Bytes out = uniformPvrtc(modulation, kBlackToWhite, 8, 8, PVRTCDecodeMode::PVRTC4BPP);
    const int expected[4] = {0, 96, 159, 255};  // 255 * w / 8, rounded
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(pixelAt(out, 8, x, 0)[0], expected[x], 1) << x;
        EXPECT_EQ(pixelAt(out, 8, x, 0)[3], 255);
    }
}

TEST(PVRTC, PunchThroughWithTheModeFlag) {
    const uint32_t modulation = 0 | (1 << 2) | (2 << 4) | (3 << 6);
    const Bytes out = uniformPvrtc(modulation, kBlackToWhite | 1, 8, 8, PVRTCDecodeMode::PVRTC4BPP);
    EXPECT_NEAR(pixelAt(out, 8, 1, 0)[0], 128, 1);  // value 1 is half way
    EXPECT_EQ(pixelAt(out, 8, 2, 0)[3], 0);          // value 2 punches through
    EXPECT_NEAR(pixelAt(out, 8, 2, 0)[0], 128, 1);
    EXPECT_EQ(pixelAt(out, 8, 3, 0), (Bytes{255, 255, 255, 255}));
}

TEST(PVRTC, TwoBitInterpolatedPixelsAverageTheirNeighbours) {
    // Mode flag set: only x + y even pixels store a 2-bit value. Store 3 (weight 8) at
    // every stored pixel of row 0 and 0 elsewhere; pixel (1, 0) then averages its
    // neighbours left, right (8 each), above (wrapping to row 3) and below (0 each).
    const uint32_t modulation = 0xFF;  // the first four stored values, row 0
    const Bytes out = uniformPvrtc(modulation, kBlackToWhite | 1, 16, 8, PVRTCDecodeMode::PVRTC2BPP);
    EXPECT_EQ(pixelAt(out, 16, 0, 0)[0], 255);
    EXPECT_NEAR(pixelAt(out, 16, 1, 0)[0], 255 * 4 / 8, 1);  // (8 + 8 + 0 + 0 + 2) / 4 = 4
    EXPECT_EQ(pixelAt(out, 16, 0, 2)[0], 0);
}

TEST(PVRTC, TranslucentColours) {
    // Bit 15 clear: 3 bits of alpha (doubled to 4), 4:4:4 (or 4:4:3) colour.
    const uint32_t colour = (0x7FFFu << 16) | 0x7FFEu;  // alpha 7 -> 14 of 15
    const Bytes out = uniformPvrtc(0, colour, 8, 8, PVRTCDecodeMode::PVRTC4BPP);
    EXPECT_EQ(pixelAt(out, 8, 0, 0), (Bytes{255, 255, 255, 238}));
}

TEST(PVRTC, SmallAndUnevenLevelsStayInsideTheirBlocks) {
    // The block counts never drop below 2x2; odd sizes wrap onto the block grid.
    EXPECT_EQ(pvrtcBlockCount(1, 1, PVRTCDecodeMode::PVRTC4BPP), 4u);
    EXPECT_EQ(pvrtcBlockCount(16, 8, PVRTCDecodeMode::PVRTC2BPP), 4u);
    EXPECT_EQ(pvrtcBlockCount(12, 12, PVRTCDecodeMode::PVRTC4BPP), 9u);
    for (int size : {1, 3, 9}) {
        const Bytes out = uniformPvrtc(0, kBlackToWhite, size, size, PVRTCDecodeMode::PVRTC4BPP);
        EXPECT_EQ(pixelAt(out, size, size - 1, size - 1), (Bytes{0, 0, 0, 255})) << size;
    }
    // 3x3 blocks have no complete twiddled layout: the blocks it lacks read as zero
    // (transparent) instead of reading past the data.
    const Bytes uneven = uniformPvrtc(0, kBlackToWhite, 12, 12, PVRTCDecodeMode::PVRTC4BPP);
    EXPECT_EQ(pixelAt(uneven, 12, 2, 2), (Bytes{0, 0, 0, 255}));
}
