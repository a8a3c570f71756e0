// Pictures are read whole or refused at once: the one side bound every reader checks, JPEG
// files that libjpeg only warns about, TIFF grey with alpha.
#include <gtest/gtest.h>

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
            const std::string name = std::string(format.kind) + " " + std::to_string(side[0]) + "x" + std::to_string(side[1]);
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
