// Grid actions: how a grid action installs or reuses the grid node's grid, StopGrid and
// ReuseGrid, targets that are no grid node, and every vertex effect against its formula
// (single-precision π, computed here) at several times.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "support/MathAssert.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/actions/TSActionGrid3D.h"
#include "tessera/actions/TSActionPageTurn3D.h"
#include "tessera/actions/TSActionTiledGrid.h"
#include "tessera/scene2d/TSGrid.h"
#include "tessera/scene2d/TSNodeGrid.h"

using namespace tessera;

namespace {

constexpr float kGridTestPi = 3.1415927f;

// Reads the current positions a grid action wrote. Through member pointers formed in a
// derived class, so the grid is never cast to a type it is not.
struct Grid3DView : Grid3D {
    static Vec3 current(const Grid3D* grid, int x, int y) {
        // Protected members may be named only through the derived class, yet since Grid3D declares
        // them, both pointers have the type of Grid3D members and apply to a plain Grid3D. The
        // offset counts floats, and x, y and z lie next to each other from there.
        const long o = (grid->*(&Grid3DView::vertexOffset))(Vec2(float(x), float(y)));
        const float* v = grid->*(&Grid3DView::_vertices);
        return Vec3(v[o], v[o + 1], v[o + 2]);
    }
};

Vec3 currentVertex(GridBase* grid, int x, int y) { return Grid3DView::current(static_cast<Grid3D*>(grid), x, y); }

::testing::AssertionResult vec3Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    // The bounds are inclusive, so a tolerance of 0 asks for exact equality. A NaN in either
    // vector makes its comparison false and is reported as a failure.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

class GridActionTest : public tessera::testing::SceneFrame {
protected:
    NodeGrid* gridNode() { return NodeGrid::create(); }
};

// ---------------------------------------------------------------- installation and reuse

TEST_F(GridActionTest, StartPutsAFreshActiveGridOfItsSizeOnTheNode) {
    NodeGrid* node = gridNode();
    auto* waves = Waves3D::create(1, Size(4, 3), 1, 5);
    waves->startWithTarget(node);
    GridBase* first = node->getGrid();
    ASSERT_NE(dynamic_cast<Grid3D*>(first), nullptr);
    EXPECT_TRUE(first->isActive());
    EXPECT_TRUE(tessera::testing::sizeEquals(first->getGridSize(), Size(4, 3)));

    // Another action without reuse replaces it; the old one is switched off.
    first->retain();
    Waves3D::create(1, Size(4, 3), 1, 5)->startWithTarget(node);
    EXPECT_NE(node->getGrid(), first);
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(node->getGrid()->isActive());
    first->release();

    // The grid stays on after the action stops.
    waves->stop();
    EXPECT_TRUE(node->getGrid()->isActive());
}

TEST_F(GridActionTest, ReuseGridLetsTheNextActionBuildOnTheDeformation) {
    NodeGrid* node = gridNode();
    auto* lift = Waves3D::create(1, Size(4, 3), 1, 5);
    lift->startWithTarget(node);
    lift->update(0.25f);
    GridBase* grid = node->getGrid();
    const Vec3 lifted = currentVertex(grid, 2, 1);

    ReuseGrid* reuse = ReuseGrid::create(1);
    reuse->startWithTarget(node);
    reuse->update(1);
    EXPECT_EQ(grid->getReuseGrid(), 1);

    auto* again = Waves3D::create(1, Size(4, 3), 1, 5);
    // Starting on an active grid of the same size and kind spends the count of 1, keeps the grid
    // and turns the current vertices into the originals. With a count of 0 a new grid would be
    // installed.
    again->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), grid) << "reused, not replaced";
    EXPECT_EQ(grid->getReuseGrid(), 0);
    EXPECT_TRUE(vec3Near(static_cast<Grid3D*>(grid)->getOriginalVertex(Vec2(2, 1)), lifted, 0))
        << "the deformation became the starting point";

    // StopGrid switches it off; a ReuseGrid on an inactive grid adds nothing.
    StopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());
    ReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GridActionTest, AReusableGridThatDoesNotFitIsReplaced) {
    struct Case {
        const char* what;
        std::function<GridBase*()> waiting;  // the grid left on the node, reuse count 1
        std::function<GridAction*()> action;
        bool tiled;
    } cases[] = {
        {"inactive", [] { return Grid3D::create(Size(4, 3)); }, [] { return Waves3D::create(1, Size(4, 3), 1, 5); },
         false},
        {"another size", [] { return Grid3D::create(Size(2, 2)); },
         [] { return Waves3D::create(1, Size(4, 3), 1, 5); }, false},
        {"vertices for tiles", [] { return Grid3D::create(Size(4, 3)); },
         [] { return WavesTiles3D::create(1, Size(4, 3), 1, 5); }, true},
        {"tiles for vertices", [] { return TiledGrid3D::create(Size(4, 3)); },
         [] { return Waves3D::create(1, Size(4, 3), 1, 5); }, false},
    };
    for (const Case& c : cases) {
        NodeGrid* node = gridNode();
        GridBase* waiting = c.waiting();
        node->setGrid(waiting);
        waiting->setReuseGrid(1);
        // Each waiting grid has a reuse count of 1, so only the named mismatch can stop the reuse.
        // The label decides this flag: a row must be called exactly "inactive" to start switched
        // off, and the other rows stay active.
        waiting->setActive(std::string(c.what) != "inactive");

        GridAction* action = c.action();
        action->startWithTarget(node);
        GridBase* installed = node->getGrid();
        EXPECT_NE(installed, waiting) << c.what;
        EXPECT_TRUE(installed->isActive()) << c.what;
        EXPECT_FALSE(waiting->isActive()) << c.what;
        EXPECT_TRUE(tessera::testing::sizeEquals(installed->getGridSize(), Size(4, 3))) << c.what;
        EXPECT_EQ(dynamic_cast<TiledGrid3D*>(installed) != nullptr, c.tiled) << c.what;
        action->update(0.5f);  // addresses the grid it installed (the sanitizer run checks)
    }
}

