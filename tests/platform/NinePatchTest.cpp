#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ImageTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSNinePatchImageParser.h"

using tessera::Image;
using tessera::NinePatchImageParser;
using tessera::Rect;
using tessera::testing::LogCapture;
using namespace imagetest;

namespace {

// An RGBA image whose alpha bytes are `alpha` (row by row); colours are grey.
Image* imageFromAlpha(const std::vector<unsigned char>& alpha, int width, int height) {
    Bytes rgba(alpha.size() * 4, 100);
    for (size_t i = 0; i < alpha.size(); ++i) {
        rgba[i * 4 + 3] = alpha[i];
    }
    Image* image = new Image();
    EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8));
    return image;
}

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

class NinePatchTest : public ::testing::Test {
protected:
    void TearDown() override { tessera::Director::getInstance()->setContentScaleFactor(1.0f); }
};

} // namespace

TEST_F(NinePatchTest, NinePatchFileNames) {
    struct Case {
        const char* path;
        bool expected;
    } cases[] = {
        {"a.9.png", true}, {"ui/button.9.png", true}, {".9.png", false}, {"a.9.PNG", false},
        {"a.png", false},  {"a.9.png.bak", false},    {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NinePatchImageParser::isNinePatchImage(c.path), c.expected) << c.path;
    }
}

TEST_F(NinePatchTest, InsetsFromANinePatchPng) {
    Decoded png("button.9.png");
    ASSERT_TRUE(png.ok);
    // Markers: top row x 3..6, left column y 2..5.
    NinePatchImageParser parser(png.image, Rect(0, 0, 12, 10), false);
    expectRect(parser.parseCapInset(), 3, 2, 4, 4);
}

TEST_F(NinePatchTest, ContentScaleFactorHalvesEveryValue) {
    Decoded png("button.9.png");
    ASSERT_TRUE(png.ok);
    tessera::Director::getInstance()->setContentScaleFactor(2.0f);
    NinePatchImageParser parser(png.image, Rect(0, 0, 12, 10), false);
    expectRect(parser.parseCapInset(), 1.5f, 1, 2, 2);
}

TEST_F(NinePatchTest, RunBoundsAlongTheTopRow) {
    // 30x2: transparent 0-9, opaque 10-19, transparent from 20; left column all clear.
    std::vector<unsigned char> alpha(60, 0);
    for (int x = 10; x < 20; ++x) {
        alpha[static_cast<size_t>(x)] = 255;
    }
    Image* image = imageFromAlpha(alpha, 30, 2);
    NinePatchImageParser parser(image, Rect(0, 0, 30, 2), false);
    expectRect(parser.parseCapInset(), 10, 0, 10, 0);

    // A run that reaches the end of the line has end 0: a negative size.
    for (int x = 20; x < 30; ++x) {
        alpha[static_cast<size_t>(x)] = 255;
    }
    Image* open = imageFromAlpha(alpha, 30, 2);
    parser.setSpriteFrameInfo(open, Rect(0, 0, 30, 2), false);
    expectRect(parser.parseCapInset(), 10, 0, -10, 0);
    image->release();
    open->release();
}

TEST_F(NinePatchTest, FrameInsideASpriteSheet) {
    Decoded png("button.9.png");
    ASSERT_TRUE(png.ok);
    // Copy the 12x10 picture to (5, 3) of a 20x16 sheet.
    const Bytes picture = png.pixels();
    Bytes sheet(20 * 16 * 4, 0);
    for (int y = 0; y < 10; ++y) {
        std::copy(picture.begin() + y * 12 * 4, picture.begin() + (y + 1) * 12 * 4, sheet.begin() + ((y + 3) * 20 + 5) * 4);
    }
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(sheet.data(), static_cast<ssize_t>(sheet.size()), 20, 16, 8));
    NinePatchImageParser parser(image, Rect(5, 3, 12, 10), false);
    expectRect(parser.parseCapInset(), 3, 2, 4, 4);

    // Stored turned clockwise: picture (x, y) lands at (9 - y, x) of a 10x12 region.
    Bytes turned(20 * 16 * 4, 0);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            std::copy(picture.begin() + (y * 12 + x) * 4, picture.begin() + (y * 12 + x + 1) * 4,
                      turned.begin() + ((x + 2) * 20 + (9 - y) + 1) * 4);
        }
    }
    Image* rotated = new Image();
    ASSERT_TRUE(rotated->initWithRawData(turned.data(), static_cast<ssize_t>(turned.size()), 20, 16, 8));
    parser.setSpriteFrameInfo(rotated, Rect(1, 2, 12, 10), true);
    expectRect(parser.parseCapInset(), 3, 2, 4, 4);
    image->release();
    rotated->release();
}

TEST_F(NinePatchTest, FramesOutsideTheImageGiveNoInsets) {
    Decoded png("button.9.png");
    ASSERT_TRUE(png.ok);
    NinePatchImageParser parser(png.image, Rect(4, 0, 12, 10), false);  // 4 columns too wide
    expectRect(parser.parseCapInset(), 0, 0, 0, 0);
    parser.setSpriteFrameInfo(png.image, Rect(0, 0, 12, 10), true);      // rotated: 10x12 stored
    expectRect(parser.parseCapInset(), 0, 0, 0, 0);
    Decoded grey("grey8.png");
    ASSERT_TRUE(grey.ok);
    parser.setSpriteFrameInfo(grey.image, Rect(0, 0, 4, 4), false);       // one byte per pixel
    expectRect(parser.parseCapInset(), 0, 0, 0, 0);
    NinePatchImageParser empty;
    expectRect(empty.parseCapInset(), 0, 0, 0, 0);
}

TEST_F(NinePatchTest, FramesThatAreNoPixelRectangleAreRefusedAsSuch) {
    // A sheet's frame may hold any number: infinite, not a number, past int, or a sum past
    // int. Numbers that int cannot hold are refused before any conversion, not left to
    // whatever the conversion happens to give.
    Decoded png("button.9.png");
    ASSERT_TRUE(png.ok);
    const float inf = std::numeric_limits<float>::infinity();
    const char* notAPixelRectangle = "is not a pixel rectangle";
    const char* outside = "lies outside the 12x10 image";
    struct Case {
        Rect frame;
        const char* reason;
    } cases[] = {
        {Rect(inf, 0, 4, 4), notAPixelRectangle},
        {Rect(0, 0, -inf, 4), notAPixelRectangle},
        {Rect(0, std::nanf(""), 4, 4), notAPixelRectangle},
        {Rect(0, 0, 4, 3e9f), notAPixelRectangle},
        // 2^31 is the first value past int; the float just below it converts.
        {Rect(0, 0, 2147483648.f, 4), notAPixelRectangle},
        {Rect(-2147483648.f, 0, 4, 4), notAPixelRectangle},
        {Rect(0, 0, 2147483520.f, 4), outside},
        {Rect(-2147483520.f, 0, 4, 4), outside},
        {Rect(2147483520.f, 0, 2147483520.f, 4), outside},
    };
    for (const Case& c : cases) {
        NinePatchImageParser parser(png.image, c.frame, false);
        LogCapture log;
        expectRect(parser.parseCapInset(), 0, 0, 0, 0);
        EXPECT_EQ(log.all().size(), 1u) << c.frame.origin.x << " " << c.frame.size.width;
        EXPECT_TRUE(log.contains(c.reason)) << c.frame.origin.x << "," << c.frame.origin.y << " "
                                            << c.frame.size.width << "x" << c.frame.size.height;
    }
}
