// Automatic polygons, step by step and end to end, on alpha-shape images made with
// ImageMagick (tools/make-autopolygon-fixtures); and a sprite cut by a generated
// polygon, which must draw its opaque pixels unchanged.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSAutoPolygon.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace {

const std::string kDir = TESSERA_TEST_FIXTURES "/autopolygon/";

using AutoPolygonTest = testing::SceneFrame;

TEST_F(AutoPolygonTest, PixelRectIsTheImageOrTheRectangleScaledAndKeptInside) {
    AutoPolygon opaque(kDir + "opaque.png");  // 24 x 16
    EXPECT_TRUE(opaque.pixelRect(Rect::ZERO).equals(Rect(0, 0, 24, 16)));
    EXPECT_TRUE(opaque.pixelRect(Rect(2, 3, 4, 5)).equals(Rect(2, 3, 4, 5)));
    EXPECT_TRUE(opaque.pixelRect(Rect(20, 10, 10, 10)).equals(Rect(20, 10, 4, 6)));

    Director::getInstance()->setContentScaleFactor(2);
    AutoPolygon doubled(kDir + "opaque.png");
    EXPECT_TRUE(doubled.pixelRect(Rect(1, 2, 5, 3)).equals(Rect(2, 4, 10, 6)));
    Director::getInstance()->setContentScaleFactor(1);
}

TEST_F(AutoPolygonTest, TheStartIsBelowLeftOfTheFirstOpaquePixel) {
    AutoPolygon circle(kDir + "circle.png");
    const Rect all(0, 0, 40, 40);
    Vec2 start;
    ASSERT_TRUE(circle.findStartPixel(all, 0.05f, &start));
    // Above the start the pixel to its right is opaque and the one to its left clear...
    EXPECT_EQ(circle.squareValueAt(unsigned(start.x), unsigned(start.y), all, 0.05f) & 3, 2u);
    // ...and no row above that one has an opaque pixel.
    for (unsigned x = 0; x <= 40; ++x) {
        EXPECT_EQ(circle.squareValueAt(x, unsigned(start.y) - 1, all, 0.05f) & 3, 0u) << x;
    }

    AutoPolygon clear(kDir + "transparent.png");
    EXPECT_FALSE(clear.findStartPixel(Rect(0, 0, 16, 16), 0.05f, &start));
}

TEST_F(AutoPolygonTest, SquaresPastTheImageCountAsClear) {
    AutoPolygon opaque(kDir + "opaque.png");
    const Rect all(0, 0, 24, 16);
    const struct {
        unsigned x, y, value;
    } cases[] = {
        {0, 0, 8},     // only the bottom-right pixel is in the image
        {12, 8, 15},   // inside
        {24, 8, 5},    // the right edge: only the left pixels
        {24, 16, 1},   // the far corner: only the top-left
        {25, 17, 0},   // outside altogether, within the enlarged rectangle
    };
    for (const auto& c : cases) EXPECT_EQ(opaque.squareValueAt(c.x, c.y, all, 0.05f), c.value) << c.x << "," << c.y;
}

TEST_F(AutoPolygonTest, TracingAnOpaqueImageWalksItsRectangle) {
    AutoPolygon opaque(kDir + "opaque.png");
    const Rect all(0, 0, 24, 16);
    Vec2 start;
    ASSERT_TRUE(opaque.findStartPixel(all, 0.05f, &start));
    EXPECT_EQ(start, Vec2(0, 1));
    const std::vector<Vec2> outline = opaque.traceOutline(all, start, 0.05f);
    // Down the left edge first; straight runs keep only their ends; y grows upwards
    // from the rectangle's bottom; the walk ends back at the start.
    const std::vector<Vec2> expected = {Vec2(0, 0), Vec2(24, 0), Vec2(24, 16), Vec2(0, 16), Vec2(0, 15)};
    EXPECT_EQ(outline, expected);
}

TEST_F(AutoPolygonTest, ReducingKeepsShortOutlinesAndDropsDegenerateOnes) {
    AutoPolygon opaque(kDir + "opaque.png");
    const Rect all(0, 0, 24, 16);
    {
        testing::LogCapture log;
        EXPECT_TRUE(opaque.simplifyOutline({Vec2(0, 0), Vec2(1, 1)}, all, 2).empty());
        EXPECT_TRUE(log.contains("AUTOPOLYGON: cannot reduce points for"));
        EXPECT_TRUE(log.contains("that has less than 3 points in input, e: 2.000000"));
    }
    {
        testing::LogCapture log;
        const std::vector<Vec2> five = {Vec2(0, 0), Vec2(5, 0), Vec2(5, 5), Vec2(2, 6), Vec2(0, 5)};
        EXPECT_EQ(opaque.simplifyOutline(five, all, 2), five);
        EXPECT_TRUE(log.contains("opaque.png e: 2.000000"));
    }
}