TEST_F(GridActionTest, ATargetThatIsNoGridNodeIsLeftAlone) {
    Node* plain = Node::create();
    struct Case {
        const char* logged;
        std::function<FiniteTimeAction*()> make;
    } cases[] = {
        {"GridAction", [] { return Ripple3D::create(1, Size(4, 3), Vec2(10, 10), 30, 2, 5); }},
        {"GridAction", [] { return ShuffleTiles::create(1, Size(4, 3), 3); }},
        {"StopGrid", [] { return StopGrid::create(); }},
        {"ReuseGrid", [] { return ReuseGrid::create(1); }},
    };
    for (const Case& c : cases) {
        tessera::testing::LogCapture log;
        FiniteTimeAction* action = c.make();
        action->startWithTarget(plain);
        action->update(0.5f);
        action->update(1);
        EXPECT_TRUE(log.contains(std::string(c.logged) + ": the target is not a grid node")) << c.logged;
        // Start and two updates produce one message in total, so the updates must stay quiet when
        // there is no grid node.
        EXPECT_EQ(log.all().size(), 1u) << c.logged;
    }
}

TEST_F(GridActionTest, ReversePlaysTheEffectBackwards) {
    NodeGrid* node = gridNode();
    auto* waves = Waves3D::create(2, Size(4, 3), 1, 5);
    ActionInterval* back = waves->reverse();
    ASSERT_NE(dynamic_cast<ReverseTime*>(back), nullptr);
    EXPECT_FLOAT_EQ(back->getDuration(), 2);
    back->startWithTarget(node);
    back->update(0.25f);  // the effect at 0.75
    // The originals are read after the start, which installs the grid. Progress is normalised, so
    // the duration of 2 is absent from the formula. At 0.75 the phase is near 3π/2 and the vertex
    // sinks; a forward run at 0.25 would be near π/2 and lift it, so the sign tells the two apart.
    const Vec3 v = static_cast<Grid3D*>(node->getGrid())->getOriginalVertex(Vec2(1, 2));
    const float z = v.z + std::sin(kGridTestPi * 0.75f * 1 * 2 + (v.y + v.x) * 0.01f) * 5;
    EXPECT_NEAR(currentVertex(node->getGrid(), 1, 2).z, z, 1e-4);
}

