// Pictures are read whole or refused at once: the one side bound every reader checks, JPEG
// files that libjpeg only warns about, TIFF grey with alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ImageTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSImageTGA.h"

using tessera::Configuration;
using tessera::Image;
using tessera::PixelFormat;
using tessera::testing::LogCapture;
using namespace imagetest;

namespace {

class ImageDecodeTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

std::string lastLine(const LogCapture& log) { return log.all().empty() ? "" : log.all().back(); }

// ---------------------------------------------------------------------------- containers by layout

void put32(Bytes& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

void putBE16(Bytes& bytes, size_t at, unsigned value) {
    bytes[at] = static_cast<unsigned char>(value >> 8);
    bytes[at + 1] = static_cast<unsigned char>(value);
}

// One level of 8-bit grey (format 0x16).
Bytes greyPvr2(uint32_t width, uint32_t height) {
    Bytes file(52 + size_t(width) * height, 0x40);
    std::fill(file.begin(), file.begin() + 52, 0);
    put32(file, 0, 52);
    put32(file, 4, height);
    put32(file, 8, width);
    put32(file, 16, 0x16);
    put32(file, 20, width * height);
    put32(file, 24, 8);
    std::memcpy(&file[44], "PVR!", 4);
    return file;
}

// One level of 8-bit luminance ("l", 8 bits).
Bytes greyPvr3(uint32_t width, uint32_t height) {
    Bytes file(52 + size_t(width) * height, 0x40);
    std::fill(file.begin(), file.begin() + 52, 0);
    std::memcpy(&file[0], "PVR\3", 4);
    put32(file, 8, 0x6C);
    put32(file, 12, 0x08);
    put32(file, 24, height);
    put32(file, 28, width);
    put32(file, 44, 1);
    return file;
}

// One level of ATC RGB blocks (8 bytes per 4x4).
Bytes atcKtx(uint32_t width, uint32_t height) {
    const uint32_t levelBytes = ((width + 3) / 4) * ((height + 3) / 4) * 8;
    Bytes file(64 + 4 + levelBytes, 0);
    std::memcpy(&file[0], "\xabKTX 11\xbb\r\n\x1a\n", 12);
    put32(file, 12, 0x04030201);
    put32(file, 28, 0x8C92);
    put32(file, 36, width);
    put32(file, 40, height);
    put32(file, 56, 1);
    put32(file, 64, levelBytes);
    return file;
}

// ETC1 blocks (8 bytes per 4x4) behind a PKM header.
Bytes etc1Pkm(unsigned width, unsigned height) {
    const unsigned paddedWidth = (width + 3) & ~3u;
    const unsigned paddedHeight = (height + 3) & ~3u;
    Bytes file(16 + size_t(paddedWidth / 4) * (paddedHeight / 4) * 8, 0);
    std::memcpy(&file[0], "PKM 10", 6);
    putBE16(file, 8, paddedWidth);
    putBE16(file, 10, paddedHeight);
    putBE16(file, 12, width);
    putBE16(file, 14, height);
    return file;
}

} // namespace

// ---------------------------------------------------------------------------- the one side bound

// Files of one colour (0x336699) from ImageMagick and gif2webp, at the longest side and one
// more. Each reader refuses before it allocates: the same bound whatever the format (the
// texture would refuse the picture anyway, after it was decoded).
TEST_F(ImageDecodeTest, EveryReaderStopsAtTheLargestTexture) {
    struct Case {
        const char* fixture;
        const char* refusal;  // the log line's start, or null for a file that loads
        int tolerance;        // of the colour, for lossy codings
    } cases[] = {
        {"side_16384x1.png", nullptr, 0},
        {"side_1x16384.png", nullptr, 0},
        {"side_16385x1.png", "PNG size 16385x1", 0},
        {"side_1x16385.png", "PNG size 1x16385", 0},
        {"side_16384x1.jpg", nullptr, 8},
        {"side_1x16384.jpg", nullptr, 8},
        {"side_16385x1.jpg", "JPEG size 16385x1", 0},
        {"side_1x16385.jpg", "JPEG size 1x16385", 0},
        {"side_16384x1.tiff", nullptr, 0},
        {"side_1x16384.tiff", nullptr, 0},
        {"side_16385x1.tiff", "TIFF size 16385x1", 0},
        {"side_1x16385.tiff", "TIFF size 1x16385", 0},
        // One run-length packet a row: 64 KB, gzip-wrapped.
        {"side_16384x1.tga", nullptr, 0},
        {"side_1x16384.tga.gz", nullptr, 0},
        {"side_16385x1.tga", "TGA size 16385x1", 0},
        {"side_1x16385.tga.gz", "TGA size 1x16385", 0},
        {"side_16384x4.dds.gz", nullptr, 8},
        {"side_4x16384.dds.gz", nullptr, 8},
        {"side_16385x4.dds.gz", "DDS size 16385x4", 0},
        {"side_4x16385.dds.gz", "DDS size 4x16385", 0},
        // A still WebP is at most 16383 pixels a side; an animation's canvas may be more. No
        // animation is read, and its canvas is never allocated.
        {"side_16383x1.webp", nullptr, 0},
        {"anim_16384x1.webp", "WebP animations are not read", 0},
        {"anim_16385x1.webp", "WebP size 16385x1", 0},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Decoded decoded(c.fixture);
        ASSERT_EQ(decoded.ok, c.refusal == nullptr) << c.fixture << ": " << lastLine(log);
        if (c.refusal) {
            EXPECT_TRUE(log.contains(c.refusal)) << c.fixture << ": " << lastLine(log);
            EXPECT_EQ(log.count("is too large"), std::strstr(c.refusal, "size") ? 1 : 0) << c.fixture;
            continue;
        }
        EXPECT_EQ(std::max(decoded->getWidth(), decoded->getHeight()), std::strstr(c.fixture, "16383") ? 16383 : 16384)
            << c.fixture;
        const int channels = decoded->getBitPerPixel() / 8;
        ASSERT_GE(channels, 3) << c.fixture;
        const unsigned char* last = decoded->getData() + decoded->getDataLen() - channels;
        EXPECT_TRUE(near(Bytes(last, last + 3), Bytes{0x33, 0x66, 0x99}, c.tolerance)) << c.fixture;
    }
    // The TGA reader's own answer: a side too long is memory not worth allocating.
    const Bytes wide = readFixture("side_16385x1.tga");
    tessera::tImageTGA* record = tessera::tgaLoadBuffer(wide.data(), static_cast<ssize_t>(wide.size()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->status, tessera::TGA_ERROR_MEMORY);
    EXPECT_EQ(record->imageData, nullptr);
    tessera::tgaDestroy(record);
}

// The containers no Debian tool writes, built from their layouts at the same sides.
TEST_F(ImageDecodeTest, ContainersBuiltFromTheirLayoutsStopAtTheLargestTexture) {
    struct Format {
        const char* kind;
        Bytes (*build)(uint32_t, uint32_t);
    } formats[] = {
        {"PVR", greyPvr2},
        {"PVR", greyPvr3},
        {"KTX", atcKtx},
        {"PKM", [](uint32_t w, uint32_t h) { return etc1Pkm(w, h); }},
    };
    const uint32_t sides[][2] = {{16384, 1}, {1, 16384}, {16385, 1}, {1, 16385}};
    for (const Format& format : formats) {
        for (const auto& side : sides) {
            const std::string name =
                std::string(format.kind) + " " + std::to_string(side[0]) + "x" + std::to_string(side[1]);
            const bool fits = side[0] <= 16384 && side[1] <= 16384;
            LogCapture log;
            Decoded decoded(format.build(side[0], side[1]));
            EXPECT_EQ(decoded.ok, fits) << name << ": " << lastLine(log);
            if (fits) {
                EXPECT_EQ(decoded->getWidth(), static_cast<int>(side[0])) << name;
                EXPECT_EQ(decoded->getHeight(), static_cast<int>(side[1])) << name;
            } else {
                EXPECT_TRUE(log.contains(name.substr(0, 3) + " size " + name.substr(4) + " is too large")) << name;
            }
        }
    }
}

// A chain asking for more levels than its sides halve into ends at 1x1, within the mip table.
TEST_F(ImageDecodeTest, DdsChainEndsAtOnePixel) {
    const uint32_t width = 16384;
    const uint32_t asked = 17;
    size_t payload = 0;
    for (uint32_t w = width; w > 0; w /= 2) payload += ((w + 3) / 4) * 8;  // one block row a level
    Bytes dds(128 + payload, 0);
    std::memcpy(&dds[0], "DDS ", 4);
    put32(dds, 12, 1);
    put32(dds, 16, width);
    put32(dds, 28, asked);
    std::memcpy(&dds[84], "DXT1", 4);
    Decoded decoded(dds);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded->getNumberOfMipmaps(), 15);
    EXPECT_EQ(decoded->getMipmaps()[14].len, 4);  // 1x1
}

// ---------------------------------------------------------------------------- JPEG

// What cjpeg and ImageMagick write: every coding a smooth 64x32 gradient takes (jpeg_src.rgb).
TEST_F(ImageDecodeTest, JpegInEveryCodingLoads) {
    struct Case {
        const char* fixture;
        int tolerance;
    } cases[] = {
        {"jpeg_baseline.jpg", 8},
        {"jpeg_progressive.jpg", 8},
        {"jpeg_progressive_dc_apart.jpg", 8},
        {"jpeg_arith.jpg", 8},
        {"jpeg_arith_progressive.jpg", 8},
        {"jpeg_multiscan.jpg", 8},
        {"jpeg_restart.jpg", 8},
        // Bands and refinement left out, as libjpeg allows once each component has its DC: a
        // coarser picture, but every pixel decoded.
        {"jpeg_partial_progression.jpg", 48},
    };
    const Bytes source = readFixture("jpeg_src.rgb");
    for (const Case& c : cases) {
        LogCapture log;
        Decoded decoded(c.fixture);
        ASSERT_TRUE(decoded.ok) << c.fixture << ": " << lastLine(log);
        EXPECT_EQ(decoded->getRenderFormat(), PixelFormat::RGB888) << c.fixture;
        EXPECT_TRUE(near(decoded.pixels(), source, c.tolerance)) << c.fixture;
    }
}

// libjpeg warns about these, and every pixel is still decoded: the same pixels as the file they
// were made from.
TEST_F(ImageDecodeTest, JpegWarningsThatLoseNoPixelLoad) {
    Decoded baseline("jpeg_baseline.jpg");
    ASSERT_TRUE(baseline.ok);
    for (const char* fixture : {"jpeg_jfif2.jpg", "jpeg_extraneous.jpg", "jpeg_adobe_transform.jpg",
                                "jpeg_not_sequential.jpg"}) {
        LogCapture log;
        Decoded decoded(fixture);
        ASSERT_TRUE(decoded.ok) << fixture << ": " << lastLine(log);
        EXPECT_EQ(decoded.pixels(), baseline.pixels()) << fixture;
    }
}

namespace {

// The offset of the last scan header (0xFF 0xDA never occurs inside coded data).
size_t lastScan(const Bytes& jpeg) {
    for (size_t i = jpeg.size() - 2; i > 0; --i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i;
    }
    return 0;
}

// Half-way through the coded data of a file of one scan.
size_t halfOfTheData(const Bytes& jpeg) { return (lastScan(jpeg) + jpeg.size() - 2) / 2; }

// Half-way through the coded data of the first scan, which runs to the first marker that is
// neither a stuffed 0xFF nor a restart.
size_t halfOfTheFirstScan(const Bytes& jpeg) {
    size_t start = 0;
    for (size_t i = 2; i + 3 < jpeg.size() && start == 0; ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) start = i + 2 + (jpeg[i + 2] << 8 | jpeg[i + 3]);
    }
    size_t end = start;
    while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0)) {
        ++end;
    }
    return (start + end) / 2;
}

