/*
 * Checks sprites in two ways. The first tests read back what the creators and setters leave in the
 * sprite: texture, blend, quad, sizes and displayed frame. Those that draw put sprites in a scene,
 * run one frame, then read screen pixels or the number of draw calls. Plain textures are made in
 * memory under a key, with a chosen size and premultiplied flag, while pictures come from fixture
 * files. Screen positions count y from the bottom.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/SceneFrame.h"
#include "SpriteTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSUtils.h"
#include "tessera/scene2d/TSSceneUtils.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSAnimation.h"
#include "tessera/scene2d/TSAnimationCache.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace tessera {
namespace {

using Pixel = std::array<uint8_t, 4>;
using testing::solidTexture;
using testing::spriteFixture;

class SpriteTest : public testing::SceneFrame {
protected:
    // The frames go before the base tear-down, because the director's reset there destroys the
    // shared caches.
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        testing::SceneFrame::TearDown();
    }

    // Covers the latest frame alone, so it must be read after runOneFrame. The batching test
    // relies on this: its three frames give 1, 2 and 6, not running totals.
    ssize_t drawCalls() const { return Director::getInstance()->getRenderer()->getDrawnBatches(); }
};

// The corner label is printed on failure, as the same check runs for four corners in each of many
// cases.
void expectTex(const V3F_C4B_T2F& v, float u, float t, const char* corner) {
    EXPECT_FLOAT_EQ(v.texCoords.u, u) << corner;
    EXPECT_FLOAT_EQ(v.texCoords.v, t) << corner;
}

TEST_F(SpriteTest, EmptySpriteSharesTheWhiteStandInTexture) {
    Sprite* a = Sprite::create();
    Sprite* b = Sprite::create();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Texture2D* white = Director::getInstance()->getTextureCache()->getTextureForKey("/ts_2x2_white_image");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(a->getTexture(), white);
    EXPECT_EQ(b->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_EQ(white->getPixelsHigh(), 2);
    EXPECT_TRUE(a->getContentSize().equals(Size::ZERO));
    // The stand-in is straight alpha.
    EXPECT_EQ(a->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(a->isOpacityModifyRGB());
}

TEST_F(SpriteTest, CreatorsFailSoftlyWithNull) {
    struct Case {
        const char* what;
        Sprite* sprite;
    };
    // The creators run while this table is built, so each row already holds its result. The
    // make.sh row is a file that is there but can't be decoded, unlike the missing ones.
    const Case cases[] = {
        {"empty file name", Sprite::create("")},
        {"missing file", Sprite::create(spriteFixture("no_such_image.png"))},
        {"missing file with rect", Sprite::create(spriteFixture("no_such_image.png"), Rect(0, 0, 4, 4))},
        {"not an image", Sprite::create(spriteFixture("make.sh"))},
        {"null texture", Sprite::createWithTexture(nullptr)},
        {"null frame", Sprite::createWithSpriteFrame(nullptr)},
        {"unknown frame name", Sprite::createWithSpriteFrameName("never_loaded.png")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.sprite, nullptr) << c.what;
}

TEST_F(SpriteTest, FileSpriteTakesTheImageSizeAndRemembersItsSource) {
    Sprite* sprite = Sprite::create(spriteFixture("quadrants.png"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(16, 16)));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 16, 16)));
    EXPECT_EQ(sprite->getResourceName(), spriteFixture("quadrants.png"));
    // The file name is kept as the resource name in the form it was passed in.
    EXPECT_EQ(sprite->getResourceType(), 0);
    // A polygon info that views the sprite's own quad.
    EXPECT_EQ(sprite->getPolygonInfo().getVertCount(), 4);
    EXPECT_EQ(sprite->getPolygonInfo().getTriaglesCount(), 2);
    EXPECT_FALSE(sprite->getPolygonInfo().isOwner());
}

TEST_F(SpriteTest, BlendFollowsTheTexturePremultipliedFlag) {
    Texture2D* premultiplied = solidTexture("premul", 4, 4, Color4B(255, 255, 255, 255), true);
    Texture2D* straight = solidTexture("straight", 4, 4, Color4B(255, 255, 255, 255), false);
    Sprite* sprite = Sprite::createWithTexture(premultiplied);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    // Changing the texture works out both the blend function and the opacity flag again. If either
    // kept its old value, colours would be multiplied by alpha twice or not at all.
    sprite->setTexture(straight);
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    // Null falls back to the white texture instead of leaving the sprite without one.
    sprite->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(sprite->getTexture(),
              Director::getInstance()->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY));
}

TEST_F(SpriteTest, TextureCoordinatesFollowRectRotationAndFlips) {
    // 64 x 32 pixels, rect (8, 4) 16 x 8.
    Texture2D* texture = solidTexture("coords", 64, 32, Color4B(255, 255, 255, 255), false);
    // Pixel edges over the texture size: x runs from 8 to 24 of 64, giving 0.125 and 0.375, and y
    // from 4 to 12 of 32, giving the same two numbers.
    const float l = 8.0f / 64, r = 24.0f / 64, t = 4.0f / 32, b = 12.0f / 32;
    // Rotated: right from the rect's height, bottom from its width.
    const float rr = 16.0f / 64, rb = 20.0f / 32;
    struct Case {
        bool rotated, flipX, flipY;
        float bl[2], br[2], tl[2], tr[2];
    };
    // In the rotated rows, moving right across the sprite moves down the sheet, and moving up
    // moves right. That is why flipX swaps t with rb there and flipY swaps l with rr, while
    // upright rows swap l with r and t with b.
    const Case cases[] = {
        {false, false, false, {l, b}, {r, b}, {l, t}, {r, t}},
        {false, true, false, {r, b}, {l, b}, {r, t}, {l, t}},
        {false, false, true, {l, t}, {r, t}, {l, b}, {r, b}},
        {true, false, false, {l, t}, {l, rb}, {rr, t}, {rr, rb}},
        {true, true, false, {l, rb}, {l, t}, {rr, rb}, {rr, t}},
        {true, false, true, {rr, t}, {rr, rb}, {l, t}, {l, rb}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rotated " << c.rotated << " flipX " << c.flipX << " flipY " << c.flipY);
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(8, 4, 16, 8), c.rotated);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        // The flip setters leave the texture coordinates alone, so the same rect is set again to
        // have them worked out with the new flags.
        sprite->setTextureRect(sprite->getTextureRect(), c.rotated, sprite->getContentSize());
        const V3F_C4B_T2F_Quad q = sprite->getQuad();
        expectTex(q.bl, c.bl[0], c.bl[1], "bl");
        expectTex(q.br, c.br[0], c.br[1], "br");
        expectTex(q.tl, c.tl[0], c.tl[1], "tl");
        expectTex(q.tr, c.tr[0], c.tr[1], "tr");
    }
}

TEST_F(SpriteTest, FlipMirrorsVerticesAtOnceAndCoordinatesLater) {
    Texture2D* texture = solidTexture("flip", 32, 32, Color4B(255, 255, 255, 255), false);
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 10, 20));
    ASSERT_NE(sprite, nullptr);
    const V3F_C4B_T2F_Quad before = sprite->getQuad();
    sprite->setFlippedX(true);
    const V3F_C4B_T2F_Quad after = sprite->getQuad();
    // Each x is mirrored within the width of 10, so a corner at 0 moves to 10 and one at 10 moves
    // to 0. As every corner takes its texture coordinate along, this alone already mirrors the
    // picture.
    EXPECT_FLOAT_EQ(after.bl.vertices.x, 10 - before.bl.vertices.x);
    EXPECT_FLOAT_EQ(after.br.vertices.x, 10 - before.br.vertices.x);
    EXPECT_FLOAT_EQ(after.bl.vertices.y, before.bl.vertices.y);
    // Texture coordinates untouched until the next setTextureCoords.
    EXPECT_FLOAT_EQ(after.bl.texCoords.u, before.bl.texCoords.u);
    sprite->setTextureCoords(sprite->getTextureRect());
    // With the flag set, the bottom-left corner now gets the u that the bottom-right one had
    // before the flip.
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.u, before.br.texCoords.u);
    // Setting the same flag again mirrors nothing.
    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.vertices.x, after.bl.vertices.x);
}

TEST_F(SpriteTest, OpacityModifiesVertexColour) {
    Texture2D* texture = solidTexture("tint", 4, 4, Color4B(255, 255, 255, 255), true);
    Sprite* sprite = Sprite::createWithTexture(texture);
    ASSERT_NE(sprite, nullptr);
    sprite->setColor(Color3B(255, 128, 0));
    sprite->setOpacity(128);
    Color4B c = sprite->getQuad().tl.colors;
    // With a premultiplied texture each channel is scaled by opacity / 255: 255 stays in
    // proportion at 128, and 128 * 128 / 255 = 64.25 is cut to 64.
    EXPECT_EQ(c, Color4B(128, 64, 0, 128));
    // Turning the flag off rewrites the vertex colours at once, with no other setter needed. The
    // full colour returns and the opacity is left in alpha only.
    sprite->setOpacityModifyRGB(false);
    c = sprite->getQuad().br.colors;
    EXPECT_EQ(c, Color4B(255, 128, 0, 128));
}

TEST_F(SpriteTest, FrameOffsetPlacesTheTrimmedRectInsideTheUntrimmedSize) {
    Texture2D* texture = solidTexture("trimmed", 128, 128, Color4B(255, 255, 255, 255), false);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 50, 40), false, Vec2(10, -5),
                                                        Size(100, 100));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(100, 100)));
    // The trimmed rect is centred in the untrimmed size and then moved by the offset: (100 - 50) /
    // 2 + 10 = 35 and (100 - 40) / 2 - 5 = 25.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(35, 25)));
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    sprite->setFlippedX(true);
    sprite->setSpriteFrame(frame);
    // A horizontal flip turns the sign of the x offset: 25 - 10 = 15. The y position does not
    // change.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(15, 25)));
}

TEST_F(SpriteTest, FrameByNameThroughTheSharedCache) {
    Texture2D* texture = solidTexture("named", 32, 32, Color4B(255, 255, 255, 255), false);
    // The rect is only a part of the 32 x 32 texture, so a sprite that fell back to the whole
    // texture would fail the checks below.
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(4, 4, 8, 8)),
                                                    "hero.png");
    Sprite* sprite = Sprite::createWithSpriteFrameName("hero.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(4, 4, 8, 8)));
    // Unknown names leave the sprite as it was.
    sprite->setSpriteFrame("villain.png");
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(4, 4, 8, 8)));
    // The cast picks the overload that takes a frame, not the one that takes a name. Null leaves
    // the old frame showing.
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(4, 4, 8, 8)));
    // An animation name that was never added is ignored, whatever the index, and the sprite keeps
    // its rect.
    sprite->setDisplayFrameWithAnimationName("no animation", 3);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(4, 4, 8, 8)));
}

TEST_F(SpriteTest, PolygonSpriteOwnsACopyOfTheMesh) {
    V3F_C4B_T2F_Quad quad{};
    quad.bl.vertices = Vec3(0, 0, 0);
    quad.br.vertices = Vec3(16, 0, 0);
    quad.tl.vertices = Vec3(0, 16, 0);
    quad.tr.vertices = Vec3(16, 16, 0);
    PolygonInfo info;
    // At this point the info only points at the local quad, which therefore has to outlive it. The
    // sprite made from it must not depend on that.
    info.setQuad(&quad);
    info.filename = spriteFixture("quadrants.png");
    info.rect = Rect(0, 0, 16, 16);
    Sprite* sprite = Sprite::create(info);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getPolygonInfo().isOwner());
    // The sprite's vertices must lie somewhere other than in the test's own quad, or they would
    // dangle once the test returns.
    EXPECT_NE(sprite->getPolygonInfo().triangles.verts, reinterpret_cast<V3F_C4B_T2F*>(&quad));
    EXPECT_EQ(sprite->getPolygonInfo().getVertCount(), 4);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(16, 16)));

    // Changing the info after the first sprite was made is fine because that sprite has its own
    // copy. Without a loadable texture file, a good mesh still gives no sprite.
    info.filename = spriteFixture("no_such_image.png");
    EXPECT_EQ(Sprite::create(info), nullptr);
}

// --- drawn frames -------------------------------------------------------------------------------

void expectColor(const Pixel& px, int r, int g, int b, const char* where) {
    EXPECT_EQ(px[0], r) << where;
    EXPECT_EQ(px[1], g) << where;
    EXPECT_EQ(px[2], b) << where;
}

TEST_F(SpriteTest, DrawsTheImageUprightAndFlipped) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    Sprite* upright = Sprite::create(spriteFixture("quadrants.png"));
    Sprite* flipped = Sprite::create(spriteFixture("quadrants.png"));
    ASSERT_NE(upright, nullptr);
    ASSERT_NE(flipped, nullptr);
    upright->setPosition(16, 24);  // covers x 8..24, y 16..32
    flipped->setPosition(48, 24);  // covers x 40..56
    flipped->setFlippedX(true);
    // Sets the same rect once more because the flip alone leaves the texture coordinates as they
    // were; the quad is then drawn with the flip in its coordinates.
    flipped->setTextureRect(flipped->getTextureRect());
    scene->addChild(upright);
    scene->addChild(flipped);

    runOneFrame(scene);

    // Each quadrant is 8 x 8 on screen. The upright sprite's top-left one covers x 8..16 and y
    // 24..32, so (11, 29) lies 3 pixels in from its outer edges. The other samples are placed the
    // same way.
    expectColor(pixel(11, 29), 255, 0, 0, "upright top-left");
    expectColor(pixel(21, 29), 0, 255, 0, "upright top-right");
    expectColor(pixel(11, 19), 0, 0, 255, "upright bottom-left");
    expectColor(pixel(21, 19), 255, 255, 0, "upright bottom-right");
    expectColor(pixel(43, 29), 0, 255, 0, "flipped top-left");
    expectColor(pixel(53, 29), 255, 0, 0, "flipped top-right");
    // The gap between the sprites runs from x 24 to 40 and must show the clear colour.
    expectColor(pixel(30, 24), 0, 0, 0, "between");
    // Two sprites of one texture and blend: one draw call.
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(SpriteTest, SpritesOfOneTextureBatchAndOtherTexturesSplitTheRun) {
    Texture2D* red = solidTexture("red", 4, 4, Color4B(255, 0, 0, 255), false);
    Texture2D* blue = solidTexture("blue", 4, 4, Color4B(0, 0, 255, 255), false);
    struct Case {
        const char* order;  // r = red texture, b = blue texture, in drawing order
        ssize_t drawCalls;
    };
    // A batch ends where the texture changes, and drawing order is never rearranged to join equal
    // textures. Six alternating sprites therefore cost six calls, although two would cover the
    // same textures.
    const Case cases[] = {{"rrrrrr", 1}, {"rrrbbb", 2}, {"rbrbrb", 6}};
    for (const Case& c : cases) {
        Scene* scene = Scene::create();
        const std::string order = c.order;
        for (size_t i = 0; i < order.size(); ++i) {
            Sprite* s = Sprite::createWithTexture(order[i] == 'r' ? red : blue);
            // Centres are 8 apart and the sprites 4 wide, from x 4 to 44, so none overlap and all
            // stay on the screen. One outside it would be culled and lower the count.
            s->setPosition(4.0f + 8.0f * static_cast<float>(i), 24);
            scene->addChild(s);
        }
        runOneFrame(scene);
        EXPECT_EQ(drawCalls(), c.drawCalls) << order;
    }
}

TEST_F(SpriteTest, SpriteOutsideTheScreenIsCulled) {
    Texture2D* red = solidTexture("culled", 4, 4, Color4B(255, 0, 0, 255), false);
    Scene* scene = Scene::create();
    Sprite* away = Sprite::createWithTexture(red);
    away->setPosition(500, 500);
    scene->addChild(away);
    runOneFrame(scene);
    // Read after the frame, since the sprite decides whether it is inside the screen while it is
    // being drawn.
    EXPECT_FALSE(away->isInsideBounds());
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(SpriteTest, TransparentHalfShowsTheBackgroundWithEitherBlend) {
    // Blue differs from the white picture and from black, so a clear half that is painted at all
    // can be seen.
    Director::getInstance()->setClearColor(Color4F(0, 0, 1, 1));
    Scene* scene = Scene::create();
    Sprite* sprite = Sprite::create(spriteFixture("half_clear.png"));
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(4);  // 32 x 32 around the centre
    sprite->setPosition(32, 24);
    scene->addChild(sprite);
    runOneFrame(scene);
    // The sprite covers x 16..48, and its two halves meet at 32. Each sample is 10 pixels from
    // that line, beyond the blur that filtering gives 4-pixel texels.
    expectColor(pixel(22, 24), 255, 255, 255, "opaque half");
    expectColor(pixel(42, 24), 0, 0, 255, "clear half");
}

TEST_F(SpriteTest, AnimationFrameByIndex) {
    Texture2D* texture = solidTexture("walk", 32, 32, Color4B(255, 255, 255, 255), false);
    Vector<SpriteFrame*> frames;
    frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)));
    frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(8, 0, 8, 8)));
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames, 0.1f), "walk");
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 8, 8));
    ASSERT_NE(sprite, nullptr);
    sprite->setDisplayFrameWithAnimationName("walk", 1);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(8, 0, 8, 8)));
    // Both frames use the same texture, so their rects are what tells the displayed one from the
    // other.
    EXPECT_TRUE(sprite->isFrameDisplayed(frames.at(1)));
    EXPECT_FALSE(sprite->isFrameDisplayed(frames.at(0)));
    // Outside the frames: nothing changes.
    sprite->setDisplayFrameWithAnimationName("walk", 2);
    sprite->setDisplayFrameWithAnimationName("walk", -1);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(8, 0, 8, 8)));
    // Taken out by hand, as the fixture's own tear-down empties only the sprite frame cache.
    AnimationCache::getInstance()->removeAnimation("walk");
}

TEST_F(SpriteTest, PolygonMeshDrawsOnlyItsTriangles) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    // An empty sprite uses the white texture, so the colour on the screen comes from the vertices
    // alone.
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    // A right triangle filling the lower-left half of a 32 x 32 box.
    V3F_C4B_T2F verts[3] = {};
    verts[0].vertices = Vec3(0, 0, 0);
    verts[1].vertices = Vec3(32, 0, 0);
    verts[2].vertices = Vec3(0, 32, 0);
    // Points all corners at the middle of the texture, so the whole triangle is plain white before
    // it is tinted.
    for (V3F_C4B_T2F& v : verts) v.texCoords = Tex2F(0.5f, 0.5f);
    unsigned short indices[3] = {0, 1, 2};
    PolygonInfo mesh;
    mesh.setTriangles({verts, indices, 3, 3});
    // The vertex colours in the mesh start at zero, which would draw nothing. Setting the sprite's
    // colour below has to reach the mesh's vertices for the triangle to turn green.
    sprite->setPolygonInfo(mesh);
    // An empty sprite has zero size. The size has to be given for the centre anchor to put the
    // box's corner at (16, 8).
    sprite->setContentSize(Size(32, 32));
    sprite->setColor(Color3B(0, 255, 0));
    sprite->setPosition(32, 24);  // box from (16, 8) to (48, 40)
    Scene* scene = Scene::create();
    scene->addChild(sprite);
    runOneFrame(scene);
    // Inside the box this is point (4, 4), below the slanted edge as 4 + 4 is under 32. The second
    // sample is (28, 28), whose sum of 56 puts it on the side without a triangle.
    expectColor(pixel(20, 12), 0, 255, 0, "inside the triangle");
    expectColor(pixel(44, 36), 0, 0, 0, "other half of the box");
}

TEST_F(SpriteTest, Base64ImageBecomesASpriteAndBadTextGivesNull) {
    std::ifstream in(spriteFixture("quadrants.png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes at a time are packed into 24 bits and read back as four 6-bit indices into the
    // alphabet. The casts to uint8_t matter because a negative char would spread its sign bits
    // over the rest of the chunk.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t chunk = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= static_cast<uint8_t>(bytes[i + 2]);
        text += kAlphabet[(chunk >> 18) & 63];
        text += kAlphabet[(chunk >> 12) & 63];
        // Missing bytes at the end count as zero bits, and a position made up of nothing but
        // missing bits becomes '='. One byte left over gives two letters and "==", two give three
        // letters and "=".
        text += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
    }

    Sprite* sprite = utils::createSpriteFromBase64(text.c_str());
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(16, 16)));
    // Not cached: a second call uploads a texture of its own.
    Sprite* again = utils::createSpriteFromBase64(text.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getTexture(), sprite->getTexture());

    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    sprite->setPosition(16, 24);
    scene->addChild(sprite);
    runOneFrame(scene);
    // Sampling a red quadrant shows that the decoded image was uploaded the right way up, not just
    // with the right size.
    expectColor(pixel(11, 29), 255, 0, 0, "top-left");

    // Six characters with the padding in last place cannot be Base64, which comes in groups of
    // four.
    EXPECT_EQ(utils::createSpriteFromBase64("aGVsb="), nullptr);    // broken Base64
    EXPECT_EQ(utils::createSpriteFromBase64("aGVsbG8="), nullptr);  // "hello" is no image
    EXPECT_EQ(utils::createSpriteFromBase64(nullptr), nullptr);
}

} // namespace
} // namespace tessera