TEST_F(GridActionTest, ClonesKeepTheParametersAndResetTheRates) {
    auto* waves = Waves3D::create(3, Size(5, 2), 4, 7);
    waves->setAmplitudeRate(0.25f);
    Waves3D* copy = waves->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 3);
    EXPECT_FLOAT_EQ(copy->getAmplitude(), 7);
    EXPECT_FLOAT_EQ(copy->getAmplitudeRate(), 1);

    auto* lens = Lens3D::create(1, Size(4, 3), Vec2(5, 6), 20);
    // Neither setting is an argument of create: the clone has the default lens effect of 0.7
    // instead of 2, and is not concave.
    lens->setLensEffect(2);
    lens->setConcave(true);
    Lens3D* lensCopy = lens->clone();
    EXPECT_FLOAT_EQ(lensCopy->getLensEffect(), 0.7f);
    EXPECT_EQ(lensCopy->getPosition(), Vec2(5, 6));

    // The copy of a concave lens bulges outwards again.
    NodeGrid* node = gridNode();
    lensCopy->startWithTarget(node);
    lensCopy->update(0);
    // The corner is about 7.8 from the centre (5, 6), inside the radius of 20, so the lens moves
    // it and the sign of z tells bulge from dent.
    EXPECT_GT(currentVertex(node->getGrid(), 0, 0).z, 0);
}

// ---------------------------------------------------------------- vertex effects

// The expected position of vertex (i, j) at time t from its original v, on a C × R grid.
using VertexFormula = std::function<Vec3(Vec3 v, int i, int j, float t, float C, float R)>;

// make fixes the parameters and formula repeats them as literals, so the two must be changed
// together. The formula is given the vertex before the effect, not the current one.
struct VertexEffect {
    const char* name;
    std::function<GridAction*()> make;
    VertexFormula formula;
};

// Wraps the page round a cone with its apex at height ay, then swings it by rho, which runs from
// 2π to π. The apex stays at -100 until t = 0.25 and falls to -381.25 at t = 1, from 0.75² · -500
// - 100. At t = 0 theta is π/2, so z1 is about 0, and x and y come back unchanged.
Vec3 pageTurnAt(Vec3 p, float t, float originX) {
    const float tt = std::max(0.0f, t - 0.25f);
    const float ay = tt * tt * (-500.0f) + (-100.0f);
    const float s = std::sqrt(t);
    // theta falls from π/2 at t = 0 to π/4 at t = 0.25 and climbs back to π/2 at t = 1, so
    // sin(theta) is at least about 0.707 and the division by it below is defined.
    const float theta = (s > 0.5f ? s : 1 - s) * 1.5707964f;
    const float rho = float((2.0 - double(t)) * 3.141592653589793);
    p.x -= originX;
    const float bigR = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
    const float r = bigR * std::sin(theta);
    const float beta = std::asin(p.x / bigR) / std::sin(theta);
    const float x1 = double(beta) <= 3.141592653589793 ? r * std::sin(beta) : 0;
    const float z1 = std::cos(theta) * (r * (1 - std::cos(beta)));
    p.y = ay + bigR - std::sin(theta) * (r * (1 - std::cos(beta)));
    p.x = z1 * std::sin(rho) + x1 * std::cos(rho);
    // Reads p.x after the line above has rewritten it, so the two lines must keep their order. The
    // depth is divided by 7 before the lower bound of 0.5 applies.
    p.z = std::max((std::cos(rho) * z1 - std::sin(rho) * p.x) / 7, 0.5f);
    p.x += originX;
    return p;
}

