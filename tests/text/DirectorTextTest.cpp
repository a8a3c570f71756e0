// What the director does with text: its statistics lines and the font caches it purges.

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "text/TextTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/text/TSFontFNT.h"
#include "tessera/text/TSFontFreeType.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace testing {
namespace {

class DirectorTextTest : public TextFrame {
protected:
    // Rows [y0, y1) of the frame's left part that hold white pixels.
    int whiteRows(int y0, int y1) {
        int rows = 0;
        for (int y = y0; y < y1; ++y) {
            bool white = false;
            for (int x = 0; x < kWidth && !white; ++x) white = pixelAt(x, y)[0] > 150;
            rows += white ? 1 : 0;
        }
        return rows;
    }
    std::vector<Px> band(int y0, int y1) {
        std::vector<Px> pixels;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < kWidth; ++x) pixels.push_back(pixelAt(x, y));
        }
        return pixels;
    }
};

TEST_F(DirectorTextTest, StatisticsLinesStackUpFromTheBottomLeft) {
    Director* director = Director::getInstance();
    director->setDisplayStats(true);
    Scene* scene = Scene::create();
    runOneFrame(scene);
    Texture2D* texture = director->getTextureCache()->getTextureForKey("/ts_fps_images");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(texture->getPixelsWide(), 999);
    EXPECT_EQ(texture->getPixelsHigh(), 54);
    EXPECT_EQ(tsFpsImagesLength(), readAll(textFixture("../../../tessera/director/resources/ts-fps-images.png")).size());

    // The frame-rate line's digits sit in rows 8 to 23, the draw-call line's 22 higher;
    // between them a gap.
    forgetFrame();
    EXPECT_GT(whiteRows(8, 24), 10);
    EXPECT_GT(whiteRows(30, 46), 10);
    EXPECT_EQ(whiteRows(25, 29), 0);

    // The frame-rate text changes only once 0.1 s have gathered. (The test clock moves at
    // every reading, twice a frame with statistics on.)
    director->mainLoop();
    const int framesPerChange = static_cast<int>(0.1f / director->getDeltaTime());
    ASSERT_GE(framesPerChange, 2);
    std::vector<Px> last = band(0, 24);
    std::vector<int> changes;
    for (int frame = 1; frame <= 14; ++frame) {
        director->mainLoop();
        forgetFrame();
        std::vector<Px> now = band(0, 24);
        if (now != last) changes.push_back(frame);
        last = now;
    }
    ASSERT_GE(changes.size(), 2u);
    EXPECT_LE(changes.size(), static_cast<size_t>(14 / framesPerChange + 1));
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_GE(changes[i] - changes[i - 1], framesPerChange);
    director->setDisplayStats(false);
}

TEST_F(DirectorTextTest, CachePurgeAndResetDropTheFontCaches) {
    ASSERT_NE(FontFNT::loadConfiguration("blocks.fnt"), nullptr);
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 0u);

    ASSERT_NE(FontFNT::loadConfiguration("blocks.fnt"), nullptr);
    Label* held = Label::createWithTTF("Hi", kDejaVuSans, 12);
    held->retain();
    const float width = held->getContentSize().width;
    Director::getInstance()->reset();
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 0u);
    // A label that outlived the reset neither renders nor frees through the old library.
    held->setString("Hello");
    EXPECT_GT(held->getContentSize().width, 0) << "H is still in its atlas";
    EXPECT_LT(held->getContentSize().width, width) << "new glyphs cannot be rendered";
    held->release();
    Director::getInstance()->restart();
    Director::getInstance()->mainLoop();
    Label* fresh = Label::createWithTTF("Hi", kDejaVuSans, 12);
    ASSERT_NE(fresh, nullptr);
    EXPECT_GT(fresh->getContentSize().width, 0) << "FreeType starts again";
}

} // namespace
} // namespace testing
} // namespace tessera
