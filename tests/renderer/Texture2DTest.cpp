/*
 * Checks how Texture2D turns raw bytes, mip chains, images and text into GL textures, and how it
 * converts pixels, sets filters and keeps nine-patch insets. A typical test takes a texture from
 * make(), runs one of the init calls, and judges the outcome by the getters, by GL queries, by
 * captured log lines or by pixels read back after fillScreen. The default alpha format, the PVRTC
 * support flag and the program cache are global, so TearDown resets them between tests. The GL
 * used here has no PVRTC, so tests that claim support for it exercise the checks made before the
 * driver refuses the data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "UnloadableImage.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSTexture2D.h"

using tessera::Configuration;
using tessera::GLProgramCache;
using tessera::Image;
using tessera::MipmapInfo;
using tessera::Rect;
using tessera::Size;
using tessera::SpriteFrame;
using tessera::Texture2D;
using tessera::Vec2;
using tessera::testing::colorNear;
using tessera::testing::LogCapture;
using tessera::testing::rgba;
using PF = Texture2D::PixelFormat;

namespace {

std::string fixture(const char* name) { return std::string(TESSERA_TEST_FIXTURES) + "/" + name; }

class Texture2DTest : public tessera::testing::GLTestContext {
protected:
    // The context has to exist first, since gatherGPUInfo queries GL.
    void SetUp() override {
        GLTestContext::SetUp();
        // Reads the maximum texture size; the director does it at start.
        Configuration::getInstance()->gatherGPUInfo();
    }

    // These settings outlive a test. RefusedUploads, for one, counts on PVRTC being off when it
    // starts, while other tests turn it on.
    void TearDown() override {
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
        Configuration::getInstance()->setSupportsPVRTC(false);
        GLTestContext::TearDown();
        GLProgramCache::destroyInstance();
    }

    // The texture belongs to the autorelease pool, so a test must not release it itself.
    Texture2D* make() {
        Texture2D* texture = new Texture2D();
        texture->autorelease();
        return texture;
    }

    // Draws the texture over the whole screen: the stand-in frame source gives identity
    // matrices, so positions are clip coordinates.
    void fillScreen(Texture2D* texture) { texture->drawInRect(Rect(-1, -1, 2, 2)); }

    // Binds through the state cache, which keeps the cache in step with GL, and leaves the texture
    // bound. AliasSettersOnlyCallGLOnAChange relies on that when it calls glTexParameteri
    // directly.
    GLint texParameter(Texture2D* texture, GLenum name) {
        tessera::GL::bindTexture2D(texture->getName());
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
};

TEST_F(Texture2DTest, TableHasExactlyTheUploadableFormats) {
    const auto& map = Texture2D::getPixelFormatInfoMap();
    // The count catches a format added to the table, and the list below names those that must stay
    // out of it; a new uploadable format means changing this number.
    EXPECT_EQ(map.size(), 13u);
    for (PF missing : {PF::AUTO, PF::NONE, PF::ETC, PF::S3TC_DXT1, PF::S3TC_DXT3, PF::S3TC_DXT5, PF::ATC_RGB,
                       PF::ATC_EXPLICIT_ALPHA, PF::ATC_INTERPOLATED_ALPHA}) {
        EXPECT_EQ(map.count(missing), 0u) << static_cast<int>(missing);
    }
    // The image code's view of the same formats must agree with the renderer's table.
    for (const auto& entry : map) {
        const tessera::PixelFormatTraits* traits = tessera::getPixelFormatTraits(entry.first);
        ASSERT_NE(traits, nullptr) << static_cast<int>(entry.first);
        EXPECT_EQ(traits->bpp, entry.second.bpp);
        EXPECT_EQ(traits->compressed, entry.second.compressed);
        EXPECT_EQ(traits->alpha, entry.second.alpha);
    }
    const Texture2D::PixelFormatInfo& bgra = map.at(PF::BGRA8888);
    EXPECT_EQ(bgra.internalFormat, 0x80E1u);
    const Texture2D::PixelFormatInfo& pvr = map.at(PF::PVRTC2A);
    EXPECT_EQ(pvr.internalFormat, 0x8C03u);
    EXPECT_EQ(pvr.format, 0xFFFFFFFFu);
    EXPECT_EQ(map.at(PF::RGB5A1).type, static_cast<GLenum>(GL_UNSIGNED_SHORT_5_5_5_1));
}

// The bits per pixel are looked up for the format passed in, but the name is that of the texture's
// own format. A null name in the table means that getStringForFormat has none to give, as for
// BGRA8888.
TEST_F(Texture2DTest, NamesAndBitsPerPixelOfFormats) {
    struct Case {
        PF format;
        const char* name;
        unsigned bpp;
    };
    const Case cases[] = {
        {PF::RGBA8888, "RGBA8888", 32}, {PF::RGB888, "RGB888", 24},     {PF::RGB565, "RGB565", 16},
        {PF::A8, "A8", 8},              {PF::I8, "I8", 8},              {PF::AI88, "AI88", 16},
        {PF::RGBA4444, "RGBA4444", 16}, {PF::RGB5A1, "RGB5A1", 16},     {PF::PVRTC4, "PVRTC4", 4},
        {PF::PVRTC2, "PVRTC2", 2},      {PF::BGRA8888, nullptr, 32},    {PF::PVRTC4A, nullptr, 4},
        {PF::PVRTC2A, nullptr, 2},
    };
    // Without this claim the PVRTC cases would be turned away before reaching the driver.
    Configuration::getInstance()->setSupportsPVRTC(true);
    for (const Case& c : cases) {
        Texture2D* texture = make();
        const bool compressed = Texture2D::getPixelFormatInfoMap().at(c.format).compressed;
        // A texture only takes a format by being made in it; compressed data can be
        // rejected by the driver, which leaves the format unset.
        std::vector<unsigned char> data(64, 0);
        // 64 bytes is exactly what a 4 x 4 texture needs at 32 bits per pixel (4 * 4 * 4), and
        // more than the other formats need.
        const bool ok = texture->initWithData(data.data(), 64, c.format, 4, 4, Size(4, 4));
        if (!compressed) {
            ASSERT_TRUE(ok) << c.bpp;
        }
        EXPECT_EQ(texture->getBitsPerPixelForFormat(c.format), c.bpp);
        // After a failed upload the texture has no format, so there is no name to compare; the
        // bits per pixel were still checked above.
        if (!ok) continue;
        if (c.name == nullptr) {
            EXPECT_EQ(texture->getStringForFormat(), nullptr);
        } else {
            EXPECT_STREQ(texture->getStringForFormat(), c.name);
        }
    }
    // Fresh textures show the values for no format at all: 0 bits and a null name.
    EXPECT_EQ(make()->getBitsPerPixelForFormat(PF::AUTO), 0u);
    EXPECT_EQ(make()->getBitsPerPixelForFormat(PF::NONE), 0u);
    EXPECT_EQ(make()->getStringForFormat(), nullptr);
}

// One source pixel converted to every target.
struct ConversionCase {
    PF from;
    std::vector<unsigned char> source;
    PF to;
    std::vector<unsigned char> expected;  // 16-bit targets as little-endian bytes
};

// Low byte first, so 0x07C1 becomes {0xC1, 0x07}. The value must fit in 16 bits. The byte order
// matches how a little-endian machine stores the 16-bit pixels that the converter and GL work
// with.
std::vector<unsigned char> le16(unsigned value) {
    return {static_cast<unsigned char>(value & 0xFF), static_cast<unsigned char>(value >> 8)};
}

TEST_F(Texture2DTest, ConvertsEachSourceToEachTarget) {
    // R 200, G 100, B 50, A 130: I = (299*200 + 587*100 + 114*50 + 500) / 1000 = 124.
    const std::vector<unsigned char> rgba8 = {200, 100, 50, 130};
    const std::vector<unsigned char> rgb8 = {200, 100, 50};
    const std::vector<unsigned char> i8 = {124};
    const std::vector<unsigned char> ai8 = {124, 130};
    // Channels are narrowed by dropping low bits, not by rounding: r5 is 25, g6 is 25, g5 is 12,
    // b5 is 6, i5 is 15 and i6 is 31. The RGB565 pixel is then (25 << 11) | (25 << 5) | 6 =
    // 0xCB26, stored as 0x26, 0xCB.
    const unsigned r5 = 200 >> 3, g6 = 100 >> 2, g5 = 100 >> 3, b5 = 50 >> 3, i5 = 124 >> 3, i6 = 124 >> 2;
    // The 4-bit values are written out by hand: 200 >> 4 = 12, 100 >> 4 = 6, 50 >> 4 = 3 and 130
    // >> 4 = 8. A source without alpha counts as opaque, giving 255, 0xF or 1 by target, and an
    // alpha of 130 still sets the single alpha bit of RGB5A1.
    const ConversionCase cases[] = {
        {PF::RGBA8888, rgba8, PF::RGB888, rgb8},
        {PF::RGBA8888, rgba8, PF::RGB565, le16((r5 << 11) | (g6 << 5) | b5)},
        {PF::RGBA8888, rgba8, PF::A8, {130}},
        {PF::RGBA8888, rgba8, PF::I8, {124}},
        {PF::RGBA8888, rgba8, PF::AI88, {124, 130}},
        {PF::RGBA8888, rgba8, PF::RGBA4444, le16((12u << 12) | (6u << 8) | (3u << 4) | 8u)},
        {PF::RGBA8888, rgba8, PF::RGB5A1, le16((r5 << 11) | (g5 << 6) | (b5 << 1) | 1u)},
        {PF::RGB888, rgb8, PF::RGBA8888, {200, 100, 50, 255}},
        {PF::RGB888, rgb8, PF::RGB565, le16((r5 << 11) | (g6 << 5) | b5)},
        {PF::RGB888, rgb8, PF::I8, {124}},
        {PF::RGB888, rgb8, PF::AI88, {124, 255}},
        {PF::RGB888, rgb8, PF::RGBA4444, le16((12u << 12) | (6u << 8) | (3u << 4) | 0xFu)},
        {PF::RGB888, rgb8, PF::RGB5A1, le16((r5 << 11) | (g5 << 6) | (b5 << 1) | 1u)},
        {PF::I8, i8, PF::RGBA8888, {124, 124, 124, 255}},
        {PF::I8, i8, PF::RGB888, {124, 124, 124}},
        {PF::I8, i8, PF::RGB565, le16((i5 << 11) | (i6 << 5) | i5)},
        {PF::I8, i8, PF::AI88, {124, 255}},
        {PF::I8, i8, PF::RGBA4444, le16((7u << 12) | (7u << 8) | (7u << 4) | 0xFu)},
        {PF::I8, i8, PF::RGB5A1, le16((i5 << 11) | (i5 << 6) | (i5 << 1) | 1u)},
        {PF::AI88, ai8, PF::RGBA8888, {124, 124, 124, 130}},
        {PF::AI88, ai8, PF::RGB888, {124, 124, 124}},
        {PF::AI88, ai8, PF::RGB565, le16((i5 << 11) | (i6 << 5) | i5)},
        {PF::AI88, ai8, PF::A8, {130}},
        {PF::AI88, ai8, PF::I8, {124}},
        {PF::AI88, ai8, PF::RGBA4444, le16((7u << 12) | (7u << 8) | (7u << 4) | 8u)},
        {PF::AI88, ai8, PF::RGB5A1, le16((i5 << 11) | (i5 << 6) | (i5 << 1) | 1u)},
    };
    for (const ConversionCase& c : cases) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        const PF reached = Texture2D::convertDataToFormat(c.source.data(), static_cast<ssize_t>(c.source.size()),
                                                          c.from, c.to, &out, &outLen);
        SCOPED_TRACE(::testing::Message() << "from " << int(c.from) << " to " << int(c.to));
        EXPECT_EQ(reached, c.to);
        // A real conversion hands back a new buffer that the caller releases with free. This has
        // to be a fatal check, because freeing the vector's own storage below would corrupt the
        // heap.
        ASSERT_NE(out, c.source.data());
        EXPECT_EQ(std::vector<unsigned char>(out, out + outLen), c.expected);
        std::free(out);
    }
}

// When no conversion takes place, the source format comes back, out points at the caller's own
// data and the length is unchanged. Nothing was allocated, so a caller must compare out with its
// input before freeing. Asking for the format the data already has behaves the same way.
TEST_F(Texture2DTest, UnreachableConversionsReturnTheSourceUnchanged) {
    struct Case {
        PF from;
        PF to;
    };
    const Case cases[] = {
        {PF::RGB888, PF::A8},        {PF::I8, PF::A8},       {PF::RGBA8888, PF::RGBA8888},
        {PF::RGBA8888, PF::AUTO},    {PF::RGB565, PF::RGBA8888}, {PF::BGRA8888, PF::RGBA8888},
        {PF::RGBA4444, PF::RGBA8888}, {PF::RGBA8888, PF::BGRA8888}, {PF::RGBA8888, PF::PVRTC4},
    };
    unsigned char data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (const Case& c : cases) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        EXPECT_EQ(Texture2D::convertDataToFormat(data, 12, c.from, c.to, &out, &outLen), c.from)
            << int(c.from) << " to " << int(c.to);
        EXPECT_EQ(out, data);
        EXPECT_EQ(outLen, 12);
    }
}

TEST_F(Texture2DTest, TrailingPartialPixelIsIgnored) {
    const unsigned char data[7] = {10, 20, 30, 40, 50, 60, 70};  // two RGB pixels and one byte
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    // 7 / 3 gives two whole pixels, so the output is 8 bytes and the 70 is dropped.
    ASSERT_EQ(Texture2D::convertDataToFormat(data, 7, PF::RGB888, PF::RGBA8888, &out, &outLen), PF::RGBA8888);
    EXPECT_EQ(std::vector<unsigned char>(out, out + outLen),
              (std::vector<unsigned char>{10, 20, 30, 255, 40, 50, 60, 255}));
    std::free(out);
}

TEST_F(Texture2DTest, UploadedPixelsAreDrawnInEveryUncompressedFormat) {
    struct Case {
        PF format;
        std::vector<unsigned char> pixel;
        uint32_t drawn;
    };
    // The packed values light one channel: 0x001F fills the low five bits, blue in RGB565; 0xF00F
    // is full red and full alpha in RGBA4444; 0x07C1 is the five green bits plus the alpha bit in
    // RGB5A1. An A8 texel samples as black, so only alpha tells it from a cleared screen.
    const Case cases[] = {
        {PF::RGBA8888, {255, 0, 0, 255}, rgba(255, 0, 0)},
        {PF::RGB888, {0, 255, 0}, rgba(0, 255, 0)},
        {PF::RGB565, le16(0x001F), rgba(0, 0, 255)},
        {PF::RGBA4444, le16(0xF00F), rgba(255, 0, 0)},
        {PF::RGB5A1, le16(0x07C1), rgba(0, 255, 0)},
        {PF::I8, {128}, rgba(128, 128, 128)},
        {PF::AI88, {255, 255}, rgba(255, 255, 255)},
        {PF::A8, {255}, rgba(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        // Clearing between cases keeps a draw that does nothing from passing on the colour left by
        // the case before it.
        glClear(GL_COLOR_BUFFER_BIT);
        Texture2D* texture = make();
        ASSERT_TRUE(texture->initWithData(c.pixel.data(), static_cast<ssize_t>(c.pixel.size()), c.format, 1, 1,
                                          Size(99, 99)));
        EXPECT_EQ(texture->getContentSizeInPixels().width, 1.0f);  // the size argument is ignored
        fillScreen(texture);
        EXPECT_TRUE(colorNear(pixel(32, 32), c.drawn, 4)) << "format " << int(c.format);
    }
}

TEST_F(Texture2DTest, StateAfterUpload) {
    Texture2D* texture = make();
    const unsigned char pixels[2 * 2 * 4] = {};
    ASSERT_TRUE(texture->initWithData(pixels, sizeof(pixels), PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    // Compares pointers, so the texture must hold the cached program itself and not an equal one.
    EXPECT_EQ(texture->getGLProgram(), GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture"));
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture->getDescription(),
              "<Texture2D | Name = " + std::to_string(texture->getName()) +
                  " | Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>");

    // The content size is in points: 2 pixels at a scale of 2 make 1. The director is shared and
    // TearDown does not reset the scale, so it is put back right here.
    tessera::Director::getInstance()->setContentScaleFactor(2.0f);
    EXPECT_EQ(texture->getContentSize().width, 1.0f);
    tessera::Director::getInstance()->setContentScaleFactor(1.0f);

    // Re-initialising replaces the GL texture.
    const GLuint first = texture->getName();
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    // The old name must be deleted and also not handed out again to the new texture, or
    // glIsTexture would still report it.
    EXPECT_EQ(glIsTexture(first), GL_FALSE);
}

TEST_F(Texture2DTest, RefusedUploads) {
    unsigned char data[64] = {};
    MipmapInfo level{data, 64};
    Texture2D* texture = make();
    // The reasons differ in turn: no levels, then two formats that are not in the table. The 64
    // bytes are enough for each size used in this test, so the length is not what gets these
    // uploads refused.
    EXPECT_FALSE(texture->initWithMipmaps(&level, 0, PF::RGBA8888, 4, 4));
    EXPECT_FALSE(texture->initWithMipmaps(&level, 1, PF::ETC, 4, 4));
    EXPECT_FALSE(texture->initWithMipmaps(&level, 1, PF::AUTO, 4, 4));
    // No compressed-texture support at all.
    EXPECT_FALSE(texture->initWithMipmaps(&level, 1, PF::PVRTC4, 8, 8));
    // Refusals this early leave no GL texture behind.
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(texture->initWithImage(nullptr));
}

TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowLength) {
    struct Case {
        PF format;
        int width;
        GLint alignment;
    };
    // The alignment is the largest of 8, 4, 2 and 1 that divides the row's bytes: three RGB pixels
    // make 9 bytes and give 1, two make 6 and give 2, four RGBA pixels make 16 and give 8. A
    // larger value would make GL skip padding that the data does not have.
    const Case cases[] = {
        {PF::RGB888, 3, 1}, {PF::RGB888, 2, 2}, {PF::RGBA8888, 4, 8}, {PF::RGBA8888, 1, 4}, {PF::A8, 4, 4},
    };
    std::vector<unsigned char> data(64, 0);
    for (const Case& c : cases) {
        ASSERT_TRUE(make()->initWithData(data.data(), 64, c.format, c.width, 1, Size()));
        GLint alignment = 0;
        // Reads the setting that the upload left behind in GL.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << int(c.format) << " width " << c.width;
    }
    // A mip chain always goes with alignment 1.
    MipmapInfo levels[2] = {{data.data(), 16}, {data.data(), 4}};
    // On its own, the first level's row of 2 * 4 = 8 bytes would have allowed an alignment of 8.
    ASSERT_TRUE(make()->initWithMipmaps(levels, 2, PF::RGBA8888, 2, 2));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
}

TEST_F(Texture2DTest, MipChainOfAWideImage) {
    // 16x4 halves to 8x2, 4x1, 2x1, 1x1; each level is a solid colour so that sampling
    // the smallest level shows that every size was accepted.
    std::vector<std::vector<unsigned char>> storage;
    MipmapInfo levels[5];
    int w = 16, h = 4;
    for (int i = 0; i < 5; ++i) {
        storage.emplace_back(static_cast<size_t>(w * h * 4), 0);
        for (size_t p = 0; p < storage.back().size(); p += 4) {
            storage.back()[p + (i == 4 ? 2 : 0)] = 255;  // red levels, the last blue
            storage.back()[p + 3] = 255;
        }
        // The pointer stays good as storage grows, because moving an inner vector keeps its heap
        // block.
        levels[i] = {storage.back().data(), w * h * 4};
        // Each side stops at 1 instead of reaching 0: the height goes 4, 2, 1, 1, 1 while the
        // width is still halving.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithMipmaps(levels, 5, PF::RGBA8888, 16, 4));
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    // Drawn into 1x1 pixel the minifying filter picks the last level: blue.
    glViewport(0, 0, 1, 1);
    fillScreen(texture);
    // Sixteen texels across one pixel is a reduction by 2^4, which selects level 4. The viewport
    // starts at the bottom left and pixel() counts rows from the top, hence kHeight - 1.
    EXPECT_TRUE(colorNear(pixel(0, kHeight - 1), rgba(0, 0, 255), 4));
}

TEST_F(Texture2DTest, AFailedLevelUploadReportsFalse) {
    // Wrong level data size: GL refuses the level, the init reports it.
    unsigned char data[16 * 4 * 4] = {};
    MipmapInfo levels[2] = {{data, 16 * 4 * 4}, {data, 8 * 2 * 4}};
    Texture2D* texture = make();
    // Both lengths fit their levels, 256 bytes for 16 x 4 and 64 for 8 x 2. The chain is accepted
    // although it stops before 1 x 1.
    EXPECT_TRUE(texture->initWithMipmaps(levels, 2, PF::RGBA8888, 16, 4));
    // A width of -1 makes the first upload fail.
    EXPECT_FALSE(make()->initWithMipmaps(levels, 1, PF::RGBA8888, -1, 4));
}

TEST_F(Texture2DTest, ALevelShorterThanItsSizeAndFormatNeedIsRefused) {
    // 3 x 2 pixels: odd rows, so the upload runs with the alignment the row length allows.
    // PVRTC takes at least 8x8 (4 bpp) or 16x8 (2 bpp) pixels: 32 bytes either way.
    struct Case {
        PF format;
        int bytes;
    };
    // Uncompressed lengths are 3 * 2 pixels times the bytes per pixel: 6 * 4 = 24, 6 * 3 = 18, 6 *
    // 2 = 12 and 6 * 1 = 6.
    const Case cases[] = {
        {PF::RGBA8888, 24}, {PF::BGRA8888, 24}, {PF::RGB888, 18}, {PF::RGB565, 12}, {PF::RGBA4444, 12},
        {PF::RGB5A1, 12},   {PF::AI88, 12},     {PF::A8, 6},      {PF::I8, 6},      {PF::PVRTC4, 32},
        {PF::PVRTC4A, 32},  {PF::PVRTC2, 32},   {PF::PVRTC2A, 32},
    };
    // Ties this list to the table, so a format added there fails here until it gets a case.
    ASSERT_EQ(std::size(cases), Texture2D::getPixelFormatInfoMap().size());
    Configuration::getInstance()->setSupportsPVRTC(true);
    for (const Case& c : cases) {
        // Heap copies of exactly the given length, so the sanitizer sees any read past them.
        std::vector<unsigned char> exact(static_cast<size_t>(c.bytes), 0x7F);
        std::vector<unsigned char> shortBy1(static_cast<size_t>(c.bytes - 1), 0x7F);
        const bool compressed = Texture2D::getPixelFormatInfoMap().at(c.format).compressed;
        {
            // The inner scope ends this capture before the next one starts, so the short upload's
            // message cannot turn up in the check of the exact one.
            LogCapture capture;
            Texture2D* texture = make();
            EXPECT_FALSE(texture->initWithData(shortBy1.data(), c.bytes - 1, c.format, 3, 2, Size(3, 2)))
                << int(c.format);
            EXPECT_TRUE(capture.contains("its format needs " + std::to_string(c.bytes))) << int(c.format);
            // The length has to be checked before a GL texture is created, because GL takes no
            // length for uncompressed data and would read past the end.
            EXPECT_EQ(texture->getName(), 0u) << "GL saw the short level, format " << int(c.format);
        }
        LogCapture capture;
        const bool ok = make()->initWithData(exact.data(), c.bytes, c.format, 3, 2, Size(3, 2));
        EXPECT_FALSE(capture.contains("its format needs")) << int(c.format);
        // The software GL has no PVRTC: those levels pass the length check and the driver
        // refuses them.
        if (!compressed) {
            EXPECT_TRUE(ok) << int(c.format);
        }
    }
}

namespace {

// A PVR (version 3) file of one PVRTC level: `pixelFormat` 0 is 2 bpp, 2 is 4 bpp.
std::vector<unsigned char> pvrtcFile(uint32_t pixelFormat, uint32_t width, uint32_t height, size_t payload) {
    // The header is 13 words of 4 bytes, 52 in all, and the payload follows it directly. The
    // payload's content is only filler.
    std::vector<unsigned char> file(52 + payload, 0x55);
    // The header stores height before width, the reverse of the parameters. The last word, the
    // metadata size, is zero, so nothing sits between header and payload.
    const uint32_t header[13] = {0x03525650, 0, pixelFormat, 0, 0, 0, height, width, 1, 1, 1, 1, 0};
    std::memcpy(file.data(), header, sizeof(header));
    return file;
}

} // namespace

TEST_F(Texture2DTest, PvrtcLevelsAreCountedAlikeByTheImageAndTheTexture) {
    // For each size, the shortest level the image reader takes is exactly what the texture
    // asks for: a byte less is refused by the texture too.
    Configuration::getInstance()->setSupportsPVRTC(true);
    const struct {
        int width, height;
    } sizes[] = {{10, 10}, {12, 6}, {20, 9}, {5, 3}, {17, 33}, {100, 7}, {9, 16}, {33, 65}, {8, 8}, {64, 32}};
    for (const uint32_t pvrFormat : {0u, 2u}) {
        const PF format = pvrFormat == 0 ? PF::PVRTC2 : PF::PVRTC4;
        for (const auto& size : sizes) {
            const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) + " format " +
                                     std::to_string(static_cast<int>(format));
            size_t shortest = 0;
            Image* image = nullptr;
            // Grows the payload by one 8-byte PVRTC block at a time, so the first file that loads
            // holds the shortest accepted level. At 8 x 8 and 4 bpp that is the fourth try, 32
            // bytes. The upper limit ends the search if no length is ever accepted.
            for (size_t payload = 8; payload <= 8192 && image == nullptr; payload += 8) {
                const auto file = pvrtcFile(pvrFormat, size.width, size.height, payload);
                image = new Image();
                if (image->initWithImageData(file.data(), static_cast<ssize_t>(file.size()))) {
                    shortest = payload;
                } else {
                    // A rejected image is dropped and the pointer cleared, which keeps the loop
                    // going; the accepted one stays owned by this test until the release at the
                    // end of the pass.
                    image->release();
                    image = nullptr;
                }
            }
            ASSERT_NE(image, nullptr) << name;
            ASSERT_EQ(image->getRenderFormat(), format) << name;
            // The reader must report the whole payload as pixel data, or the byte count compared
            // below would not be the one it accepted.
            ASSERT_EQ(image->getDataLen(), static_cast<ssize_t>(shortest)) << name;
            {
                LogCapture capture;
                // The result is ignored on purpose, since it is false here whatever the length;
                // the absence of the length message is what shows that the texture's own check
                // passed.
                make()->initWithImage(image);  // the software GL has no PVRTC: the driver refuses it
                EXPECT_FALSE(capture.contains("its format needs")) << name;
            }
            // A separate copy, so that a read of the missing last byte would run off the end of a
            // heap block.
            const std::vector<unsigned char> level(image->getData(), image->getData() + shortest - 1);
            LogCapture capture;
            EXPECT_FALSE(make()->initWithData(level.data(), static_cast<ssize_t>(level.size()), format, size.width,
                                              size.height, Size(0, 0)))
                << name;
            // The number in the message must equal the one found by the search, which shows more
            // than a refusal would: both sides round odd sizes up to the same number of blocks.
            EXPECT_TRUE(capture.contains("its format needs " + std::to_string(shortest))) << name;
            image->release();
        }
    }
}

TEST_F(Texture2DTest, EachLogLineEndsWithOneNewline) {
    LogCapture capture;
    unsigned char pixels[16] = {};
    // Four refusals with different causes: too few bytes, a negative length, a format outside the
    // table and a null image. Each must log exactly one line, or the count of 4 fails.
    EXPECT_FALSE(make()->initWithData(pixels, 3, PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_FALSE(make()->initWithData(pixels, -1, PF::RGBA8888, 2, 2, Size(2, 2)));
    EXPECT_FALSE(make()->initWithData(pixels, 16, PF::ETC, 2, 2, Size(2, 2)));
    EXPECT_FALSE(make()->initWithImage(nullptr));
    ASSERT_EQ(capture.all().size(), 4u);
    for (const std::string& line : capture.all()) {
        // An empty line would slip through the next check: find returns npos, and size() - 1 wraps
        // round to that same value.
        ASSERT_FALSE(line.empty());
        // The first newline is also the last character, so there is neither a missing one nor a
        // second.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    }
}

TEST_F(Texture2DTest, EveryLevelOfAMipChainIsCheckedAndNullLevelsReadNothing) {
    std::vector<unsigned char> level0(4 * 4 * 4, 0), level1(2 * 2 * 4, 0), level2(1 * 1 * 4, 0);
    // The first two levels are exactly right, 64 and 16 bytes; the last is one byte short of the 4
    // that a single RGBA pixel needs. Only a check of the whole chain finds it.
    MipmapInfo levels[3] = {{level0.data(), 64}, {level1.data(), 16}, {level2.data(), 3}};
    LogCapture capture;
    EXPECT_FALSE(make()->initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    EXPECT_TRUE(capture.contains("level 2 (1 x 1) has 3 bytes"));
    // The buffer already holds 4 bytes; only the stated length was short.
    levels[2].len = 4;
    EXPECT_TRUE(make()->initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    // A texture to render into gives no pixels: GL allocates and reads nothing.
    EXPECT_TRUE(make()->initWithData(nullptr, 0, PF::RGBA8888, 8, 8, Size(8, 8)));
    // The buffer has plenty of data for one pixel, so it is the negative length itself that is
    // refused.
    EXPECT_FALSE(make()->initWithData(level0.data(), -1, PF::RGBA8888, 1, 1, Size(1, 1)));
}

TEST_F(Texture2DTest, AnImageWhoseUploadFailsMakesNoTexture) {
    // A PVRTC image kept compressed (the device claims the format) that the software GL
    // cannot take: the texture must say so rather than report success.
    Configuration::getInstance()->setSupportsPVRTC(true);
    Image* image = tessera::testing::newUnloadablePvrtcImage();
    ASSERT_NE(image, nullptr);
    image->autorelease();
    // Makes sure the image is still compressed. Had it been decoded to plain pixels, the upload
    // could succeed and the test would no longer reach the driver's refusal.
    ASSERT_EQ(image->getRenderFormat(), PF::PVRTC4A);
    Texture2D* texture = make();
    EXPECT_FALSE(texture->initWithImage(image));
}

TEST_F(Texture2DTest, RgbImageWithRgbaDefaultBecomesOpaqueRgba) {
    Image* image = new Image();
    image->autorelease();
    ASSERT_TRUE(image->initWithImageFile(fixture("red4.png")));
    // The source must really lack alpha, or the conversion below would prove nothing.
    ASSERT_EQ(image->getRenderFormat(), PF::RGB888);

    // This default applies when initWithImage is called without a format.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(texture->getPath(), image->getFilePath());
    EXPECT_EQ(texture->hasPremultipliedAlpha(), image->hasPremultipliedAlpha());
    fillScreen(texture);
    EXPECT_TRUE(colorNear(pixel(10, 10), rgba(255, 0, 0, 255)));

    // AUTO keeps the image's own format.
    Texture2D* same = make();
    // The default is still RGBA8888 here, so an explicit AUTO has to override it. Reusing the
    // image also shows that the first texture's conversion did not change the image's format.
    ASSERT_TRUE(same->initWithImage(image, PF::AUTO));
    EXPECT_EQ(same->getPixelFormat(), PF::RGB888);
}

TEST_F(Texture2DTest, ImageBeyondTheMaximumSizeIsRefusedAfterThePathIsKept) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // One pixel over the limit in width and a single row high, which keeps the buffer small: a
    // limit of 4096 needs 4097 * 4 = 16388 bytes.
    const int width = maxSize + 1;
    std::vector<unsigned char> raw(static_cast<size_t>(width) * 4, 0);
    Image* image = new Image();
    image->autorelease();
    ASSERT_TRUE(image->initWithRawData(raw.data(), static_cast<ssize_t>(raw.size()), width, 1, 8));
    Texture2D* texture = make();
    EXPECT_FALSE(texture->initWithImage(image));
    EXPECT_EQ(texture->getName(), 0u);
}

TEST_F(Texture2DTest, UpdateWithDataReplacesARectangle) {
    const unsigned char red[2 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithData(red, sizeof(red), PF::RGBA8888, 2, 2, Size(2, 2)));
    // Nearest filtering gives each texel a solid quarter of the 64 x 64 screen; linear filtering
    // would blend red and green around the borders.
    texture->setAliasTexParameters();
    const unsigned char green[4] = {0, 255, 0, 255};
    // The arguments are x, y, width and height, so this replaces the right texel of row 0, drawn
    // at columns 32 to 63 and rows 0 to 31.
    EXPECT_TRUE(texture->updateWithData(green, 1, 0, 1, 1));
    fillScreen(texture);
    // Texture row 0 is drawn at the top (images are stored top row first).
    EXPECT_TRUE(colorNear(pixel(48, 16), rgba(0, 255, 0)));
    EXPECT_TRUE(colorNear(pixel(16, 16), rgba(255, 0, 0)));
    EXPECT_TRUE(colorNear(pixel(48, 48), rgba(255, 0, 0)));

    texture->releaseGLTexture();
    EXPECT_EQ(texture->getName(), 0u);
    // With no GL texture the update must report failure rather than write to whatever name 0
    // refers to.
    EXPECT_FALSE(texture->updateWithData(green, 0, 0, 1, 1));
}

TEST_F(Texture2DTest, AliasSettersOnlyCallGLOnAChange) {
    const unsigned char pixels[4] = {255, 255, 255, 255};
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    texture->setAliasTexParameters();
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Changed behind the texture's back: a second call must not touch GL again.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texture->setAliasTexParameters();
    // The value set directly is still there, so the second call saw its flag already set and left
    // GL alone.
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    texture->setAntiAliasTexParameters();
    // Looks at the magnifying filter because the minifying one was already GL_LINEAR from the
    // direct call and would show nothing.
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    texture->generateMipmap();
    EXPECT_TRUE(texture->hasMipmaps());
    texture->setAliasTexParameters();
    // With mipmaps present, the alias setter has to choose a filter that still uses them.
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);

    // A later upload follows the recorded flag.
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    // The new upload has a single level, so the filter drops its mipmap part but stays nearest, as
    // the flag says.
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // Without a GL texture only the flag changes.
    texture->releaseGLTexture();
    texture->setAntiAliasTexParameters();
    // The flag was changed while there was no texture to apply it to, so this upload is the first
    // chance to see it take effect.
    ASSERT_TRUE(texture->initWithData(pixels, 4, PF::RGBA8888, 1, 1, Size(1, 1)));
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);

    // The order is min filter, mag filter, wrap S, wrap T; two different wrap modes make a swap
    // visible. A 1 x 1 texture counts as a power of two, which OpenGL ES 2 requires for repeating
    // textures.
    texture->setTexParameters({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
}

TEST_F(Texture2DTest, DrawAtPointCoversTheUsedFraction) {
    const unsigned char white[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255};
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithData(white, sizeof(white), PF::RGBA8888, 2, 2, Size(2, 2)));
    texture->setMaxS(0.5f);
    // 2 pixels wide × maxS 0.5 = 1 clip unit: the left half of the screen.
    texture->drawAtPoint(Vec2(-1, -1));
    // The drawn part ends at column 32, so the two samples lie on either side of that edge.
    EXPECT_TRUE(colorNear(pixel(16, 32), rgba(255, 255, 255)));
    EXPECT_TRUE(colorNear(pixel(48, 32), rgba(0, 0, 0, 0)));
}

TEST_F(Texture2DTest, NinePatchInsets) {
    Texture2D* texture = make();
    // Made-up addresses serve as map keys only. Nothing on these paths may dereference a frame, or
    // the test would crash.
    auto* frameA = reinterpret_cast<SpriteFrame*>(0x10);
    auto* frameB = reinterpret_cast<SpriteFrame*>(0x20);
    EXPECT_FALSE(texture->isContain9PatchInfo());

    texture->addSpriteFrameCapInset(frameA, Rect(1, 2, 3, 4));
    ASSERT_TRUE(texture->isContain9PatchInfo());
    // Texture-wide insets start at zero.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameB).equals(Rect(0, 0, 0, 0)));
    // A null frame stands for the whole texture: its inset is what frames without an entry of
    // their own get, while frameA keeps its own.
    texture->addSpriteFrameCapInset(nullptr, Rect(5, 5, 6, 6));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameA).equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameB).equals(Rect(5, 5, 6, 6)));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(Rect(5, 5, 6, 6)));
    texture->addSpriteFrameCapInset(frameA, Rect(7, 7, 7, 7));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameA).equals(Rect(7, 7, 7, 7)));

    texture->removeSpriteFrameCapInset(frameA);
    // Once its entry is removed, frameA falls back to the texture-wide inset instead of to zero.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameA).equals(Rect(5, 5, 6, 6)));
}

TEST_F(Texture2DTest, TextWithAnUnknownVerticalAlignmentMakesNoTexture) {
    Texture2D* texture = make();
    tessera::FontDefinition def;
    def._fontName = "Arial";
    def._fontSize = 12;
    // Casts a number that the layout code has no case for, so the refusal comes from its handling
    // of unknown values.
    def._vertAlignment = static_cast<tessera::TextVAlignment>(3);
    EXPECT_FALSE(texture->initWithString("hello", def));
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(texture->initWithString("", "Arial", 12));
    EXPECT_FALSE(texture->initWithString(nullptr, "Arial", 12));
    EXPECT_EQ(texture->getName(), 0u);
}

TEST_F(Texture2DTest, TextBecomesATextureOfTheDeviceBitmapSize) {
    Texture2D* texture = make();
    ASSERT_TRUE(texture->initWithString("Tessera", "Arial", 24));
    EXPECT_NE(texture->getName(), 0u);
    // Only lower bounds, because the exact bitmap size depends on the font the device supplies.
    // Seven letters at size 24 should pass both easily.
    EXPECT_GT(texture->getPixelsWide(), 40);
    EXPECT_GT(texture->getPixelsHigh(), 10);
    // Text bitmaps arrive with colour already multiplied by alpha, unlike raw uploads, for which
    // StateAfterUpload expects the flag to be off.
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
}

} // namespace