TEST_F(AutoPolygonTest, RamerDouglasPeuckerKeepsPointsFartherThanTheTolerance) {
    const std::vector<Vec2> run = {Vec2(0, 0), Vec2(1, 0.1f), Vec2(2, -0.1f), Vec2(3, 5), Vec2(4, 6), Vec2(5, 7),
                                   Vec2(6, 8.1f), Vec2(7, 9)};
    const std::vector<Vec2> reduced = AutoPolygon::simplifyRun(run, 0.5f);
    const std::vector<Vec2> expected = {Vec2(0, 0), Vec2(2, -0.1f), Vec2(3, 5), Vec2(7, 9)};
    EXPECT_EQ(reduced, expected);
    EXPECT_EQ(AutoPolygon::simplifyRun(run, 100), (std::vector<Vec2>{Vec2(0, 0), Vec2(7, 9)}));
}

TEST_F(AutoPolygonTest, DistanceToVerticalHorizontalAndSlopedLines) {
    const struct {
        Vec2 p, a, b;
        float distance;
    } cases[] = {
        {Vec2(3, 7), Vec2(1, 0), Vec2(1, 5), 2},
        {Vec2(3, 7), Vec2(0, 4), Vec2(9, 4), 3},
        {Vec2(0, 2), Vec2(0, 0), Vec2(2, 2), std::sqrt(2.0f)},
        {Vec2(4, 4), Vec2(0, 0), Vec2(2, 2), 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(AutoPolygon::distanceToLine(c.p, c.a, c.b), c.distance, 1e-5);
}

TEST_F(AutoPolygonTest, GrowingPushesTheOutlineOutAndClipsItToTheRectangle) {
    AutoPolygon opaque(kDir + "opaque.png");
    // A square in the middle grows by 2 on every side.
    const std::vector<Vec2> square = {Vec2(8, 4), Vec2(16, 4), Vec2(16, 12), Vec2(8, 12)};
    std::vector<Vec2> grown = opaque.growOutline(square, Rect(0, 0, 24, 16), 2);
    ASSERT_EQ(grown.size(), 4u);
    for (const Vec2& p : grown) {
        EXPECT_TRUE(p.x == 6 || p.x == 18) << p.x;
        EXPECT_TRUE(p.y == 2 || p.y == 14) << p.y;
    }
    // The whole rectangle grows past it and is clipped back to it.
    grown = opaque.growOutline({Vec2(0, 0), Vec2(24, 0), Vec2(24, 16), Vec2(0, 16)}, Rect(0, 0, 24, 16), 2);
    for (const Vec2& p : grown) {
        EXPECT_TRUE(p.x == 0 || p.x == 24);
        EXPECT_TRUE(p.y == 0 || p.y == 16);
    }
    // Entirely outside: the reduced points come back.
    testing::LogCapture log;
    const std::vector<Vec2> away = {Vec2(100, 100), Vec2(110, 100), Vec2(110, 110)};
    EXPECT_EQ(opaque.growOutline(away, Rect(0, 0, 24, 16), 2), away);
    EXPECT_TRUE(log.contains("AUTOPOLYGON:"));
}

TEST_F(AutoPolygonTest, TriangulationSharesCornersAndCoversTheOutline) {
    AutoPolygon opaque(kDir + "opaque.png");
    // An L: six corners, four triangles, area 3 squares of 4.
    const std::vector<Vec2> ell = {Vec2(0, 0), Vec2(4, 0), Vec2(4, 2), Vec2(2, 2), Vec2(2, 4), Vec2(0, 4)};
    PolygonInfo info;
    info.triangles = opaque.triangulateOutline(ell);
    info.isVertsOwner = true;
    EXPECT_EQ(info.getVertCount(), 6);
    EXPECT_EQ(info.getTriaglesCount(), 4);
    EXPECT_NEAR(std::fabs(info.getArea()), 12, 1e-4);
    for (int i = 0; i < info.getVertCount(); ++i) {
        EXPECT_EQ(info.triangles.verts[i].colors, Color4B(255, 255, 255, 255));
    }
    testing::LogCapture log;
    const TrianglesCommand::Triangles none = opaque.triangulateOutline({Vec2(0, 0), Vec2(1, 0)});
    EXPECT_EQ(none.vertCount, 0);
    EXPECT_TRUE(log.contains("AUTOPOLYGON: cannot triangulate"));
}

TEST_F(AutoPolygonTest, GeneratedMeshesFollowTheOpaquePixels) {
    const float pi = 3.14159265f;
    const struct {
        const char* file;
        float width, height;
        float least;  // the opaque pixels' area
        float most;   // well under the image's quad where the shape leaves corners clear
    } cases[] = {
        {"circle.png", 40, 40, pi * 16 * 16, 0.7f * 40 * 40},
        {"ring.png", 40, 40, pi * 18 * 18, 40 * 40},  // only the outer outline is traced
        {"opaque.png", 24, 16, 24 * 16, 24 * 16},
    };
    for (const auto& c : cases) {
        const PolygonInfo info = AutoPolygon::generatePolygon(kDir + c.file);
        const float area = std::fabs(info.getArea());
        EXPECT_GT(info.getTriaglesCount(), 1) << c.file;
        EXPECT_GE(area, c.least * 0.97f) << c.file;
        EXPECT_LE(area, c.most + 1e-3f) << c.file;
        EXPECT_TRUE(info.rect.equals(Rect(0, 0, c.width, c.height))) << c.file;
        EXPECT_EQ(info.filename, kDir + c.file);
        // Texture coordinates follow the positions (y flipped into the image's rows).
        for (int i = 0; i < info.getVertCount(); ++i) {
            const V3F_C4B_T2F& v = info.triangles.verts[i];
            EXPECT_FLOAT_EQ(v.texCoords.u, v.vertices.x / c.width);
            EXPECT_FLOAT_EQ(v.texCoords.v, (c.height - v.vertices.y) / c.height);
        }
    }
}

TEST_F(AutoPolygonTest, ImagesWithNothingToTraceGiveAnEmptyMeshAndOneLine) {
    for (const char* file : {"transparent.png", "opaque-rgb.png", "no-such-image.png"}) {
        testing::LogCapture log;
        const PolygonInfo info = AutoPolygon::generatePolygon(kDir + file);
        EXPECT_EQ(info.getVertCount(), 0) << file;
        EXPECT_EQ(info.getTriaglesCount(), 0) << file;
        int lines = 0;
        for (const std::string& line : log.all()) lines += line.find("AUTOPOLYGON:") != std::string::npos;
        EXPECT_EQ(lines, 1) << file;
    }
}

TEST_F(AutoPolygonTest, ARectangleInPointsIsTracedInPixels) {
    Director::getInstance()->setContentScaleFactor(2);
    // Points (0, 0, 12, 8) are the whole 24 x 16 image in pixels; the outline comes
    // back in points.
    const PolygonInfo info = AutoPolygon::generatePolygon(kDir + "opaque.png", Rect(0, 0, 12, 8));
    Director::getInstance()->setContentScaleFactor(1);
    EXPECT_TRUE(info.rect.equals(Rect(0, 0, 24, 16)));
    EXPECT_NEAR(std::fabs(info.getArea()), 12 * 8, 1e-3);
}

TEST_F(AutoPolygonTest, ACutSpriteDrawsItsOpaquePixelsUnchanged) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Director::getInstance()->setProjection(Director::Projection::_2D);
    auto frame = [&](Sprite* sprite) {
        sprite->setPosition(32, 24);
        Scene* scene = Scene::create();
        scene->addChild(sprite);
        runOneFrame(scene);
        std::vector<std::array<uint8_t, 4>> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) pixels.push_back(pixel(x, y));
        }
        return pixels;
    };
    const auto whole = frame(Sprite::create(kDir + "circle.png"));
    const PolygonInfo info = AutoPolygon::generatePolygon(kDir + "circle.png");
    Sprite* cut = Sprite::create(info);
    ASSERT_NE(cut, nullptr);
    EXPECT_LT(cut->getPolygonInfo().getArea(), 40 * 40);
    const auto polygon = frame(cut);
    ASSERT_EQ(whole.size(), polygon.size());
    int red = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i], polygon[i]) << "pixel " << i % kWidth << ", " << i / kWidth;
        red += whole[i][0] > 200;
    }
    EXPECT_GT(red, 700);  // the disc was drawn at all
}

} // namespace
} // namespace tessera
