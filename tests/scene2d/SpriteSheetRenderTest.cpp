#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/SceneFrame.h"

#include "SceneFixtures.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace tessera {
namespace {

using testing::kSheets;

// "turned.png" of format2.plist: the 12x8 picture of turned-source.png, stored turned in
// the sheet, trimmed from 16x12 with its centre offset by (1, -1). So inside the sprite
// it starts 3 pixels from the left and 1 pixel from the bottom.
constexpr int kSourceW = 12;
constexpr int kSourceH = 8;
constexpr int kLeft = 3;
constexpr int kBottom = 1;
constexpr int kSpriteX = 10;  // where the sprite's bottom-left corner goes, in pixels
constexpr int kSpriteY = 10;

class SpriteSheetRenderTest : public testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
        _source = new Image();
        ASSERT_TRUE(_source->initWithImageFile(kSheets + "turned-source.png"));
        ASSERT_EQ(_source->getWidth(), kSourceW);
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheets + "format2.plist");
        // Nearest texels: the test is about where each texel lands, not about filtering
        // at the block edges.
        Texture2D* sheet = SpriteFrameCache::getInstance()->getSpriteFrameByName("turned.png")->getTexture();
        ASSERT_NE(sheet, nullptr);
        sheet->setAliasTexParameters();
    }
    void TearDown() override {
        if (_source != nullptr) _source->release();
        SceneFrame::TearDown();
    }

    // One frame of the turned frame's sprite, flipped as asked.
    void draw(bool flippedX, bool flippedY) {
        Sprite* sprite = Sprite::createWithSpriteFrameName("turned.png");
        ASSERT_NE(sprite, nullptr);
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(Vec2(kSpriteX, kSpriteY));
        sprite->setFlippedX(flippedX);
        sprite->setFlippedY(flippedY);
        Scene* scene = Scene::create();
        scene->addChild(sprite);
        runOneFrame(scene);
    }

    // Source pixel (x, y), y from the top as the file stores it.
    std::array<uint8_t, 4> source(int x, int y) const {
        const unsigned char* p = _source->getData() + (y * kSourceW + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // Every screen pixel of the trimmed rectangle against the source pixel that must land
    // there; `flipX`/`flipY` mirror the source and the trimmed rectangle's place.
    void expectPicture(bool flipX, bool flipY) {
        const int left = flipX ? 16 - kLeft - kSourceW : kLeft;
        const int bottom = flipY ? 12 - kBottom - kSourceH : kBottom;
        int mismatches = 0;
        for (int sy = 0; sy < kSourceH; ++sy) {
            for (int sx = 0; sx < kSourceW; ++sx) {
                const int col = flipX ? kSourceW - 1 - sx : sx;
                const int row = flipY ? sy : kSourceH - 1 - sy;  // rows counted from the bottom
                const auto got = pixel(kSpriteX + left + col, kSpriteY + bottom + row);
                const auto want = source(sx, sy);
                for (int c = 0; c < 3; ++c) {
                    if (std::abs(int(got[c]) - int(want[c])) > 4) {
                        if (++mismatches <= 5) {
                            ADD_FAILURE() << "source (" << sx << "," << sy << ") got " << int(got[0]) << ","
                                          << int(got[1]) << "," << int(got[2]) << " want " << int(want[0]) << ","
                                          << int(want[1]) << "," << int(want[2]);
                        }
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        // The trimmed-away margin stays background.
        const auto margin = pixel(kSpriteX + left - 1, kSpriteY + bottom + 2);
        EXPECT_EQ(margin[0] + margin[1] + margin[2], 0);
    }

    Image* _source = nullptr;
};

TEST_F(SpriteSheetRenderTest, TurnedTrimmedFrameShowsItsSourcePicture) {
    draw(false, false);
    expectPicture(false, false);
}

TEST_F(SpriteSheetRenderTest, FlippedFrameShowsTheMirroredPicture) {
    draw(true, false);
    expectPicture(true, false);
}

TEST_F(SpriteSheetRenderTest, VerticallyFlippedFrameShowsThePictureUpsideDown) {
    draw(false, true);
    expectPicture(false, true);
}

} // namespace
} // namespace tessera