const std::vector<VertexEffect>& vertexEffects() {
    static const std::vector<VertexEffect> effects = {
        {"Waves3D", [] { return Waves3D::create(1, Size(4, 3), 2, 5); },
         [](Vec3 v, int, int, float t, float, float) {
             v.z += std::sin(kGridTestPi * t * 2 * 2 + (v.y + v.x) * 0.01f) * 5;
             return v;
         }},
        {"Ripple3D", [] { return Ripple3D::create(1, Size(4, 3), Vec2(20, 20), 40, 2, 10); },
         [](Vec3 v, int, int, float t, float, float) {
             const float r = (Vec2(20, 20) - Vec2(v.x, v.y)).length();
             if (r < 40) {
                 const float rest = 40 - r;
                 // The height falls off with the square of the distance to the rim: at r = 20 the
                 // factor is (20/40)² = 0.25, and the amplitude of 10 drops to 2.5. At the rim it
                 // reaches 0, so there is no jump.
                 v.z += std::sin(t * kGridTestPi * 2 * 2 + rest * 0.1f) * 10 * (rest / 40) * (rest / 40);
             }
             return v;
         }},
        {"Liquid", [] { return Liquid::create(1, Size(4, 3), 3, 4); },
         [](Vec3 v, int i, int j, float t, float C, float R) {
             if (i == 0 || j == 0 || i == int(C) || j == int(R)) return v;  // the border stays
             const float phase = kGridTestPi * t * 3 * 2;
             return Vec3(v.x + std::sin(phase + v.x * 0.01f) * 4, v.y + std::sin(phase + v.y * 0.01f) * 4, v.z);
         }},
        {"Waves", [] { return Waves::create(1, Size(4, 3), 2, 6, true, true); },
         [](Vec3 v, int, int, float t, float, float) {
             const float phase = kGridTestPi * t * 2 * 2;
             v.x += std::sin(phase + v.y * 0.01f) * 6;
             v.y += std::sin(phase + v.x * 0.01f) * 6;  // from the moved x
             return v;
         }},
        {"Twirl", [] { return Twirl::create(1, Size(4, 3), Vec2(32, 32), 1, 2); },
         [](Vec3 v, int i, int j, float t, float C, float R) {
             // Distance in grid cells, not in scene units: on the 4 × 3 grid, vertex (0, 0) is 2.5
             // from the middle (2, 1.5). The angle grows in proportion to it.
             const float r = Vec2(i - C / 2, j - R / 2).length();
             const float a = r * std::cos(1.5707964f + t * kGridTestPi * 1 * 2) * (0.1f * 2);
             // Both coordinates are built from the untouched v; writing x in place would feed the
             // turned x into y.
             return Vec3(32 + std::sin(a) * (v.y - 32) + std::cos(a) * (v.x - 32),
                         32 + std::cos(a) * (v.y - 32) - std::sin(a) * (v.x - 32), v.z);
         }},
        {"Lens3D", [] { return Lens3D::create(1, Size(4, 3), Vec2(30, 28), 30); },
         [](Vec3 v, int, int, float, float, float) {
             const float r = (Vec2(30, 28) - Vec2(v.x, v.y)).length();
             // exp(log(q) · 0.7) is q to the power of 0.7. At r = 15, q is 0.5, the power about
             // 0.616 and the lift 0.616 · 30 · 0.7, about 12.9.
             if (r < 30 && r > 0) v.z += std::exp(std::log((30 - r) / 30) * 0.7f) * 30 * 0.7f;
             return v;
         }},
        {"Shaky3D range 0", [] { return Shaky3D::create(1, Size(4, 3), 0, true); },
         [](Vec3 v, int, int, float, float, float) { return v; }},
        {"PageTurn3D", [] { return PageTurn3D::create(1, Size(4, 3)); },
         [](Vec3 v, int, int, float t, float, float) { return pageTurnAt(v, t, 0); }},
    };
    return effects;
}

TEST_F(GridActionTest, VertexEffectsFollowTheirFormulas) {
    for (const VertexEffect& effect : vertexEffects()) {
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
            // A new node and action for each time, so the original vertices are undeformed and no
            // state from an earlier time can hide a wrong result.
            NodeGrid* node = gridNode();
            GridAction* action = effect.make();
            action->startWithTarget(node);
            action->update(t);
            auto* grid = static_cast<Grid3D*>(node->getGrid());
            const Size size = grid->getGridSize();
            for (int i = 0; i <= size.width; ++i) {
                for (int j = 0; j <= size.height; ++j) {
                    const Vec3 expected =
                        effect.formula(grid->getOriginalVertex(Vec2(float(i), float(j))), i, j, t, size.width, size.height);
                    EXPECT_TRUE(vec3Near(currentVertex(grid, i, j), expected, 2e-4f))
                        << effect.name << " t=" << t << " vertex (" << i << ", " << j << ")";
                }
            }
        }
    }
}

