/*
 * Checks the image decoders and the savers against fixture files and hand-built byte strings:
 * pixel values, render formats, mipmap tables, logged reasons and refusals. Most tests build a
 * Decoded from a fixture name or a buffer, check its ok flag, and then read the picture through
 * it. Inputs meant to fail are mostly real files cut short or overwritten, or headers made by the
 * small builders that stand before the tests using them. Capabilities live in the process-wide
 * Configuration and the PVR alpha flag in a static of Image, so the fixture resets both before a
 * test, and a test that changes one does so before decoding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <zlib.h>

#include "ImageTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSImageTGA.h"
#include "tessera/platform/host/TSHostPaths.h"

using tessera::Configuration;
using tessera::Image;
using tessera::PixelFormat;
using tessera::testing::LogCapture;
using namespace imagetest;
namespace fs = std::filesystem;

namespace {

// Each test starts from the capabilities of a GL ES 2 device without extensions.
class ImageTest : public ::testing::Test {
protected:
    // The PVR flag is not part of Configuration, so dropping the instance would not clear it. A
    // test that sets it to true would otherwise change what later version 2 PVR tests see.
    void SetUp() override {
        Configuration::destroyInstance();
        Image::setPVRImagesHavePremultipliedAlpha(false);
    }
    // Drops capabilities a test switched on, such as PVRTC or BGRA8888, so they do not reach tests
    // of other fixtures in the same process.
    void TearDown() override { Configuration::destroyInstance(); }
};

// The length is passed in because several signatures contain zero bytes. Measured as a C string,
// "II*\0\x08" would end after 3 bytes instead of 5.
Bytes bytesOf(const char* text, size_t length) { return Bytes(text, text + length); }

} // namespace

// ---------------------------------------------------------------------------- detection

TEST_F(ImageTest, DetectFormatByLeadingBytes) {
    // The two PVR versions carry their tag in different places of a 52-byte header: version 2 at
    // offset 44, version 3 at offset 0. The other bytes stay zero, so the tag alone has to decide.
    Bytes pvr2(52, 0);
    std::memcpy(&pvr2[44], "PVR!", 4);
    Bytes pvr3(52, 0);
    std::memcpy(&pvr3[0], "PVR\3", 4);
    const Bytes pkm = readFixture("opaque.pkm");
    // Pairs of cases pin the shortest input that is recognised: 8 bytes of PNG signature are not
    // enough and 9 are, while JPEG and TIFF turn from unknown to known between 4 and 5 bytes. DDS
    // needs no more than its four letters, and the PKM case passes the first 16 bytes of a real
    // file, so no block data is needed.
    struct Case {
        const char* name;
        Bytes bytes;
        Image::Format expected;
    } cases[] = {
        {"png signature alone", bytesOf("\x89PNG\r\n\x1a\n", 8), Image::Format::UNKNOWN},
        {"png signature and one byte", bytesOf("\x89PNG\r\n\x1a\n\0", 9), Image::Format::PNG},
        {"jpeg in 5 bytes", bytesOf("\xff\xd8\xff\xe0\0", 5), Image::Format::JPG},
        {"jpeg in 4 bytes", bytesOf("\xff\xd8\xff\xe0", 4), Image::Format::UNKNOWN},
        {"tiff little-endian", bytesOf("II*\0\x08", 5), Image::Format::TIFF},
        {"tiff big-endian", bytesOf("MM\0*\0", 5), Image::Format::TIFF},
        {"tiff in 4 bytes", bytesOf("II*\0", 4), Image::Format::UNKNOWN},
        {"webp", bytesOf("RIFF\0\0\0\0WEBPVP8 ", 16), Image::Format::WEBP},
        {"pvr version 2", pvr2, Image::Format::PVR},
        {"pvr version 3", pvr3, Image::Format::PVR},
        {"pkm", Bytes(pkm.begin(), pkm.begin() + 16), Image::Format::ETC},
        {"dds", bytesOf("DDS ", 4), Image::Format::S3TC},
        {"ktx", bytesOf("\xabKTX 11", 7), Image::Format::ATITC},
        {"short dds", bytesOf("DD", 2), Image::Format::UNKNOWN},
        {"text", bytesOf("hello world", 11), Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        // A heap copy of exactly the case's bytes, so over-reads show under the sanitizer.
        Bytes copy = c.bytes;
        EXPECT_EQ(Image::detectFormat(copy.data(), static_cast<ssize_t>(copy.size())), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------------------- PNG

TEST_F(ImageTest, PngWithAlphaIsPremultiplied) {
    Decoded png("src.png");
    // A fatal assertion, because the lines below read the picture's size and pixels, which mean
    // nothing after a failed load.
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png->getFileType(), Image::Format::PNG);
    EXPECT_EQ(png->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(png->getWidth(), 16);
    EXPECT_EQ(png->getHeight(), 12);
    EXPECT_TRUE(png->hasPremultipliedAlpha());
    EXPECT_TRUE(png->hasAlpha());
    EXPECT_EQ(png->getBitPerPixel(), 32);
    // The reference file holds straight alpha, so it is premultiplied here first. Tolerance 0
    // demands the same rounding from the decoder as from the helper.
    EXPECT_TRUE(near(png.pixels(), premultiply(readFixture("src.rgba")), 0));
}

TEST_F(ImageTest, PngHalfAlphaRedStores128) {
    Decoded png("half_alpha.png");
    ASSERT_TRUE(png.ok);
    // The factor is alpha + 1: 255 * 129 = 32895, and shifting by 8 gives 128. With a plain factor
    // of 128 the result would be 127, and an opaque 255 would come out as 254. The alpha byte
    // itself is stored unchanged.
    EXPECT_EQ(png.pixels(), (Bytes{128, 0, 0, 128}));  // (255 * 129) >> 8
}

TEST_F(ImageTest, PngColourTypesMapToRenderFormats) {
    // Formats without alpha and grey with alpha are expected to report no premultiplication.
    // One-bit and 16-bit grey both end up as 8 bits per pixel.
    struct Case {
        const char* fixture;
        PixelFormat format;
        bool premultiplied;
        const char* reference;  // the tool's own decoding, or null
        int tolerance;
    } cases[] = {
        {"rgb.png", PixelFormat::RGB888, false, "opaque.rgb", 0},
        {"grey8.png", PixelFormat::I8, false, "grey8.gray", 0},
        // 16-bit samples are stripped to their high byte; the tool rounds instead.
        {"grey16.png", PixelFormat::I8, false, "grey8.gray", 1},
        {"grey1.png", PixelFormat::I8, false, "grey1.gray", 0},
        {"grey_alpha.png", PixelFormat::AI88, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        Decoded png(c.fixture);
        ASSERT_TRUE(png.ok) << c.fixture;
        EXPECT_EQ(png->getRenderFormat(), c.format) << c.fixture;
        EXPECT_EQ(png->hasPremultipliedAlpha(), c.premultiplied) << c.fixture;
        // Rows are packed without padding, so the length follows from the size and the bits per
        // pixel alone: 3 bytes a pixel for RGB888, 2 for AI88, 1 for I8.
        EXPECT_EQ(png->getDataLen(), png->getWidth() * png->getHeight() * png->getBitPerPixel() / 8) << c.fixture;
        // The grey picture with alpha has no reference, so just its format, flag and length are
        // checked.
        if (c.reference) {
            EXPECT_TRUE(near(png.pixels(), readFixture(c.reference), c.tolerance)) << c.fixture;
        }
    }
}

// The transparency chunk gives palette entries an alpha. The indices therefore have to be expanded
// to four channels before they can be premultiplied, and the result must match an RGBA reference
// exactly.
TEST_F(ImageTest, PalettePngWithTransparencyBecomesPremultipliedRGBA) {
    Decoded png("palette_trns.png");
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(png->hasPremultipliedAlpha());
    EXPECT_TRUE(near(png.pixels(), premultiply(readFixture("palette_trns.rgba")), 0));
}

// Text chunks are skipped unread: a real one changes nothing, and one declaring gigabytes is
// never read into memory (libpng would allocate its declared length first).
TEST_F(ImageTest, PngTextChunksAreSkipped) {
    const Bytes png = readFixture("src.png");
    // The signature takes 8 bytes; the header chunk takes 12 for length, type and checksum plus 13
    // of data, 33 together. The header chunk must come first in a PNG, so this is the earliest
    // place where another chunk may be spliced in.
    const size_t afterHeader = 8 + 12 + 13;  // signature, then the IHDR chunk
    // Returns the fixture with one text chunk inserted. The declared length and the body are
    // separate arguments so that they can disagree.
    auto withChunk = [&](uint32_t declared, const std::string& body) {
        // PNG stores lengths with the high byte first, whatever the byte order of the machine.
        Bytes chunk = {uint8_t(declared >> 24), uint8_t(declared >> 16), uint8_t(declared >> 8), uint8_t(declared),
                       't', 'E', 'X', 't'};
        chunk.insert(chunk.end(), body.begin(), body.end());
        // The checksum covers the type and the body but not the 4-byte length in front, hence the
        // offset of 4 and the size less 4. It is right for the bytes present, so with an honest
        // length the chunk is well formed.
        const uLong crc = crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
        for (int shift : {24, 16, 8, 0}) chunk.push_back(uint8_t(crc >> shift));
        Bytes out(png.begin(), png.begin() + afterHeader);
        out.insert(out.end(), chunk.begin(), chunk.end());
        out.insert(out.end(), png.begin() + afterHeader, png.end());
        return out;
    };
    // The length is explicit because a zero byte separates keyword and text: 7 + 1 + 12 = 20.
    // Without it the string would end after "Comment".
    const std::string text("Comment\0made by hand", 20);
    Decoded withText(withChunk(static_cast<uint32_t>(text.size()), text));
    ASSERT_TRUE(withText.ok);
    EXPECT_TRUE(near(withText.pixels(), premultiply(readFixture("src.rgba")), 0));

    // The declared length stays just under the format's limit of 2^31 - 1, so it is a legal
    // number. The file ends long before the chunk would, and loading must fail there.
    Decoded huge(withChunk(0x7FFFFFF0u, text));
    EXPECT_FALSE(huge.ok);
}

TEST_F(ImageTest, CorruptPngFails) {
    Bytes png = readFixture("src.png");
    // The signature survives the cut, so the bytes are still recognised as a PNG and the refusal
    // has to come from decoding.
    Bytes truncated(png.begin(), png.begin() + 60);
    Decoded shortPng(truncated);
    EXPECT_FALSE(shortPng.ok);
    png[40] ^= 0xFF;  // inside IHDR: the chunk's CRC no longer matches
    Decoded damaged(png);
    EXPECT_FALSE(damaged.ok);
}

// ---------------------------------------------------------------------------- JPEG, TIFF, WebP

TEST_F(ImageTest, JpegColourAndGrey) {
    Decoded rgb("rgb.jpg");
    ASSERT_TRUE(rgb.ok);
    EXPECT_EQ(rgb->getFileType(), Image::Format::JPG);
    EXPECT_EQ(rgb->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(rgb->hasPremultipliedAlpha());
    // JPEG decoders may round differently in the inverse transform and the colour conversion, so a
    // difference of 2 is allowed against the reference.
    EXPECT_TRUE(near(rgb.pixels(), readFixture("rgb.jpg.rgb"), 2));

    Decoded grey("grey.jpg");
    ASSERT_TRUE(grey.ok);
    // A grey JPEG keeps its single channel and is not widened to RGB.
    EXPECT_EQ(grey->getRenderFormat(), PixelFormat::I8);
    EXPECT_TRUE(near(grey.pixels(), readFixture("grey.jpg.gray"), 2));
}

TEST_F(ImageTest, JpegWithBrokenHeaderFails) {
    Bytes jpeg = readFixture("rgb.jpg");
    // The start marker FF D8 is all that stays of the real file. The filler 0x55 is not the 0xFF
    // that opens a marker, so no frame header follows.
    Bytes broken(jpeg.begin(), jpeg.begin() + 2);
    broken.resize(64, 0x55);
    Decoded decoded(broken);
    EXPECT_FALSE(decoded.ok);
}

// A few header bytes claiming 61440x61440 pixels must not become a 10 GB allocation.
TEST_F(ImageTest, JpegClaimingMoreThanAnyTextureHoldsFails) {
    Bytes jpeg = readFixture("rgb.jpg");
    // Zero doubles as "not found": offset 0 holds the start marker, so a frame header cannot begin
    // there.
    size_t frame = 0;
    // The bound of i + 9 keeps the later writes inside the buffer, since the last of them goes to
    // frame + 8.
    for (size_t i = 0; i + 9 < jpeg.size() && frame == 0; ++i) {
        // C0 opens a baseline frame and C2 a progressive one. After the 2-byte marker come a
        // 2-byte length and a 1-byte precision, which puts the height at frame + 5 and the width
        // at frame + 7.
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) frame = i;
    }
    ASSERT_NE(frame, 0u) << "the fixture has no frame header";
    for (size_t side : {frame + 5, frame + 7}) {
        // The sizes are stored high byte first, so F0 00 reads as 0xF000 = 61440.
        jpeg[side] = 0xF0;
        jpeg[side + 1] = 0x00;
    }
    // The capture has to exist before the decoding starts, or the message would be missed.
    LogCapture log;
    Decoded decoded(jpeg);
    EXPECT_FALSE(decoded.ok);
    EXPECT_TRUE(log.contains("JPEG size 61440x61440 is too large"));
}

TEST_F(ImageTest, JpegWhoseDataEndsEarlyIsRefused) {
    // libjpeg would only warn and fill the rest with grey, however large the frame.
    struct Case {
        const char* fixture;
        // A format string, because the message names the length of the cut file, which is known
        // after the fixture has been read. The arithmetic-coded case expects another reason than
        // the others: the missing end marker instead of missing pixels.
        const char* log;
    } cases[] = {
        {"rgb.jpg", "JPEG data of %zu bytes ends before its 16x12 pixels"},
        {"marked_arith.jpg", "arithmetic-coded JPEG data of %zu bytes ends without its end marker"},
        {"side_16384x1.jpg", "JPEG data of %zu bytes ends before its 16384x1 pixels"},
    };
    for (const Case& c : cases) {
        const Bytes whole = readFixture(c.fixture);
        // Loading the whole file first shows that a later refusal comes from the cut and not from
        // the fixture.
        ASSERT_TRUE(Decoded(whole).ok) << c.fixture;
        // Past every header, well before the end of the coded data.
        const Bytes cut(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(whole.size() / 4));
        char expected[128];
        std::snprintf(expected, sizeof(expected), c.log, cut.size());
        LogCapture log;
        Decoded decoded(cut);
        EXPECT_FALSE(decoded.ok) << c.fixture;
        EXPECT_TRUE(log.contains(expected)) << c.fixture << ": " << expected;
    }
}

TEST_F(ImageTest, TiffBothByteOrders) {
    // The two files hold the same picture with their numbers stored in opposite byte orders, so
    // both must match one reference.
    for (const char* fixture : {"src_le.tiff", "src_be.tiff"}) {
        Decoded tiff(fixture);
        ASSERT_TRUE(tiff.ok) << fixture;
        EXPECT_EQ(tiff->getFileType(), Image::Format::TIFF);
        EXPECT_EQ(tiff->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(tiff->hasPremultipliedAlpha());
        // libtiff premultiplies with its own rounding.
        EXPECT_TRUE(near(tiff.pixels(), premultiply(readFixture("src.rgba")), 1)) << fixture;
    }
}

TEST_F(ImageTest, DamagedJpegAndTiffFilesAreRefusedWithTheReason) {
    struct Case {
        const char* fixture;
        const char* reason;
        // A message that would show the pixels were already being read. Its absence proves that
        // the strip table was checked first; null skips the check.
        const char* notLogged;
    } cases[] = {
        // 220 bytes naming 64016x1276 pixels, whose coded data ends at once: decoding it
        // made a quarter of a gigabyte of grey and took seconds.
        {"seed_jpeg_tiny_huge_frame.jpg", "JPEG size 64016x1276 is too large", nullptr},
        // 321 bytes naming 6928x19713 pixels with no strips behind them: the raster of half
        // a gigabyte was made and read row by row for seconds.
        {"seed_tiff_strips_missing.tiff", "TIFF size 6928x19713 is too large", nullptr},
        // Found by fuzzing: 392 bytes claiming 6928x65524 pixels asked for 1.8 GB before
        // reading any.
        {"oversized.tiff", "TIFF size 6928x65524 is too large", nullptr},
        // The last of eight strips is said to start 10 bytes before the end of the file:
        // refused before the raster is made.
        {"strip_outside.tiff", "TIFF strip 7 of 8 (", "could not be read"},
        // The fourth of eight strips is said to hold no bytes: refused before the raster is made.
        {"strip_empty.tiff", "TIFF strip 3 of 8 has no bytes", "could not be read"},
        // Strip 4 of 8 no longer inflates; the others do. The raster is not handed out
        // with a hole in it.
        {"damaged_strip.tiff", "TIFF pixels of 64x64 could not be read", nullptr},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Decoded decoded(c.fixture);
        EXPECT_FALSE(decoded.ok) << c.fixture;
        // On a mismatch the last logged line is printed. The list may be empty when nothing was
        // logged, so it is tested before back() is called.
        EXPECT_TRUE(log.contains(c.reason)) << c.fixture << ": " << (log.all().empty() ? "" : log.all().back());
        if (c.notLogged) {
            EXPECT_FALSE(log.contains(c.notLogged)) << c.fixture;
        }
    }
    // The second half of the strip message contains the file's length, so it is checked apart from
    // the table, with the number taken from the fixture itself.
    const Bytes outside = readFixture("strip_outside.tiff");
    LogCapture log;
    EXPECT_FALSE(Decoded(outside).ok);
    EXPECT_TRUE(log.contains("lies outside the file of " + std::to_string(outside.size()) + " bytes"));
}

TEST_F(ImageTest, PicturesPackedFarBeyondAnyRatioLoad) {
    // Made by ImageMagick and libjpeg-turbo's arithmetic coder: a few hundred bytes may
    // hold millions of pixels. Each is checked at a marked pixel and a plain one.
    struct Pixel {
        // A position and the bytes expected there. The table below leaves the bytes empty, and the
        // loop after it fills them in from the fixture's name and format.
        int x, y;
        unsigned char value[4];
    };
    // A fully transparent pixel is zero in its colours too, because decoded TIFF pixels are
    // premultiplied.
    const unsigned char clear[4] = {0, 0, 0, 0};
    const unsigned char red[4] = {255, 0, 0, 255};
    // The comparison stops at the picture's channel count, so the fourth byte here and the last
    // three of the grey value are padding.
    const unsigned char blue[4] = {0x33, 0x66, 0x99, 0};
    const unsigned char grey[4] = {0x80, 0, 0, 0};
    const unsigned char opaqueBlue[4] = {0x33, 0x66, 0x99, 255};
    struct Case {
        const char* fixture;
        int side;
        PixelFormat format;
        // In two of the marked files the plain pixel touches the marked one: 99,200 beside
        // 100,200, and 139,240 below 139,239. A picture shifted by one column or row would fail
        // there.
        Pixel plain;
        Pixel mark;
    } cases[] = {
        {"flat_zip.tiff", 2048, PixelFormat::RGBA8888, {2047, 2047, {}}, {0, 0, {}}},
        {"flat_lzma.tiff", 2048, PixelFormat::RGBA8888, {2047, 2047, {}}, {0, 0, {}}},
        {"flat_zstd.tiff", 2048, PixelFormat::RGBA8888, {2047, 2047, {}}, {0, 0, {}}},
        {"flat16_zstd.tiff", 2048, PixelFormat::RGBA8888, {2047, 2047, {}}, {0, 0, {}}},  // opaque
        {"flat4096_zstd.tiff", 4096, PixelFormat::RGBA8888, {4095, 4095, {}}, {0, 0, {}}},
        {"marked_zip.tiff", 2048, PixelFormat::RGBA8888, {99, 200, {}}, {100, 200, {}}},
        {"marked_lzma.tiff", 2048, PixelFormat::RGBA8888, {139, 240, {}}, {139, 239, {}}},
        {"marked_zstd.tiff", 2048, PixelFormat::RGBA8888, {1000, 1000, {}}, {120, 220, {}}},
        {"flat_arith.jpg", 2048, PixelFormat::RGB888, {2047, 2047, {}}, {0, 0, {}}},
        {"marked_arith.jpg", 2048, PixelFormat::RGB888, {1000, 1000, {}}, {120, 220, {}}},
        {"flat_arith_grey.jpg", 2048, PixelFormat::I8, {2047, 2047, {}}, {0, 0, {}}},
    };
    // The entries are edited in place, so this loop takes them by reference and has to finish
    // before the checking loop below.
    for (Case& c : cases) {
        // In this table RGBA8888 stands for the TIFF files, since the JPEG ones are RGB888 or I8.
        const bool tiff = c.format == PixelFormat::RGBA8888;
        // A flat picture has no mark, so its second pixel expects the plain colour as well and
        // merely checks another corner.
        const bool marked = std::strncmp(c.fixture, "marked", 6) == 0;
        const bool opaque = std::strcmp(c.fixture, "flat16_zstd.tiff") == 0;
        const unsigned char* plain = opaque ? opaqueBlue : tiff ? clear : (c.format == PixelFormat::I8 ? grey : blue);
        std::memcpy(c.plain.value, plain, 4);
        std::memcpy(c.mark.value, marked ? red : plain, 4);
    }
    for (const Case& c : cases) {
        Decoded decoded(c.fixture);
        ASSERT_TRUE(decoded.ok) << c.fixture;
        EXPECT_EQ(decoded->getWidth(), c.side) << c.fixture;
        EXPECT_EQ(decoded->getHeight(), c.side) << c.fixture;
        ASSERT_EQ(decoded->getRenderFormat(), c.format) << c.fixture;
        const int channels = decoded->getBitPerPixel() / 8;
        // Fatal, since the pointer below is computed from this size. For 2048 a side in RGBA the
        // length is 2048 * 2048 * 4 = 16777216 bytes.
        ASSERT_EQ(decoded->getDataLen(), static_cast<ssize_t>(c.side) * c.side * channels) << c.fixture;
        for (const Pixel& p : {c.plain, c.mark}) {
            // Rows are packed and the top one comes first. For pixel 100,200 of an RGBA picture
            // 2048 wide the offset is (200 * 2048 + 100) * 4 = 1638800.
            const unsigned char* at = decoded->getData() + (static_cast<size_t>(p.y) * c.side + p.x) * channels;
            // The tolerance of 3 is there for the JPEG files, whose colours pass through a lossy
            // transform.
            EXPECT_TRUE(near(Bytes(at, at + channels), Bytes(p.value, p.value + channels), 3))
                << c.fixture << " at " << p.x << "," << p.y;
        }
    }
}

TEST_F(ImageTest, WebpWithAndWithoutAlpha) {
    Decoded alpha("alpha_lossless.webp");
    ASSERT_TRUE(alpha.ok);
    EXPECT_EQ(alpha->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(alpha->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(alpha->hasPremultipliedAlpha());
    // The stored pixels are lossless, so the difference of 1 allows for the rounding of the
    // premultiplication alone.
    EXPECT_TRUE(near(alpha.pixels(), premultiply(readFixture("src.rgba")), 1));

    Decoded opaque("opaque_lossy.webp");
    ASSERT_TRUE(opaque.ok);
    // Without alpha in the file there is nothing to multiply, so three channels come out and the
    // flag is false.
    EXPECT_EQ(opaque->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(opaque->hasPremultipliedAlpha());
    EXPECT_TRUE(near(opaque.pixels(), readFixture("opaque_lossy.webp.rgb"), 0));

    // Half a file still begins with the WebP signature, so the format is recognised and the
    // decoder has to notice the missing data.
    Bytes truncated = readFixture("opaque_lossy.webp");
    truncated.resize(truncated.size() / 2);
    Decoded cut(truncated);
    EXPECT_FALSE(cut.ok);
}

// ---------------------------------------------------------------------------- containers

TEST_F(ImageTest, GzipWrappedPngLoadsAsPng) {
    Decoded png("src.png.gz");
    ASSERT_TRUE(png.ok);
    // The type reported is that of the picture inside, not of its wrapper.
    EXPECT_EQ(png->getFileType(), Image::Format::PNG);
    EXPECT_TRUE(near(png.pixels(), premultiply(readFixture("src.rgba")), 0));
}

TEST_F(ImageTest, TszWrappedPvrLoadsAsPvr) {
    Decoded pvr("rgba8888_v3.pvr.tsz");
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getFileType(), Image::Format::PVR);
    // The file also holds a 4x3 level, so the comparison stops after the first one: 8 * 6 * 4 =
    // 192 bytes.
    EXPECT_TRUE(near(Bytes(pvr->getData(), pvr->getData() + 8 * 6 * 4), readFixture("rgba8888_v3.level0.rgba"), 0));
}

TEST_F(ImageTest, BrokenWrappersFail) {
    // Both files keep their leading bytes and lose the rest of the packed data: the first loses
    // half, the second all but 24 bytes. Neither may yield a partly unpacked picture.
    Bytes gz = readFixture("src.png.gz");
    gz.resize(gz.size() / 2);
    Decoded cutGzip(gz);
    EXPECT_FALSE(cutGzip.ok);
    Bytes tsz = readFixture("rgba8888_v3.pvr.tsz");
    tsz.resize(24);
    Decoded cutTsz(tsz);
    EXPECT_FALSE(cutTsz.ok);
}

// ---------------------------------------------------------------------------- PVR

TEST_F(ImageTest, PvrV2MipChainPointsIntoOneBuffer) {
    // The alpha state of a version 2 file follows this process-wide flag, so it is set before the
    // file is decoded. The next test loads the same file with the flag off and expects the
    // opposite answer.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    Decoded pvr("rgba8888_mips_v2.pvr");
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(pvr->hasPremultipliedAlpha());
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 4);
    for (int i = 0; i < 4; ++i) {
        const tessera::MipmapInfo& level = pvr->getMipmaps()[i];
        const Bytes expected = readFixture("rgba8888_mips_v2.level" + std::to_string(i) + ".rgba");
        // Fatal, because the next line reads that many bytes from the level's address.
        ASSERT_EQ(level.len, static_cast<int>(expected.size())) << i;
        EXPECT_EQ(Bytes(level.address, level.address + level.len), expected) << i;
        // Levels are views into the picture's buffer: none may begin before it or end beyond it.
        EXPECT_TRUE(level.address >= pvr->getData() && level.address + level.len <= pvr->getData() + pvr->getDataLen());
    }
}

TEST_F(ImageTest, PvrV2PremultipliedFlagIsProcessWide) {
    Decoded pvr("rgba8888_mips_v2.pvr");
    ASSERT_TRUE(pvr.ok);
    EXPECT_FALSE(pvr->hasPremultipliedAlpha());
}

TEST_F(ImageTest, PvrV2Rgb565KeepsItsBytes) {
    Decoded pvr("rgb565_v2.pvr");
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getRenderFormat(), PixelFormat::RGB565);
    // 4x4 pixels at 2 bytes each are 32 bytes, and the single level covers all of them.
    EXPECT_EQ(pvr->getDataLen(), 32);
    EXPECT_EQ(pvr->getMipmaps()[0].len, 32);
    // The first pixel is pure red, 31 << 11 = 0xF800, stored low byte first. Swapped bytes or an
    // expansion to more channels would show here.
    EXPECT_EQ(pvr.pixels()[0], 0x00);
    EXPECT_EQ(pvr.pixels()[1], 0xF8);
}

// With a fresh Configuration the hardware format is not available, so the blocks are unpacked to 4
// bytes a pixel and the format reported is the unpacked one.
TEST_F(ImageTest, PvrtcIsDecodedWithoutTheExtension) {
    Decoded pvr("pvrtc4_v2.pvr");
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 1);
    ASSERT_EQ(pvr->getDataLen(), 8 * 8 * 4);
    const Bytes pixels = pvr.pixels();
    // Rows 0-1 of each block select the low colour (red), rows 2-3 the high (blue).
    for (int y = 0; y < 8; ++y) {
        const bool high = (y % 4) >= 2;
        // Samples column 3 of the row. For y = 2 the offset is 2 * 32 + 12 = 76, and the row is
        // expected to be blue.
        const unsigned char* p = &pixels[static_cast<size_t>(y) * 8 * 4 + 3 * 4];
        EXPECT_EQ(Bytes(p, p + 4), (high ? Bytes{0, 0, 255, 255} : Bytes{255, 0, 0, 255})) << "row " << y;
    }
}

TEST_F(ImageTest, PvrtcStaysCompressedWithTheExtension) {
    // Set before decoding, because the choice between keeping the blocks and unpacking them is
    // made while the file loads.
    Configuration::getInstance()->setSupportsPVRTC(true);
    Decoded pvr("pvrtc4_v2.pvr");
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getRenderFormat(), PixelFormat::PVRTC4A);
    EXPECT_TRUE(pvr->isCompressed());
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 1);
    EXPECT_EQ(pvr->getMipmaps()[0].len, 32);  // 2x2 blocks of 8 bytes
}

TEST_F(ImageTest, PvrV3HeaderFlagsMetadataAndLevels) {
    Decoded pvr("rgba8888_v3.pvr");
    ASSERT_TRUE(pvr.ok);
    EXPECT_TRUE(pvr->hasPremultipliedAlpha());  // flag bit 1 of the header
    EXPECT_EQ(pvr->getWidth(), 8);
    EXPECT_EQ(pvr->getHeight(), 6);
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 2);
    // The second level halves both sides, 8x6 to 4x3, which makes 48 bytes.
    EXPECT_EQ(pvr->getMipmaps()[1].len, 4 * 3 * 4);
    EXPECT_TRUE(near(Bytes(pvr->getData(), pvr->getData() + 8 * 6 * 4), readFixture("rgba8888_v3.level0.rgba"), 0));
}

TEST_F(ImageTest, PvrV3Etc1MatchesTheReferenceDecoder) {
    Decoded pvr("etc1_v3.pvr");
    ASSERT_TRUE(pvr.ok);
    EXPECT_EQ(pvr->getRenderFormat(), PixelFormat::RGB888);
    // ETC1 decoding is defined exactly, so the result must equal the reference byte for byte, with
    // no tolerance.
    EXPECT_EQ(pvr.pixels(), readFixture("grad16.etc1.rgb"));
}

TEST_F(ImageTest, PvrV3Pvrtc2OneBitModulation) {
    Decoded pvr("pvrtc2_v3.pvr");
    ASSERT_TRUE(pvr.ok);
    // Two bits a pixel in the file become 32 in memory, so 16x8 pixels take 512 bytes.
    ASSERT_EQ(pvr->getDataLen(), 16 * 8 * 4);
    const Bytes pixels = pvr.pixels();
    for (int x = 0; x < 16; ++x) {
        // A block of this format is 8 pixels wide. Its left four columns take the low colour,
        // green, and its right four the high colour, white.
        const bool high = (x % 8) >= 4;
        // Row 5 is sampled across both blocks. For x = 6 the offset is (5 * 16 + 6) * 4 = 344.
        const unsigned char* p = &pixels[static_cast<size_t>(5 * 16 + x) * 4];
        EXPECT_EQ(Bytes(p, p + 4), (high ? Bytes{255, 255, 255, 255} : Bytes{0, 255, 0, 255})) << "x " << x;
    }
}

TEST_F(ImageTest, PvrtcBlocksFollowTheTwiddledOrder) {
    Decoded pvr("pvrtc4_grid_v3.pvr");
    ASSERT_TRUE(pvr.ok);
    const Bytes pixels = pvr.pixels();
    // At a block's centre only that block's colour counts.
    const int palette[8][3] = {{31, 0, 0}, {0, 31, 0}, {0, 0, 31}, {31, 31, 0},
                               {0, 31, 31}, {31, 0, 31}, {16, 16, 17}, {8, 24, 8}};
    // The palette is listed row by row, while the blocks lie in the file in interleaved (Morton)
    // order. A reader that took them row by row would put colours at the wrong places.
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            // The centre of a 4x4 block is its pixel 2,2. For block 1,0 that is pixel 6,2 of a
            // picture 16 wide, at offset (2 * 16 + 6) * 4 = 152.
            const unsigned char* p = &pixels[static_cast<size_t>((by * 4 + 2) * 16 + bx * 4 + 2) * 4];
            const int* c = palette[by * 4 + bx];
            // The palette holds 5-bit channels, scaled here to 8 bits: 31 gives 255 and 16 gives
            // 131. The tolerance of 1 allows another rounding in the decoder.
            EXPECT_TRUE(near(Bytes(p, p + 3), Bytes{static_cast<unsigned char>(c[0] * 255 / 31),
                                                    static_cast<unsigned char>(c[1] * 255 / 31),
                                                    static_cast<unsigned char>(c[2] * 255 / 31)},
                             1))
                << "block " << bx << "," << by;
        }
    }
}

namespace {

// Builds a version 2 header with the pixel format number in the flags. The file stores height
// before width, the reverse of the arguments. Fields not named stay zero, and numbers are copied
// in the machine's byte order, so a little-endian host is assumed.
Bytes pvr2Header(uint32_t width, uint32_t height, uint32_t flags, uint32_t dataLength) {
    Bytes h(52, 0);
    auto put = [&h](size_t at, uint32_t v) { std::memcpy(&h[at], &v, 4); };
    put(0, 52);
    put(4, height);
    put(8, width);
    put(16, flags);
    put(20, dataLength);
    std::memcpy(&h[44], "PVR!", 4);
    return h;
}

// Builds a version 3 header. The format is a 64-bit field at offset 8, and height again precedes
// width. The metadata size is a claim only: no metadata is added, which lets a test point past the
// end.
Bytes pvr3Header(uint64_t format, uint32_t width, uint32_t height, uint32_t mipmaps, uint32_t metadata) {
    Bytes h(52, 0);
    auto put = [&h](size_t at, uint32_t v) { std::memcpy(&h[at], &v, 4); };
    std::memcpy(&h[0], "PVR\3", 4);
    std::memcpy(&h[8], &format, 8);
    put(24, height);
    put(28, width);
    put(44, mipmaps);
    put(48, metadata);
    return h;
}

// The payload size is given apart from the lengths named in the header, so a test can make the two
// disagree. The header is taken by value and the filler bytes have no meaning.
Bytes withPayload(Bytes header, size_t payload) {
    header.resize(header.size() + payload, 0x40);
    return header;
}

} // namespace

TEST_F(ImageTest, BadPvrFilesFail) {
    // The low four bytes are the letters r, g, b, a and the high four the bits of each channel, 8
    // apiece.
    const uint64_t rgba8888 = 0x0808080861626772ULL;
    // Several cases miss by a single byte: 4x4 RGBA takes 64 bytes and gets 63, its 2x2 second
    // level takes 16 and gets 15, and the 8x8 PVRTC level takes 32 and gets 31. The two cases with
    // 17 levels bring the full 17 * 4 bytes, so the limit on the number of levels is what refuses
    // them.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"v2 format 0x14 is not in the map", withPayload(pvr2Header(2, 2, 0x14, 16), 16)},
        {"v2 BGRA8888 without the extension", withPayload(pvr2Header(2, 2, 0x1A, 16), 16)},
        {"v2 data length past the file", withPayload(pvr2Header(4, 4, 0x12, 64), 32)},
        {"v2 more levels than the table", withPayload(pvr2Header(1, 1, 0x12, 17 * 4), 17 * 4)},
        {"v3 BGRA8888 without the extension", withPayload(pvr3Header(0x0808080861726762ULL, 2, 2, 1, 0), 16)},
        {"v3 S3TC", withPayload(pvr3Header(7, 4, 4, 1, 0), 8)},
        {"v3 metadata past the file", withPayload(pvr3Header(rgba8888, 2, 2, 1, 1000), 16)},
        {"v3 17 mipmaps", withPayload(pvr3Header(rgba8888, 1, 1, 17, 0), 17 * 4)},
        {"v3 level past the file", withPayload(pvr3Header(rgba8888, 4, 4, 1, 0), 63)},
        {"v3 second level past the file", withPayload(pvr3Header(rgba8888, 4, 4, 2, 0), 64 + 15)},
        {"v3 PVRTC level past the file", withPayload(pvr3Header(3, 8, 8, 1, 0), 31)},
        // Sizes that would overflow the level arithmetic.
        {"v3 ETC1 of 2^31 - 1 pixels a side", withPayload(pvr3Header(6, 0x7FFFFFFF, 0x7FFFFFFF, 1, 0), 8)},
        {"v2 wider than any texture", withPayload(pvr2Header(1u << 17, 1, 0x12, 16), 16)},
    };
    for (const Case& c : cases) {
        Decoded pvr(c.bytes);
        EXPECT_FALSE(pvr.ok) << c.name;
    }
}

TEST_F(ImageTest, PvrExtensionsAndSizeRulesFollowTheConfiguration) {
    // These are the bytes refused in the previous test. The capability is the one difference.
    Configuration::getInstance()->setSupportsBGRA8888(true);
    Decoded bgra(withPayload(pvr2Header(2, 2, 0x1A, 16), 16));
    ASSERT_TRUE(bgra.ok);
    EXPECT_EQ(bgra->getRenderFormat(), PixelFormat::BGRA8888);

    // A 3x2 level of 24 bytes and two 1x1 levels of 4 bytes fill the data length exactly. It loads
    // without any setting, so sizes that are not powers of two are accepted by default.
    Decoded npot(withPayload(pvr2Header(3, 2, 0x12, 24 + 4 + 4), 24 + 4 + 4));
    EXPECT_TRUE(npot.ok);
    Configuration::getInstance()->setSupportsNPOT(false);
    // The same bytes again, refused now because of the configuration alone.
    Decoded npotRefused(withPayload(pvr2Header(3, 2, 0x12, 24 + 4 + 4), 24 + 4 + 4));
    EXPECT_FALSE(npotRefused.ok);
}

// ---------------------------------------------------------------------------- PKM, DDS, KTX

TEST_F(ImageTest, PkmMatchesTheReferenceDecoder) {
    for (const char* name : {"opaque.pkm", "odd.pkm"}) {
        Decoded etc(name);
        ASSERT_TRUE(etc.ok) << name;
        EXPECT_EQ(etc->getFileType(), Image::Format::ETC);
        EXPECT_EQ(etc->getRenderFormat(), PixelFormat::RGB888);
        EXPECT_TRUE(etc->hasPremultipliedAlpha());  // the default stays
        EXPECT_EQ(etc.pixels(), readFixture(std::string(name) + ".rgb")) << name;
    }
    Decoded odd("odd.pkm");
    // The size is that of the picture, not of its blocks: 4x4 blocks cover 16x12 pixels, and the
    // surplus columns and rows are cut off.
    EXPECT_EQ(odd->getWidth(), 14);
    EXPECT_EQ(odd->getHeight(), 10);
}

TEST_F(ImageTest, TruncatedPkmFails) {
    Bytes pkm = readFixture("opaque.pkm");
    // One byte less leaves the last block incomplete, which must refuse the whole file and not
    // just that block.
    pkm.pop_back();
    Decoded etc(pkm);
    EXPECT_FALSE(etc.ok);
}

TEST_F(ImageTest, DdsDecodesEveryLevel) {
    struct Case {
        const char* fixture;
        // Colours expand by shifting (31 -> 248) and thirds are (x * 21) >> 6; the tool
        // expands exactly (31 -> 255) and divides by 3.
        int tolerance;
    } cases[] = {{"grad_dxt5.dds", 12}, {"grad_dxt1.dds", 12}};
    for (const Case& c : cases) {
        Decoded dds(c.fixture);
        ASSERT_TRUE(dds.ok) << c.fixture;
        EXPECT_EQ(dds->getFileType(), Image::Format::S3TC);
        EXPECT_EQ(dds->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_FALSE(dds->hasPremultipliedAlpha());
        ASSERT_EQ(dds->getNumberOfMipmaps(), 5);
        // Halving from 16 down to 1 gives five levels of 1024, 256, 64, 16 and 4 bytes in RGBA.
        const int sizes[] = {16 * 16 * 4, 8 * 8 * 4, 4 * 4 * 4, 2 * 2 * 4, 1 * 1 * 4};
        // Levels lie back to back from the start of the buffer, at offsets 0, 1024, 1280, 1344 and
        // 1360. The running address then ends at 1364, which must be the whole length.
        unsigned char* expectedAddress = dds->getData();
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(dds->getMipmaps()[i].len, sizes[i]);
            EXPECT_EQ(dds->getMipmaps()[i].address, expectedAddress);
            expectedAddress += sizes[i];
        }
        EXPECT_EQ(dds->getDataLen(), expectedAddress - dds->getData());
        const Bytes level0(dds->getData(), dds->getData() + sizes[0]);
        EXPECT_TRUE(near(level0, readFixture(std::string(c.fixture) + ".rgba"), c.tolerance)) << c.fixture;
        // Levels below 4x4 are not whole blocks and stay zero.
        const tessera::MipmapInfo& tiny = dds->getMipmaps()[3];
        EXPECT_EQ(Bytes(tiny.address, tiny.address + tiny.len), Bytes(16, 0));
    }
}

namespace {

// The header takes 128 bytes: the 4-letter tag and 124 bytes of fields, with height stored before
// width. The code must point to at least four characters, as four are copied. The payload is zero,
// and its size is free to contradict the header.
Bytes ddsFile(uint32_t width, uint32_t height, uint32_t mipmaps, const char* fourCC, size_t payload) {
    Bytes d(128 + payload, 0);
    std::memcpy(&d[0], "DDS ", 4);
    std::memcpy(&d[12], &height, 4);
    std::memcpy(&d[16], &width, 4);
    std::memcpy(&d[28], &mipmaps, 4);
    std::memcpy(&d[84], fourCC, 4);
    return d;
}

// The header takes 64 bytes, starting with a 12-byte identifier. The remaining bytes must cover
// the key-value data and, for each level, a 4-byte size field and its blocks; they are zero, size
// fields included.
Bytes ktxFile(uint32_t width, uint32_t height, uint32_t format, uint32_t mipmaps, uint32_t kv, size_t rest) {
    Bytes k(64 + rest, 0);
    std::memcpy(&k[0], "\xabKTX 11\xbb\r\n\x1a\n", 12);
    std::memcpy(&k[28], &format, 4);
    std::memcpy(&k[36], &width, 4);
    std::memcpy(&k[40], &height, 4);
    std::memcpy(&k[56], &mipmaps, 4);
    std::memcpy(&k[60], &kv, 4);
    return k;
}

} // namespace

TEST_F(ImageTest, BadDdsAndKtxFilesFail) {
    // Cut to 100 bytes after being built, so the tag is there but the 128-byte header is not
    // complete.
    Bytes shortDds = ddsFile(4, 4, 1, "DXT1", 0);
    shortDds.resize(100);
    // An 8x8 picture has four blocks: 64 bytes in DXT5, where 63 are given, and 32 in DXT1. The
    // missing-level case holds the 32 and the 8 of its first two levels and nothing for the other
    // two. In the KTX case for the second level, 2 bytes are left where a 4-byte size field should
    // start.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"dds shorter than its header", shortDds},
        {"dds payload cut", ddsFile(8, 8, 1, "DXT5", 63)},
        {"dds missing mip level", ddsFile(8, 8, 4, "DXT1", 32 + 8)},
        {"ktx key-value data past the file", ktxFile(4, 4, 0x8C92, 1, 4096, 12)},
        {"ktx level cut", ktxFile(8, 8, 0x8C92, 1, 0, 4 + 31)},
        {"ktx second level without its size field", ktxFile(8, 8, 0x8C92, 2, 0, 4 + 32 + 2)},
        {"ktx unknown internal format", ktxFile(4096, 4096, 0x1234, 1, 0, 4)},
        {"dds wider than any texture", ddsFile(1u << 17, 4, 1, "DXT1", 64)},
        {"ktx taller than any texture", ktxFile(4, 0x7FFFFFFF, 0x8C92, 1, 0, 12)},
    };
    for (const Case& c : cases) {
        Decoded image(c.bytes);
        EXPECT_FALSE(image.ok) << c.name;
    }
}

TEST_F(ImageTest, DdsWithoutADxtCodeIsRefusedNamingTheFileAndTheCode) {
    // ImageMagick's plain-pixel DDS has no four-character code: it used to load as a
    // picture of transparent black.
    Image* plain = new Image();
    LogCapture log;
    // Loaded by path, unlike the cases below, because the message has to name the file.
    EXPECT_FALSE(plain->initWithImageFile(fixturePath("uncompressed.dds")));
    plain->release();
    // The refusal is reported once, not again by the callers further up.
    EXPECT_EQ(log.count("four-character code"), 1);
    EXPECT_TRUE(log.contains("DDS " + fixturePath("uncompressed.dds") + " has the four-character code 0x00000000"));

    // Codes of other block formats, from bytes held in memory.
    for (const char* code : {"DXT2", "DXT4", "ATI2"}) {
        LogCapture codes;
        // 16 bytes are enough for one block of either size, so the code is the reason for the
        // refusal and not the length.
        Decoded other(ddsFile(4, 4, 1, code, 16));
        EXPECT_FALSE(other.ok) << code;
        EXPECT_TRUE(codes.contains("DDS data has the four-character code \"" + std::string(code) + "\"")) << code;
    }
    // The three codes read stay readable.
    for (const char* code : {"DXT1", "DXT3", "DXT5"}) {
        EXPECT_TRUE(Decoded(ddsFile(4, 4, 1, code, 16)).ok) << code;
    }
}

TEST_F(ImageTest, KtxAtcLevelsAndAlphaKinds) {
    const Bytes source = readFixture("atc_src.rgba");  // 16x8, left half opaque, right half alpha 128
    Decoded rgb("atc_rgb.ktx");
    ASSERT_TRUE(rgb.ok);
    EXPECT_EQ(rgb->getFileType(), Image::Format::ATITC);
    EXPECT_EQ(rgb->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(rgb->hasPremultipliedAlpha());  // the default stays
    ASSERT_EQ(rgb->getNumberOfMipmaps(), 2);
    EXPECT_EQ(rgb->getMipmaps()[1].len, 8 * 4 * 4);
    // This kind of ATC block carries no alpha and decodes as opaque, so the alpha bytes of the
    // reference are set to 255 before comparing.
    Bytes opaqueSource = source;
    for (size_t i = 3; i < opaqueSource.size(); i += 4) {
        opaqueSource[i] = 255;
    }
    // Just the first level, 16 * 8 * 4 = 512 bytes, is compared; a smaller level follows it.
    EXPECT_TRUE(near(Bytes(rgb->getData(), rgb->getData() + 16 * 8 * 4), opaqueSource, 8));

    Decoded explicitAlpha("atc_explicit.ktx");
    ASSERT_TRUE(explicitAlpha.ok);
    // Four bits of alpha: a comes back as (a >> 4) * 17.
    EXPECT_TRUE(near(explicitAlpha.pixels(), source, 16));
    // The alpha of pixel 9 in the top row, which lies in the half with alpha 128: 128 >> 4 = 8,
    // and 8 * 17 = 136.
    const unsigned char halfAlpha = source[(8 + 1) * 4 + 3];
    EXPECT_EQ(explicitAlpha.pixels()[(8 + 1) * 4 + 3], (halfAlpha >> 4) * 17);

    Decoded interpolated("atc_interpolated.ktx");
    ASSERT_TRUE(interpolated.ok);
    EXPECT_TRUE(near(interpolated.pixels(), source, 8));
    // The end values of this kind of alpha block have 8 bits, so a block with a uniform alpha
    // gives it back exactly, where the explicit kind above turned 128 into 136.
    EXPECT_EQ(interpolated.pixels()[(8 + 1) * 4 + 3], source[(8 + 1) * 4 + 3]);
}

// ---------------------------------------------------------------------------- damaged containers

namespace {

// Takes the buffer by value and returns the changed copy, so the original stays whole for
// comparison. The number is written in the machine's byte order, and the caller keeps at + 4
// within the buffer.
Bytes with32(Bytes bytes, size_t at, uint32_t value) {
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
}

// Writes the high byte first, as PKM does. TGA stores its sizes low byte first, but the zeros
// written there read the same either way.
Bytes withBE16(Bytes bytes, size_t at, unsigned value) {
    bytes[at] = static_cast<unsigned char>(value >> 8);
    bytes[at + 1] = static_cast<unsigned char>(value);
    return bytes;
}

// The count must not exceed the size: the subtraction is unsigned and would wrap to a huge length.
Bytes cutBy(Bytes bytes, size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
}

} // namespace

TEST_F(ImageTest, DamagedContainersAreRefusedWithTheReason) {
    // Real files with one field or one byte spoiled; each whole file loads.
    const Bytes pvr2 = readFixture("rgb565_v2.pvr");        // 4x4, one level of 32 bytes
    const Bytes pvr3 = readFixture("rgba8888_v3.pvr");      // 8x6, 2 levels, 8 bytes of metadata
    const Bytes pvrtc2 = readFixture("pvrtc2_v3.pvr");      // 16x8 PVRTC 2bpp
    const Bytes ktx = readFixture("atc_rgb.ktx");           // 16x8, 2 levels, 16 bytes of key-value data
    const Bytes pkm = readFixture("opaque.pkm");            // 16x12
    const Bytes dds = readFixture("grad_dxt1.dds");         // 16x16, 5 levels
    const Bytes tga = readFixture("src_topdown.tga");       // 16x12, 32 bits
    // The KTX size field lies at 64 + 16, behind the header and the key-value data; 16x8 pixels
    // are 4 * 2 blocks of 8 bytes, so 64 is right and 63 is not. The taller PKM changes the
    // heights at offsets 10 and 14 together, so the header agrees with itself and the missing
    // blocks are what is noticed.
    struct Case {
        const char* name;
        // The undamaged file, loaded first in the loop: a refusal then has to come from the
        // damage.
        const Bytes* whole;
        Bytes damaged;
        const char* logged;
    } cases[] = {
        // What the fuzzer found: a header naming no level left the file's bytes standing
        // in for a picture they are far too short for.
        {"pvr v2 data length zero", &pvr2, with32(pvr2, 20, 0), "PVR file holds no level"},
        {"pvr v2 data length a byte short", &pvr2, with32(pvr2, 20, 31), "runs past the data length"},
        {"pvr v3 mipmap count zero", &pvr3, with32(pvr3, 44, 0), "PVR file holds no level"},
        {"pvr v3 last byte cut", &pvr3, cutBy(pvr3, 1), "runs past the file"},
        {"pvr v3 PVRTC 2bpp under its 16x8 minimum", &pvrtc2, cutBy(pvrtc2, 1), "runs past the file"},
        {"ktx level size field disagrees", &ktx, with32(ktx, 64 + 16, 63), "claims 63 bytes, its blocks take 64"},
        {"ktx last byte cut", &ktx, cutBy(ktx, 1), "KTX level 1 (8x4) runs past the file"},
        {"pkm last byte cut", &pkm, cutBy(pkm, 1), "PKM blocks for 16x12 run past the file"},
        {"pkm a block row taller", &pkm, withBE16(withBE16(pkm, 10, 16), 14, 16), "PKM blocks for 16x16"},
        {"dds last byte cut", &dds, cutBy(dds, 1), "DDS level 4 (1x1) runs past the file"},
        {"dds no width", &dds, with32(dds, 16, 0), "DDS size 0x16 is not supported"},
        {"tga last byte cut", &tga, cutBy(tga, 1), "TGA status"},
        // Refused by the check every reader's result passes, not by the TGA reader.
        {"tga no width", &tga, withBE16(tga, 12, 0), "a picture of 0x12 pixels is refused"},
        {"tga no height", &tga, withBE16(tga, 14, 0), "a picture of 16x0 pixels is refused"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Decoded(*c.whole).ok) << c.name;
        LogCapture capture;
        Decoded damaged(c.damaged);
        EXPECT_FALSE(damaged.ok) << c.name;
        // After a refusal the object can still be asked, and it holds no pixels, not even a
        // partial picture.
        EXPECT_EQ(damaged->getData(), nullptr) << c.name;
        EXPECT_TRUE(capture.contains(c.logged)) << c.name << ": " << (capture.all().empty() ? "" : capture.all().back());
    }
}

// ---------------------------------------------------------------------------- TGA

TEST_F(ImageTest, TgaRowsComeOutBottomUpWhateverTheFileOrder) {
    // The file order differs; the decoded rows do not: bottom row first.
    const Bytes expected = flipRows(readFixture("src.rgba"), 16, 12, 4);
    // The four files cover both row orders, each raw and run-length coded, and must give identical
    // bytes.
    for (const char* name : {"src_bottomup.tga", "src_topdown.tga", "src_rle.tga", "src_topdown_rle.tga"}) {
        Decoded tga(name);
        ASSERT_TRUE(tga.ok) << name;
        EXPECT_EQ(tga->getFileType(), Image::Format::TGA);
        EXPECT_EQ(tga->getRenderFormat(), PixelFormat::RGBA8888);
        // The pixels have alpha, but it is handed out as stored, without premultiplying.
        EXPECT_FALSE(tga->hasPremultipliedAlpha());
        EXPECT_TRUE(near(tga.pixels(), expected, 0)) << name;
    }
}

TEST_F(ImageTest, TgaRgbAndGrey) {
    Decoded rgb("opaque_rle.tga");
    ASSERT_TRUE(rgb.ok);
    EXPECT_EQ(rgb->getRenderFormat(), PixelFormat::RGB888);
    // TGA stores blue first, so this comparison with an RGB reference also checks that the
    // channels were swapped.
    EXPECT_EQ(rgb.pixels(), flipRows(readFixture("opaque.rgb"), 16, 12, 3));
    Decoded grey("grey.tga");
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey->getRenderFormat(), PixelFormat::I8);
    EXPECT_EQ(grey.pixels(), flipRows(readFixture("grey8.gray"), 16, 12, 1));
}

namespace {

// An 18-byte header with no identification field and no colour map. Sizes are stored low byte
// first, and a descriptor of 0 means the bottom row comes first. Types used here: 1 colour-mapped,
// 2 raw colour, 3 raw grey, 10 run-length colour.
Bytes tgaHeader(unsigned char type, int width, int height, unsigned char bits, unsigned char descriptor = 0) {
    Bytes h(18, 0);
    h[2] = type;
    h[12] = static_cast<unsigned char>(width);
    h[13] = static_cast<unsigned char>(width >> 8);
    h[14] = static_cast<unsigned char>(height);
    h[15] = static_cast<unsigned char>(height >> 8);
    h[16] = bits;
    h[17] = descriptor;
    return h;
}

} // namespace

TEST_F(ImageTest, TgaRunLongerThanTheImageStopsAtItsEnd) {
    Bytes tga = tgaHeader(10, 2, 2, 32);
    // The high bit of 0xFF marks a run and its low seven bits hold the length less one: 127 + 1 =
    // 128. The picture has 4 pixels, so the other 124 must not be written anywhere.
    const unsigned char packet[] = {0xFF, 1, 2, 3, 4};  // a run of 128 pixels
    tga.insert(tga.end(), packet, packet + sizeof(packet));
    tessera::tImageTGA* record = tessera::tgaLoadBuffer(tga.data(), static_cast<ssize_t>(tga.size()));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->status, tessera::TGA_OK);
    for (int i = 0; i < 4; ++i) {
        // The file order is blue, green, red, alpha; 1, 2, 3, 4 therefore becomes 3, 2, 1, 4.
        EXPECT_EQ(Bytes(record->imageData + i * 4, record->imageData + i * 4 + 4), (Bytes{3, 2, 1, 4}));
    }
    tessera::tgaDestroy(record);
}

TEST_F(ImageTest, BadTgaFilesFail) {
    Bytes idPastEnd = tgaHeader(2, 1, 1, 24);
    idPastEnd[0] = 200;  // identification field longer than the file
    // The field would end at 18 + 200 = 218, while the file has 21 bytes. The three bytes present
    // would be enough for the single pixel itself.
    idPastEnd.resize(18 + 3);
    Bytes mapPastEnd = tgaHeader(2, 1, 1, 24);
    mapPastEnd[1] = 1;
    // The entry count is at offset 5 and the bits per entry at 7. The map would take 255 * 3 = 765
    // bytes.
    mapPastEnd[5] = 0xFF;  // 255 entries of 24 bits
    mapPastEnd[7] = 24;
    mapPastEnd.resize(18 + 3);
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
    } cases[] = {
        {"header cut", Bytes(10, 0), tessera::TGA_ERROR_MEMORY},
        {"colour-mapped", withPayload(tgaHeader(1, 1, 1, 8), 4), tessera::TGA_ERROR_INDEXED_COLOR},
        {"unknown type", withPayload(tgaHeader(7, 1, 1, 8), 4), tessera::TGA_ERROR_COMPRESSED_FILE},
        {"raw pixels cut", withPayload(tgaHeader(2, 4, 4, 32), 63), tessera::TGA_ERROR_READING_FILE},
        // 65535 x 65535 from a few bytes of run-length data: never allocated.
        {"run-length data far too short", withPayload(tgaHeader(10, 0xFFFF, 0xFFFF, 32), 10),
         tessera::TGA_ERROR_READING_FILE},
        {"identification field past the end", idPastEnd, tessera::TGA_ERROR_READING_FILE},
        {"colour map past the end", mapPastEnd, tessera::TGA_ERROR_READING_FILE},
    };
    // Checked on two levels: the TGA loader reports the exact status, and Image turns any of them
    // into a failed load.
    for (const Case& c : cases) {
        tessera::tImageTGA* record = tessera::tgaLoadBuffer(c.bytes.data(), static_cast<ssize_t>(c.bytes.size()));
        // The loader returns a record even when it refuses the data, so the reason can be read
        // from it. The record has to be destroyed in that case too.
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->status, c.status) << c.name;
        tessera::tgaDestroy(record);
        Decoded image(c.bytes);
        EXPECT_FALSE(image.ok) << c.name;
    }
    // The two bytes of the single pixel are present, so the depth is what gets it refused.
    Decoded grey16(withPayload(tgaHeader(3, 1, 1, 16), 2));
    EXPECT_FALSE(grey16.ok);  // grey must be 8 bits
}

// ---------------------------------------------------------------------------- every reader stays inside its bytes

TEST_F(ImageTest, EveryPrefixOfEveryFixtureIsSafe) {
    // Under the sanitizer this finds any read past the given bytes; elsewhere it
    // checks that cut files never crash and that no prefix is mistaken for the whole.
    const char* fixtures[] = {"src.png", "palette_trns.png", "grey1.png", "rgb.jpg", "src_le.tiff",
                              "src_be.tiff", "alpha_lossless.webp", "opaque_lossy.webp", "rgba8888_mips_v2.pvr",
                              "rgba8888_v3.pvr", "pvrtc4_v2.pvr", "pvrtc2_v3.pvr", "etc1_v3.pvr", "odd.pkm",
                              "grad_dxt5.dds", "grad_dxt1.dds", "atc_rgb.ktx", "atc_explicit.ktx",
                              "src_rle.tga", "src_topdown.tga", "src_bottomup.tga", "src.png.gz",
                              "rgba8888_v3.pvr.tsz", "jpeg_progressive.jpg", "jpeg_arith_progressive.jpg",
                              "jpeg_multiscan.jpg", "grey_alpha16.tiff", "grey_alpha8_separate.tiff",
                              "grey_alpha16_tiled_bottomleft.tiff"};
    for (const char* name : fixtures) {
        const Bytes whole = readFixture(name);
        // The length stops one short of the whole, so every input is truly cut; it starts at 0,
        // which covers the empty buffer too.
        for (size_t length = 0; length < whole.size(); ++length) {
            Decoded image(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            if (image.ok) {
                // A prefix may decode only when the missing bytes were not pixels.
                ASSERT_LE(image->getDataLen(), static_cast<ssize_t>(1) << 20) << name << " at " << length;
            }
        }
    }
}

// ---------------------------------------------------------------------------- raw data and saving

TEST_F(ImageTest, RawDataIsCopiedAsRGBA) {
    Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    Image* image = new Image();
    // One object is used for the whole test: the two refusals must leave it fit for the later
    // successful call. This one has a width of zero.
    EXPECT_FALSE(image->initWithRawData(pixels.data(), 8, 0, 1, 8));
    // Two pixels take 2 * 1 * 4 = 8 bytes and the stated length is 4.
    EXPECT_FALSE(image->initWithRawData(pixels.data(), 4, 2, 1, 8));  // short buffer
    // The 16 bits passed here do not change the layout: the length checked below is still 8 bytes
    // and the format RGBA8888.
    ASSERT_TRUE(image->initWithRawData(pixels.data(), 8, 2, 1, 16, true));
    // Changing the source afterwards shows whether the picture has its own copy of the pixels.
    pixels[0] = 99;
    EXPECT_EQ(image->getData()[0], 1);
    EXPECT_EQ(image->getDataLen(), 8);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    // Raw pixels come from no file format, so none is reported.
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    image->release();
}

namespace {

class ImageSaveTest : public ImageTest {
protected:
    // The base SetUp is called by hand because an override replaces it; without the call,
    // capabilities from an earlier test would remain. A failed assertion here keeps the test body
    // from running.
    void SetUp() override {
        ImageTest::SetUp();
        ASSERT_FALSE(tmp.path().empty());
        dir = tmp.path() + "/";
    }
    // Reads the whole file unchanged. A file that cannot be opened gives an empty result, which
    // the callers' checks then catch.
    Bytes fileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    tessera::testing::TempDir tmp{"tessera-images"};
    std::string dir;
};

} // namespace

TEST_F(ImageSaveTest, PngRoundTripKeepsAlpha) {
    Decoded png("src.png");
    ASSERT_TRUE(png.ok);
    const std::string path = dir + "shot.PNG.tmp";  // ".png" is found after lower-casing
    ASSERT_TRUE(png->saveToFile(path, false));
    const Bytes saved = fileBytes(path);
    ASSERT_GT(saved.size(), 8u);
    EXPECT_EQ(saved[0], 0x89);
    Decoded again(saved);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again->getRenderFormat(), PixelFormat::RGBA8888);
    // Loading premultiplies, so saving has to divide the alpha out first, or partly transparent
    // pixels would come back darker. Undoing and redoing the multiplication may cost 1.
    EXPECT_TRUE(near(again.pixels(), png.pixels(), 1));
    // The name with ".part" appended must be gone after a successful save.
    EXPECT_FALSE(fs::exists(path + ".part"));
}

TEST_F(ImageSaveTest, PngToRgbDropsAlpha) {
    Decoded png("src.png");
    ASSERT_TRUE(png.ok);
    // The second argument asks for RGB, so the alpha channel is left out although PNG could hold
    // it.
    ASSERT_TRUE(png->saveToFile(dir + "rgb.png", true));
    Decoded again(fileBytes(dir + "rgb.png"));
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again->getRenderFormat(), PixelFormat::RGB888);
}

TEST_F(ImageSaveTest, JpegFromRgbaWritesRgb) {
    Decoded png("src.png");
    ASSERT_TRUE(png.ok);
    // RGB is not asked for here, but JPEG has no alpha channel, so three channels are written
    // anyway.
    ASSERT_TRUE(png->saveToFile(dir + "a.jpg", false));
    Decoded again(fileBytes(dir + "a.jpg"));
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again->getFileType(), Image::Format::JPG);
    EXPECT_EQ(again->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(again->getWidth(), 16);
    // Quality 100: the opaque red quadrant survives almost unchanged.
    EXPECT_TRUE(near(Bytes(again->getData(), again->getData() + 3), Bytes{255, 0, 0}, 4));
}

TEST_F(ImageSaveTest, SaveReportsWhatReallyHappened) {
    Decoded png("src.png");
    ASSERT_TRUE(png.ok);
    // Saving does not create missing directories; it fails and leaves nothing behind.
    EXPECT_FALSE(png->saveToFile(dir + "missing/dir/x.png", false));
    EXPECT_FALSE(fs::exists(dir + "missing"));

    // An AI88 image cannot be written; an earlier file of that name is kept.
    Decoded greyAlpha("grey_alpha.png");
    ASSERT_TRUE(greyAlpha.ok);
    const std::string path = dir + "keep.png";
    // Saves a good picture under the name first, so that the failing save below has something it
    // could destroy.
    ASSERT_TRUE(png->saveToFile(path, false));
    const Bytes before = fileBytes(path);
    EXPECT_FALSE(greyAlpha->saveToFile(path, false));
    // Compared byte for byte: a save that opened the target before checking the format would have
    // emptied it.
    EXPECT_EQ(fileBytes(path), before);
}

// ---------------------------------------------------------------------------- files

TEST_F(ImageTest, ImageFileThroughTheSearchPaths) {
    // The directory is changed before the FileUtils instance is dropped, so the instance made by
    // the next lookup starts from the fixtures.
    tessera::host::setBundleDirectory(fixturePath(""));
    tessera::FileUtils::destroyInstance();
    Image* image = new Image();
    EXPECT_TRUE(image->initWithImageFile("src.png"));
    // The name was relative, and the path kept is the full one that the search found.
    EXPECT_EQ(image->getFilePath(), fixturePath("src.png"));
    image->release();

    Image* missing = new Image();
    EXPECT_FALSE(missing->initWithImageFile("no-such-image.png"));
    // After a failed load the path stays empty and does not keep the name that was asked for.
    EXPECT_EQ(missing->getFilePath(), "");
    missing->release();

    Image* threadSafe = new Image();
    // This variant is given a full path and keeps it as passed.
    EXPECT_TRUE(threadSafe->initWithImageFileThreadSafe(fixturePath("grey8.png")));
    EXPECT_EQ(threadSafe->getFilePath(), fixturePath("grey8.png"));
    threadSafe->release();

    // The loader that takes a path instead of a buffer follows the same rules: check the status,
    // then destroy the record.
    tessera::tImageTGA* record = tessera::tgaLoad(fixturePath("src_rle.tga"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->status, tessera::TGA_OK);
    tessera::tgaDestroy(record);

    // The instance and the directory are process-wide and not covered by the fixture's reset, so
    // they are put back here; otherwise later tests would search the fixtures.
    tessera::FileUtils::destroyInstance();
    tessera::host::setBundleDirectory("");
}
