// The motion streak and its line-strip helpers: the strip checked against figures an
// independent script works out, the streak's ageing and append rules, fast mode
// against full regeneration, and the ribbon read back as pixels.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSMotionStreak.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSVertex.h"

namespace tessera {
namespace {

// --- line-strip helpers ------------------------------------------------------------------------

std::map<std::string, std::vector<float>> scriptFigures() {
    std::map<std::string, std::vector<float>> figures;
    const std::string command = "/usr/bin/python3 " TESSERA_TEST_FIXTURES "/../vertex_line_figures.py";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return figures;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        float value = 0;
        while (in >> value) figures[name].push_back(value);
    }
    pclose(pipe);
    return figures;
}

TEST(VertexLineTest, StripsMatchTheIndependentFigures) {
    const struct {
        const char* name;
        std::vector<Vec2> points;
        float stroke;
    } cases[] = {
        {"straight", {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)}, 2},
        {"right_angle", {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)}, 4},
        {"acute", {Vec2(0, 0), Vec2(10, 0), Vec2(0, 3), Vec2(10, 6)}, 2},
        {"curve", {Vec2(5, 5), Vec2(15, 7), Vec2(24, 12), Vec2(30, 20), Vec2(33, 30)}, 6},
    };
    const auto figures = scriptFigures();
    ASSERT_FALSE(figures.empty()) << "the figures script did not run";
    for (const auto& c : cases) {
        std::vector<Vec2> points = c.points;
        const unsigned n = unsigned(points.size());
        std::vector<Vec2> whole(2 * n);
        vertexLineToPolygon(points.data(), c.stroke, whole.data(), 0, n);
        // Appended one point at a time, as the streak's fast mode builds it.
        std::vector<Vec2> grown(2 * n);
        vertexLineToPolygon(points.data(), c.stroke, grown.data(), 0, 2);
        for (unsigned i = 2; i < n; ++i) vertexLineToPolygon(points.data(), c.stroke, grown.data(), i, 1);

        for (const auto& [suffix, vertices] : {std::make_pair(std::string(), &whole),
                                               std::make_pair(std::string("_appended"), &grown)}) {
            const std::string name = c.name + suffix;
            const std::vector<float>& expected = figures.at(name);
            ASSERT_EQ(expected.size(), 4 * n) << name;
            for (unsigned i = 0; i < 2 * n; ++i) {
                EXPECT_NEAR((*vertices)[i].x, expected[2 * i], 1e-4) << name << " vertex " << i;
                EXPECT_NEAR((*vertices)[i].y, expected[2 * i + 1], 1e-4) << name << " vertex " << i;
            }
        }
    }
}

TEST(VertexLineTest, TooFewPointsWriteNothing) {
    Vec2 points[2] = {Vec2(1, 1), Vec2(5, 5)};
    Vec2 vertices[4] = {Vec2(7, 7), Vec2(7, 7), Vec2(7, 7), Vec2(7, 7)};
    vertexLineToPolygon(points, 2, vertices, 0, 1);
    vertexLineToPolygon(points, 2, vertices, 1, 0);
    for (const Vec2& v : vertices) EXPECT_EQ(v, Vec2(7, 7));
}

TEST(VertexLineTest, IntersectionAlongTheFirstLine) {
    const struct {
        float a[8];
        bool crosses;
        float t;
    } cases[] = {
        {{0, 0, 10, 0, 5, -5, 5, 5}, true, 0.5f},
        {{0, 0, 10, 10, 0, 10, 10, 0}, true, 0.5f},
        {{0, 0, 10, 0, 20, -1, 20, 1}, true, 2.0f},  // beyond B: lines, not segments
        {{0, 0, 10, 0, 0, 1, 10, 1}, false, 0},      // parallel
        {{3, 3, 3, 3, 0, 0, 1, 1}, false, 0},        // A equals B
        {{0, 0, 1, 1, 2, 2, 2, 2}, false, 0},        // C equals D
    };
    for (const auto& c : cases) {
        float t = -42;
        EXPECT_EQ(vertexLineIntersect(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.a[6], c.a[7], &t), c.crosses);
        EXPECT_FLOAT_EQ(t, c.crosses ? c.t : -42);  // untouched on failure
    }
}

// --- the streak --------------------------------------------------------------------------------