// The offset of the first restart marker (0xFF 0xD0).
size_t firstRestart(const Bytes& jpeg) {
    for (size_t i = lastScan(jpeg); i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xD0) return i;
    }
    return 0;
}

Bytes prefix(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + length); }

Bytes withoutEndMarker(const Bytes& bytes) { return prefix(bytes, bytes.size() - 2); }

Bytes withEndMarker(Bytes bytes) {
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

} // namespace

// The data ends where the end marker should be: every pixel was decoded. In the flat files the
// coded data is so short that the decoder reads ahead to the end of the file rows (or, in a
// progressive file, a whole scan) before it needs the last bits; djpeg gives the whole file's
// pixels for them (".rgb").
TEST_F(ImageDecodeTest, JpegWithoutItsEndMarkerLoads) {
    struct Case {
        const char* fixture;
        const char* djpegPixels;  // djpeg's decoding of the whole file, or null
    } cases[] = {
        {"jpeg_baseline.jpg", nullptr},
        {"jpeg_progressive.jpg", nullptr},
        {"jpeg_multiscan.jpg", nullptr},
        {"jpeg_restart.jpg", nullptr},
        {"jpeg_flat_16x64.jpg", "jpeg_flat_16x64.jpg.rgb"},  // four rows of 16x16 blocks
        {"jpeg_flat_16x64_progressive.jpg", "jpeg_flat_16x64_progressive.jpg.rgb"},
        {"jpeg_flat_512_progressive.jpg", nullptr},
    };
    for (const Case& c : cases) {
        const Bytes whole = readFixture(c.fixture);
        ASSERT_EQ(Bytes(whole.end() - 2, whole.end()), (Bytes{0xFF, 0xD9})) << c.fixture;
        Decoded complete(whole);
        ASSERT_TRUE(complete.ok) << c.fixture;
        if (c.djpegPixels != nullptr) {
            EXPECT_EQ(complete.pixels(), readFixture(c.djpegPixels)) << c.fixture;
        }
        LogCapture log;
        Decoded unended(withoutEndMarker(whole));
        EXPECT_TRUE(unended.ok) << c.fixture << ": " << lastLine(log);
        if (!unended.ok) continue;
        EXPECT_EQ(unended.pixels(), complete.pixels()) << c.fixture;
        EXPECT_TRUE(log.all().empty()) << c.fixture << ": " << lastLine(log);
    }
    // djpeg gives every pixel of the 512x512 file the small flat files' colour.
    Decoded flat("jpeg_flat_512_progressive.jpg");
    const Bytes pixels = flat.pixels();
    const Bytes small = readFixture("jpeg_flat_16x64.jpg.rgb");
    for (size_t i = 0; i < pixels.size(); i += 3) {
        ASSERT_TRUE(std::equal(small.begin(), small.begin() + 3, pixels.begin() + i)) << "byte " << i;
    }
}