TEST_F(GridActionTest, LensIsComputedOncePerStartAndAgainWhenItMoves) {
    NodeGrid* node = gridNode();
    // Vertex (2, 2) lies on the centre.
    auto* lens = Lens3D::create(1, Size(4, 4), Vec2(32, 32), 40);
    lens->startWithTarget(node);
    lens->update(0);
    auto* grid = static_cast<Grid3D*>(node->getGrid());
    EXPECT_EQ(currentVertex(grid, 2, 2), grid->getOriginalVertex(Vec2(2, 2))) << "r = 0 stays";
    const float bulge = currentVertex(grid, 2, 1).z;
    EXPECT_GT(bulge, 0);

    // A new lens effect or concave alone is not recomputed.
    lens->setLensEffect(0.2f);
    lens->setConcave(true);
    // Neither setter marks the lens for recomputation, so this update leaves the vertices as they
    // are and the height stays exactly equal.
    lens->update(0.5f);
    EXPECT_EQ(currentVertex(grid, 2, 1).z, bulge);
    // A move is.
    lens->setPosition(Vec2(32, 32.5f));
    // The small move triggers the recomputation, which now also picks up the waiting lens effect
    // and concave flag; that is why z turns negative.
    lens->update(0.6f);
    EXPECT_LT(currentVertex(grid, 2, 1).z, 0);

    // Less than FLT_EPSILON is no move.
    lens->setPosition(Vec2(0.01f, 32));
    lens->update(0.7f);
    const float moved = currentVertex(grid, 2, 1).z;
    lens->setLensEffect(0.7f);
    // The step of 5e-8 is below FLT_EPSILON, about 1.19e-7. Floats near 0.01 are fine enough to
    // hold it, while at 32 it would be rounded away. The lens effect set just before would change
    // z in a recomputation, so an equal z proves there was none.
    lens->setPosition(Vec2(0.01f + 5e-8f, 32));
    ASSERT_NE(lens->getPosition().x, 0.01f + 5e-8f) << "the stored position is kept";
    lens->update(0.8f);
    EXPECT_EQ(currentVertex(grid, 2, 1).z, moved);
}

TEST_F(GridActionTest, ShakyDrawsFromRandInVertexOrder) {
    NodeGrid* node = gridNode();
    auto* shaky = Shaky3D::create(1, Size(3, 2), 4, true);
    shaky->startWithTarget(node);
    std::srand(11);
    shaky->update(0.5f);
    auto* grid = static_cast<Grid3D*>(node->getGrid());
    // The same seed replays the sequence that update drew, so nothing else may call rand between
    // seeding and drawing.
    std::srand(11);
    for (int i = 0; i <= 3; ++i) {
        for (int j = 0; j <= 2; ++j) {
            Vec3 v = grid->getOriginalVertex(Vec2(float(i), float(j)));
            // With a range of 4, rand() % 8 - 4 gives whole numbers from -4 to 3. The draws stand
            // in separate statements because their order matters: x, y, z, row by row inside each
            // column.
            v.x += float(std::rand() % 8 - 4);
            v.y += float(std::rand() % 8 - 4);
            v.z += float(std::rand() % 8 - 4);
            EXPECT_EQ(currentVertex(grid, i, j), v) << i << ", " << j;
        }
    }
}