struct StreakProbe : MotionStreak {
    static StreakProbe* make(float fade, float minSeg, float stroke, Texture2D* texture) {
        auto* streak = new StreakProbe();
        EXPECT_TRUE(streak->initWithFade(fade, minSeg, stroke, Color3B(255, 0, 0), texture));
        streak->autorelease();
        return streak;
    }
    unsigned points() const { return _nuPoints; }
    unsigned maxPoints() const { return _maxPoints; }
    float minSeg() const { return _minSeg; }
    Vec2 point(unsigned i) const { return _pointVertexes[i]; }
    Vec2 vertex(unsigned i) const { return _vertices[i]; }
    const uint8_t* colour(unsigned i) const { return &_colorPointer[i * 4]; }
    Tex2F texCoord(unsigned i) const { return _texCoords[i]; }
    const Vec2& nodePosition() const { return _position; }
};

class MotionStreakTest : public testing::SceneFrame {
protected:
    Texture2D* whiteTexture() {
        const std::vector<uint8_t> pixels(8 * 8 * 4, 255);
        auto* texture = new Texture2D();
        texture->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2D::PixelFormat::RGBA8888, 8, 8,
                              Size(8, 8));
        texture->autorelease();
        return texture;
    }
    // Moves the head and runs one update of `dt` seconds.
    static void step(MotionStreak* streak, const Vec2& head, float dt = 1.0f / 60) {
        streak->setPosition(head);
        streak->update(dt);
    }
};

TEST_F(MotionStreakTest, SizesFromTheFadeAndTheSquaredMinimumSegment) {
    StreakProbe* streak = StreakProbe::make(0.5f, -1, 10, whiteTexture());
    EXPECT_EQ(streak->maxPoints(), 32u);
    EXPECT_FLOAT_EQ(streak->minSeg(), 4.0f);
    EXPECT_TRUE(streak->isFastMode());
    EXPECT_FALSE(streak->isStartingPositionInitialized());
    EXPECT_EQ(StreakProbe::make(1, 3, 10, whiteTexture())->minSeg(), 9.0f);
}

TEST_F(MotionStreakTest, ANonPositiveFadeGivesNoStreak) {
    for (float fade : {0.0f, -1.0f}) {
        testing::LogCapture log;
        EXPECT_EQ(MotionStreak::create(fade, -1, 10, Color3B(255, 255, 255), whiteTexture()), nullptr) << fade;
        EXPECT_TRUE(log.contains("MotionStreak: invalid fade"));
    }
}

TEST_F(MotionStreakTest, TheHeadMovesWhileTheNodeStaysAtTheOrigin) {
    StreakProbe* streak = StreakProbe::make(1, -1, 10, whiteTexture());
    streak->setPosition(Vec2(30, 40));
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    EXPECT_EQ(streak->getPosition(), Vec2(30, 40));
    streak->setPositionX(5);
    EXPECT_EQ(streak->getPositionX(), 5);
    EXPECT_EQ(streak->getPosition3D(), Vec3(5, 40, 0));
    EXPECT_EQ(streak->nodePosition(), Vec2::ZERO);
}

TEST_F(MotionStreakTest, NothingUpdatesBeforeTheFirstPosition) {
    StreakProbe* streak = StreakProbe::make(1, -1, 10, whiteTexture());
    streak->update(0.1f);
    EXPECT_EQ(streak->points(), 0u);
}

TEST_F(MotionStreakTest, AppendsOnlyHeadsFarEnoughFromTheLastTwoPoints) {
    // Minimum segment 3 points: stored 9; twice that for the second-to-last point.
    const struct {
        Vec2 head;
        unsigned points;
    } moves[] = {
        {Vec2(0, 0), 1},  // the first point always joins
        {Vec2(2, 0), 1},  // 4 from the last point: below 9
        {Vec2(3, 0), 2},  // 9: not below
        {Vec2(4, 0), 2},  // 1 from the last
        {Vec2(7, 0), 3},  // 16 from the last, 49 from the one before
        {Vec2(7, 3), 4},  // 9 from the last, 25 from the one before: not below 18
        {Vec2(3, 3), 5},
    };
    StreakProbe* streak = StreakProbe::make(1, 3, 2, whiteTexture());
    for (const auto& move : moves) {
        step(streak, move.head, 0);
        EXPECT_EQ(streak->points(), move.points) << move.head.x << ", " << move.head.y;
    }
    // (5, 5) is 8 from (3, 3): below 9.
    step(streak, Vec2(5, 5), 0);
    EXPECT_EQ(streak->points(), 5u);
    // (6, 3): 9 from (3, 3) but 1 from (7, 3), the one before: below 18.
    step(streak, Vec2(6, 3), 0);
    EXPECT_EQ(streak->points(), 5u);
}