// Arithmetic decoding reads on in zeros past the end of the data without a word, and the coder
// leaves its last zero bytes out: without its end marker a file may be whole or cut anywhere.
TEST_F(ImageDecodeTest, ArithmeticJpegWithoutItsEndMarkerIsRefused) {
    const Bytes arith = readFixture("jpeg_arith.jpg");  // two rows of 16x16 blocks
    const Bytes arithProgressive = readFixture("jpeg_arith_progressive.jpg");
    const Bytes flat = readFixture("flat_arith.jpg");
    const Bytes narrow = readFixture("jpeg_arith_4096x16.jpg");  // one row of blocks
    struct Case {
        const char* name;
        Bytes whole;
        Bytes cut;
        const char* size;
    } cases[] = {
        {"sequential without its end marker", arith, withoutEndMarker(arith), "64x32"},
        {"sequential cut half-way", arith, prefix(arith, halfOfTheData(arith)), "64x32"},
        {"progressive without its end marker", arithProgressive, withoutEndMarker(arithProgressive), "64x32"},
        {"progressive without its last scan", arithProgressive, prefix(arithProgressive, lastScan(arithProgressive)),
         "64x32"},
        {"flat without its end marker", flat, withoutEndMarker(flat), "2048x2048"},
        {"one row without its end marker", narrow, withoutEndMarker(narrow), "4096x16"},
        // Most of the pixels would be invented, and libjpeg says only that the file ended.
        {"one row cut to an eighth", narrow, prefix(narrow, narrow.size() / 8), "4096x16"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Decoded(c.whole).ok) << c.name;
        LogCapture log;
        Decoded decoded(c.cut);
        EXPECT_FALSE(decoded.ok) << c.name;
        EXPECT_EQ(decoded->getData(), nullptr) << c.name;
        const std::string expected = "arithmetic-coded JPEG data of " + std::to_string(c.cut.size()) +
                                     " bytes ends without its end marker, so whether it holds its " + c.size +
                                     " pixels cannot be told";
        EXPECT_TRUE(log.contains(expected)) << c.name << ": " << lastLine(log);
    }
}