TEST_F(GridActionTest, FlipsMirrorTheQuad) {
    for (bool flipY : {false, true}) {
        NodeGrid* node = gridNode();
        GridAction* flip = flipY ? static_cast<GridAction*>(FlipY3D::create(1)) : FlipX3D::create(1);
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
            // Starting again installs a new grid at each time, so the originals below are those of
            // a flat quad, not of the last deformation.
            flip->startWithTarget(node);
            flip->update(t);
            auto* grid = static_cast<Grid3D*>(node->getGrid());
            ASSERT_TRUE(tessera::testing::sizeEquals(grid->getGridSize(), Size(1, 1)));
            const float edge = flipY ? grid->getOriginalVertex(Vec2(1, 1)).y : grid->getOriginalVertex(Vec2(1, 1)).x;
            const float mz = std::sin(kGridTestPi * t);
            // For an edge of 64 at t = 0.5, m is about 0.707, d about 18.7 and dz is floor(64 / 4)
            // = 16, so the two sides have moved to 18.7 and 45.3. At t = 1, m is about 0 and the
            // sides have changed places.
            const float m = std::cos(kGridTestPi * t / 2);
            const float d = edge - edge * m;
            // floor comes before fabs, and that shows at t = 1: the float π is slightly above the
            // true value, the sine comes out just below 0, floor gives -1 and dz is 1 instead of
            // 0.
            const float dz = std::fabs(std::floor(edge * mz / 4));
            // X: the left corners (column 0) take x = d, the right ones lose d.
            // Y: the bottom corners (row 0) take y = d, the top ones lose d.
            for (int i = 0; i <= 1; ++i) {
                for (int j = 0; j <= 1; ++j) {
                    Vec3 v = grid->getOriginalVertex(Vec2(float(i), float(j)));
                    const bool first = flipY ? j == 0 : i == 0;
                    float& axis = flipY ? v.y : v.x;
                    axis = first ? d : axis - d;
                    v.z += first ? dz : -dz;
                    EXPECT_TRUE(vec3Near(currentVertex(grid, i, j), v, 1e-3f))
                        << (flipY ? "Y" : "X") << " t=" << t << " (" << i << ", " << j << ")";
                }
            }
        }
    }
    // At t = 1 the quad is mirrored: the left corners near the right edge.
    NodeGrid* node = gridNode();
    FlipX3D* flip = FlipX3D::create(1);
    flip->startWithTarget(node);
    flip->update(1);
    EXPECT_NEAR(currentVertex(node->getGrid(), 0, 0).x, 64, 1e-3);
    EXPECT_NEAR(currentVertex(node->getGrid(), 1, 0).x, 0, 1e-3);
}

TEST_F(GridActionTest, FlipsNeedAOneByOneGrid) {
    // What a script's `new` gives: the flip uninitialised.
    struct NewFlip : FlipX3D {};
    tessera::testing::LogCapture log;
    FlipX3D* flip = autoreleased(new NewFlip());
    EXPECT_FALSE(flip->initWithSize(Size(2, 1), 1));
    EXPECT_TRUE(log.contains("1 x 1"));
    EXPECT_TRUE(flip->initWithSize(Size(1, 1), 1));
}

TEST_F(GridActionTest, LiquidLeavesABorderOnlyGridUntouched) {
    NodeGrid* node = gridNode();
    auto* liquid = Liquid::create(1, Size(1, 1), 3, 4);
    liquid->startWithTarget(node);
    auto* grid = static_cast<Grid3D*>(node->getGrid());
    // A value unlike the original position: if the action wrote even the unchanged original to a
    // border vertex, this marker would be lost. A 1 × 1 grid has only border vertices.
    grid->setVertex(Vec2(1, 1), Vec3(1, 2, 3));
    liquid->update(0.5f);
    EXPECT_EQ(currentVertex(grid, 1, 1), Vec3(1, 2, 3)) << "nothing written";
}

TEST_F(GridActionTest, PageTurnDrawsDepthTestedAndLiesFlatAtTheStart) {
    NodeGrid* node = gridNode();
    auto* turn = PageTurn3D::create(1, Size(4, 3));
    turn->startWithTarget(node);
    auto* grid = static_cast<Grid3D*>(node->getGrid());
    EXPECT_TRUE(grid->getNeedDepthTestForBlit());
    turn->update(0);
    for (int i = 0; i <= 4; ++i) {
        const Vec3 original = grid->getOriginalVertex(Vec2(float(i), 2));
        EXPECT_TRUE(vec3Near(currentVertex(grid, i, 2), Vec3(original.x, original.y, 0.5f), 1e-3f)) << i;
    }
    // The left edge keeps x = 0 and moves only in y and z.
    turn->update(0.6f);
    // With x = 0 the angle beta is 0, so both sideways terms vanish whatever the progress.
    EXPECT_NEAR(currentVertex(grid, 0, 1).x, 0, 1e-4);
    // The z never falls below 0.5.
    for (int i = 0; i <= 4; ++i) EXPECT_GE(currentVertex(grid, i, 3).z, 0.5f);
}

} // namespace