TEST_F(MotionStreakTest, PointsFadeAndDieAfterTheFadeTime) {
    StreakProbe* streak = StreakProbe::make(1, -1, 4, whiteTexture());
    step(streak, Vec2(0, 0), 0);
    step(streak, Vec2(10, 0), 0.25f);  // the first point is aged first, then (10, 0) joins
    ASSERT_EQ(streak->points(), 2u);
    EXPECT_EQ(streak->colour(0)[3], uint8_t(0.75f * 255));
    EXPECT_EQ(streak->colour(1)[3], uint8_t(0.75f * 255));
    EXPECT_EQ(streak->colour(2)[3], 255);
    step(streak, Vec2(10, 0), 0.5f);
    EXPECT_EQ(streak->points(), 2u);
    step(streak, Vec2(10, 0), 0.3f);  // the first point's life ends; the second slides down
    ASSERT_EQ(streak->points(), 1u);
    EXPECT_EQ(streak->point(0), Vec2(10, 0));
    // The last one dies too; the head standing still starts afresh with one point,
    // and a single point draws nothing.
    step(streak, Vec2(10, 0), 0.3f);
    EXPECT_EQ(streak->points(), 1u);
    EXPECT_EQ(streak->colour(0)[3], 255);
}

TEST_F(MotionStreakTest, TintKeepsTheFadingAlpha) {
    StreakProbe* streak = StreakProbe::make(1, -1, 4, whiteTexture());
    step(streak, Vec2(0, 0), 0);
    step(streak, Vec2(10, 0), 0.5f);
    streak->tintWithColor(Color3B(0, 0, 255));
    EXPECT_EQ(streak->getColor(), Color3B(0, 0, 255));
    for (unsigned c = 0; c < 4; ++c) {
        EXPECT_EQ(streak->colour(c)[0], 0);
        EXPECT_EQ(streak->colour(c)[2], 255);
    }
    EXPECT_EQ(streak->colour(0)[3], uint8_t(0.5f * 255));
    EXPECT_EQ(streak->colour(3)[3], 255);
}

TEST_F(MotionStreakTest, FastModeOnlyAppendsWhileFullModeRegeneratesTheMitre) {
    const Vec2 corner[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)};
    StreakProbe* fast = StreakProbe::make(1, -1, 4, whiteTexture());
    StreakProbe* full = StreakProbe::make(1, -1, 4, whiteTexture());
    full->setFastMode(false);
    for (const Vec2& head : corner) {
        step(fast, head, 0);
        step(full, head, 0);
    }
    // The corner point kept the pair it got as the end of the line in fast mode, and
    // is mitred when the whole line is rebuilt (figures as the strip test's).
    EXPECT_EQ(fast->vertex(2), Vec2(10, -2));
    EXPECT_EQ(fast->vertex(3), Vec2(10, 2));
    EXPECT_NEAR(full->vertex(2).x, 11.414214f, 1e-4);
    EXPECT_NEAR(full->vertex(3).x, 8.585786f, 1e-4);
    // The texture is stretched once along the strip.
    EXPECT_FLOAT_EQ(fast->texCoord(2).v, 1.0f / 3);
    EXPECT_FLOAT_EQ(fast->texCoord(5).u, 1.0f);
    EXPECT_FLOAT_EQ(fast->texCoord(5).v, 2.0f / 3);

    fast->reset();
    EXPECT_EQ(fast->points(), 0u);
}

TEST_F(MotionStreakTest, TheRibbonIsDrawnInOneCallWhereTheHeadWent) {
    Director* director = Director::getInstance();
    director->setClearColor(Color4F(0, 0, 0, 1));
    director->setProjection(Director::Projection::_2D);
    Scene* scene = Scene::create();
    MotionStreak* streak = MotionStreak::create(2, -1, 8, Color3B(255, 0, 0), whiteTexture());
    ASSERT_NE(streak, nullptr);
    scene->addChild(streak);
    runOneFrame(scene);  // the update runs before the first position: nothing yet
    for (float x = 6; x <= 58; x += 4) {
        streak->setPosition(Vec2(x, 24));
        director->mainLoop();
    }
    const ssize_t withStreak = director->getRenderer()->getDrawnBatches();
    const auto at = [&](int x, int y) { return pixel(x, y); };
    EXPECT_GT(at(30, 24)[0], 200);  // the newest part is nearly opaque red
    EXPECT_LT(at(30, 24)[1], 40);
    EXPECT_GT(at(50, 26)[0], 200);
    EXPECT_EQ(at(30, 40)[0], 0);  // off the ribbon
    EXPECT_EQ(at(30, 10)[0], 0);
    // Older points have faded: the tail is darker than the head.
    EXPECT_LT(at(8, 24)[0], at(54, 24)[0]);

    streak->setVisible(false);
    director->mainLoop();
    EXPECT_EQ(withStreak - director->getRenderer()->getDrawnBatches(), 1);  // one draw per streak
}

} // namespace
} // namespace tessera