// Data missing before the last pixel: refused where the decoding stops.
TEST_F(ImageDecodeTest, JpegWithDataMissingIsRefused) {
    const Bytes baseline = readFixture("jpeg_baseline.jpg");
    const Bytes progressive = readFixture("jpeg_progressive.jpg");
    const Bytes multiscan = readFixture("jpeg_multiscan.jpg");
    const Bytes wholeScans = readFixture("jpeg_progressive_dc_apart.jpg");  // no refinement
    const Bytes restart = readFixture("jpeg_restart.jpg");
    const Bytes flat = readFixture("jpeg_flat_16x64.jpg");
    const Bytes flatProgressive = readFixture("jpeg_flat_16x64_progressive.jpg");
    const Bytes largeFlatProgressive = readFixture("jpeg_flat_512_progressive.jpg");
    const size_t half = halfOfTheData(baseline);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string logged;
    } cases[] = {
        {"baseline cut half-way", prefix(baseline, half), "ends before its 64x32 pixels"},
        // The end marker comes inside the coded data: no missing byte, but a marker where data was
        // expected.
        {"baseline cut half-way, then its end marker", withEndMarker(prefix(baseline, half)),
         "damaged before its 64x32 pixels are decoded (Corrupt JPEG data: premature end of data segment)"},
        // The end comes where the next restart marker should be.
        {"restart intervals cut before a restart marker", prefix(restart, firstRestart(restart)),
         "ends before its 64x32 pixels"},
        // The decoder has read to the end of the file a row before it runs out of bits.
        {"flat baseline cut half-way", prefix(flat, halfOfTheData(flat)), "ends before its 16x64 pixels"},
        {"flat progressive cut in its first scan", prefix(flatProgressive, halfOfTheFirstScan(flatProgressive)),
         "ends before its 16x64 pixels"},
        {"large flat progressive cut in its first scan",
         prefix(largeFlatProgressive, halfOfTheFirstScan(largeFlatProgressive)), "ends before its 512x512 pixels"},
        // Cut between two scans: the progression is not finished.
        {"progressive without its last scan", prefix(progressive, lastScan(progressive)),
         "ends before its 64x32 pixels"},
        {"flat progressive without its last scan", prefix(flatProgressive, lastScan(flatProgressive)),
         "ends before its 16x64 pixels"},
        {"large flat progressive without its last scan", prefix(largeFlatProgressive, lastScan(largeFlatProgressive)),
         "ends before its 512x512 pixels"},
        // Every scan read is whole and final; the last component's AC coefficients never came.
        {"progressive of whole scans without its last", prefix(wholeScans, lastScan(wholeScans)),
         "ends before its 64x32 pixels"},
        {"sequential without its last scan", prefix(multiscan, lastScan(multiscan)),
         "has no scan for its component 2"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Decoded decoded(c.bytes);
        EXPECT_FALSE(decoded.ok) << c.name;
        EXPECT_EQ(decoded->getData(), nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name << ": " << lastLine(log);
    }
}

// Whole files damaged the ways libjpeg only warns about: scans dropped or out of order, a lost
// restart marker, a code no table holds.
TEST_F(ImageDecodeTest, DamagedJpegIsRefusedWithTheReason) {
    // The case: a progressive frame of 16384x16384 without its DC scans read the whole
    // frame as grey. Refused at its first scan.
    Bytes hugeWithoutDc = readFixture("jpeg_progressive_no_dc.jpg");
    size_t frame = 0;
    for (size_t i = 2; i + 9 < hugeWithoutDc.size() && frame == 0; ++i) {
        if (hugeWithoutDc[i] == 0xFF && hugeWithoutDc[i + 1] == 0xC2) frame = i;
    }
    ASSERT_NE(frame, 0u);
    for (size_t side : {frame + 5, frame + 7}) {
        hugeWithoutDc[side] = 0x40;
        hugeWithoutDc[side + 1] = 0x00;
    }
    struct Case {
        const char* name;
        Bytes bytes;
        const char* logged;
    } cases[] = {
        {"jpeg_progressive_no_dc.jpg", readFixture("jpeg_progressive_no_dc.jpg"),
         "(Inconsistent progression sequence for component 0 coefficient 0)"},
        {"no DC scans, 16384x16384", hugeWithoutDc,
         "JPEG data is damaged before its 16384x16384 pixels are decoded (Inconsistent progression"},
        // Every coefficient ends up fully refined, but refinement bits were added to nothing.
        {"jpeg_progressive_refinement_first.jpg", readFixture("jpeg_progressive_refinement_first.jpg"),
         "(Inconsistent progression sequence for component 2 coefficient 1)"},
        {"jpeg_progressive_no_cr.jpg", readFixture("jpeg_progressive_no_cr.jpg"),
         "JPEG of 64x32 pixels has no scan for its component 2"},
        {"jpeg_multiscan_no_cr.jpg", readFixture("jpeg_multiscan_no_cr.jpg"),
         "JPEG of 64x32 pixels has no scan for its component 2"},
        {"jpeg_restart_lost.jpg", readFixture("jpeg_restart_lost.jpg"),
         "(Corrupt JPEG data: found marker 0xd1 instead of RST0)"},
        {"jpeg_bad_code.jpg", readFixture("jpeg_bad_code.jpg"), "(Corrupt JPEG data: bad Huffman code)"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Decoded decoded(c.bytes);
        EXPECT_FALSE(decoded.ok) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name << ": " << lastLine(log);
    }
}

// ---------------------------------------------------------------------------- TIFF grey with alpha

namespace {

Bytes invertGrey(Bytes rgba) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) rgba[i + c] = static_cast<unsigned char>(255 - rgba[i + c]);
    }
    return rgba;
}

// Samples read as associated with 0 as white: alpha minus the sample, none below black.
Bytes whiteTimesAlphaMinus(Bytes rgba) {
    for (size_t i = 0; i < rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            rgba[i + c] = static_cast<unsigned char>(std::max(rgba[i + 3] - rgba[i + c], 0));
        }
    }
    return rgba;
}

Bytes opaque(Bytes rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return rgba;
}

} // namespace

// What ImageMagick writes for a transparent picture turned grey keeps its alpha, premultiplied
// like every TIFF, in each layout libtiff reads (ImageMagick's own decoding is the reference).
TEST_F(ImageDecodeTest, GreyAndAlphaTiffKeepsItsAlpha) {
    const Bytes grey = readFixture("grey_alpha.rgba");  // 16x12, unpremultiplied
    const Bytes tiled = readFixture("grey_alpha16_tiled_bottomleft.rgba");  // 40x24, file row order
    struct Case {
        const char* fixture;
        Bytes expected;
    } cases[] = {
        {"grey_alpha16.tiff", premultiply(grey)},
        {"grey_alpha16_be.tiff", premultiply(grey)},
        {"grey_alpha16_assoc.tiff", premultiply(grey)},  // stored premultiplied
        {"grey_alpha8.tiff", premultiply(grey)},
        {"grey_alpha8_separate.tiff", premultiply(grey)},
        {"grey_alpha16_miniswhite.tiff", premultiply(invertGrey(grey))},
        {"grey_alpha16_assoc_miniswhite.tiff", premultiply(invertGrey(grey))},
        {"grey_alpha16_overbright.tiff", whiteTimesAlphaMinus(grey)},
        // Tiles reaching past the picture, rows stored bottom first: the top row comes first.
        {"grey_alpha16_tiled_bottomleft.tiff", premultiply(flipRows(tiled, 40, 24, 4))},
        // The same samples, the second said to be no alpha: an opaque grey picture.
        {"grey_alpha16_unspecified.tiff", opaque(grey)},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Decoded decoded(c.fixture);
        ASSERT_TRUE(decoded.ok) << c.fixture << ": " << lastLine(log);
        EXPECT_EQ(decoded->getRenderFormat(), PixelFormat::RGBA8888) << c.fixture;
        EXPECT_TRUE(decoded->hasPremultipliedAlpha()) << c.fixture;
        EXPECT_TRUE(near(decoded.pixels(), c.expected, 1)) << c.fixture;
    }
    // Found by fuzzing: a directory naming an alpha sample but one sample a pixel. Read as plain
    // grey, opaque, nothing read past a pixel's one sample.
    Decoded alone("seed_tiff_alpha_without_its_sample.tiff");
    ASSERT_TRUE(alone.ok);
    const Bytes pixels = alone.pixels();
    EXPECT_EQ(opaque(pixels), pixels);
}
