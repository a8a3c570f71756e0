// Tile effects against their formulas, the shuffled and switched-off orders against a
// shuffle run here over the C library's own rand, and the progress actions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "support/MathAssert.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/actions/TSActionProgressTimer.h"
#include "tessera/actions/TSActionTiledGrid.h"
#include "tessera/scene2d/TSGrid.h"
#include "tessera/scene2d/TSNodeGrid.h"
#include "tessera/scene2d/TSProgressTimer.h"
#include "tessera/scene2d/TSSprite.h"

using namespace tessera;

namespace {

// A float constant keeps the expected values in single precision wherever the formulas use it.
constexpr float kTileTestPi = 3.1415927f;

// Reads the current tiles through member pointers formed in a derived class, so the grid
// is never cast to a type it is not.
struct TiledGridView : TiledGrid3D {
    // tileOffset gives the index of the tile's first float in the vertex array. The copy takes
    // four corners of three floats, which relies on Quad3 being twelve floats in a row starting at
    // bl.x.
    static Quad3 current(const TiledGrid3D* grid, int x, int y) {
        const long o = (grid->*(&TiledGridView::tileOffset))(Vec2(float(x), float(y)));
        const float* v = grid->*(&TiledGridView::_vertices);
        Quad3 q;
        std::copy(v + o, v + o + 12, &q.bl.x);
        return q;
    }
};

// The cast is unchecked, so the grid must really be a tiled one, as it is for the actions run in
// these tests.
Quad3 currentTile(GridBase* grid, int x, int y) { return TiledGridView::current(static_cast<TiledGrid3D*>(grid), x, y); }

// Gives the tile as it was before any effect. The formulas start from it, so an expected tile does
// not build on an earlier update.
Quad3 originalTile(GridBase* grid, int x, int y) {
    return static_cast<TiledGrid3D*>(grid)->getOriginalTile(Vec2(float(x), float(y)));
}

::testing::AssertionResult quadNear(const Quad3& actual, const Quad3& expected, float tolerance) {
    // Walks both quads as flat arrays and stops at the first difference. In the message,
    // coordinate 7 means y of the third stored corner, since 7 / 3 is 2 and 7 % 3 is 1. A
    // tolerance of 0 demands equal values.
    const float* a = &actual.bl.x;
    const float* e = &expected.bl.x;
    for (int k = 0; k < 12; ++k) {
        if (std::fabs(a[k] - e[k]) > tolerance) {
            return ::testing::AssertionFailure() << "coordinate " << k << " is " << a[k] << ", expected " << e[k];
        }
    }
    return ::testing::AssertionSuccess();
}

// Works on its own copy of the quad and leaves z alone, so the caller's original can be used
// again.
Quad3 moved(Quad3 q, float dx, float dy) {
    for (Vec3* c : {&q.bl, &q.br, &q.tl, &q.tr}) {
        c->x += dx;
        c->y += dy;
    }
    return q;
}

// The Fisher-Yates shuffle over rand that the tile orders use, run here.
std::vector<unsigned int> referenceOrder(unsigned int count) {
    // Call this straight after srand, since any draw in between changes the result. Each position
    // takes one draw, including the last, where rand() % 1 swaps an element with itself. For k =
    // 2, a draw of 7 swaps positions 2 and 1. The counter is signed so that the loop can end below
    // zero.
    std::vector<unsigned int> order(count);
    for (unsigned int k = 0; k < count; ++k) order[k] = k;
    for (long k = long(count) - 1; k >= 0; --k) std::swap(order[k], order[unsigned(std::rand()) % unsigned(k + 1)]);
    return order;
}

class TiledGridActionTest : public tessera::testing::SceneFrame {
protected:
    // Starts the action on a new grid node and applies t.
    GridBase* run(GridAction* action, float t) {
        // Each call uses a new node, so the grid starts undistorted even when the same action is
        // run again. The returned grid belongs to that node.
        NodeGrid* node = NodeGrid::create();
        action->startWithTarget(node);
        action->update(t);
        return node->getGrid();
    }
};

// The expected tile (i, j) at t from its original q and the grid's step.
using TileFormula = std::function<Quad3(Quad3 q, int i, int j, float t, Vec2 step)>;

// The value d is the share of the tile that stays: 0 collapses it to a zero quad, and 1 or more
// leaves it whole. In between, each side moves in by half of what is lost: with a step of 100 and
// d = 0.5 that is 25 a side, leaving 50. Without widthToo only the height shrinks.
Quad3 fadeTile(Quad3 q, float d, Vec2 step, bool widthToo) {
    if (d == 0) return Quad3();
    if (d >= 1) return q;
    const float sx = widthToo ? (1 - d) * step.x / 2 : 0;
    const float sy = (1 - d) * step.y / 2;
    q.bl.x += sx, q.bl.y += sy;
    q.br.x -= sx, q.br.y += sy;
    q.tl.x += sx, q.tl.y -= sy;
    q.tr.x -= sx, q.tr.y -= sy;
    return q;
}

TEST_F(TiledGridActionTest, TileEffectsFollowTheirFormulas) {
    // These must match the Size(4, 3) written in the factories below. They are floats so that the
    // divisions in the formulas do not truncate.
    const float C = 4, R = 3;
    const Size pixels = Director::getInstance()->getWinSizeInPixels();
    // Holds a factory rather than a finished action, so every progress value is tested on an
    // action with no state from the previous one. To add an effect, supply its formula in terms of
    // the original tile.
    struct Effect {
        const char* name;
        std::function<GridAction*()> make;
        TileFormula formula;
    } effects[] = {
        {"WavesTiles3D", [] { return WavesTiles3D::create(1, Size(4, 3), 2, 5); },
         [](Quad3 q, int, int, float t, Vec2) {
             // One height, taken from the bottom left corner, goes to all four corners, so a tile
             // stays flat while it rises. It replaces z, where the jump effect adds to it.
             const float z = std::sin(t * kTileTestPi * 2 * 2 + (q.bl.y + q.bl.x) * 0.01f) * 5;
             q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
             return q;
         }},
        {"JumpTiles3D", [] { return JumpTiles3D::create(1, Size(4, 3), 2, 6); },
         [](Quad3 q, int i, int j, float t, Vec2) {
             // Tiles alternate like a chessboard. The odd ones run half a period later, so at t =
             // 0.125 an even tile stands at 6 and an odd one at -6.
             const float z = (i + j) % 2 == 0 ? std::sin(t * kTileTestPi * 2 * 2) * 6
                                              : std::sin((2 * t * 2 + 1) * kTileTestPi) * 6;
             q.bl.z += z, q.br.z += z, q.tl.z += z, q.tr.z += z;
             return q;
         }},
        {"FadeOutTRTiles", [] { return FadeOutTRTiles::create(1, Size(4, 3)); },
         [C, R](Quad3 q, int i, int j, float t, Vec2 step) {
             // The front n grows from 0 to 7. At t = 0.5 it is 3.5: tile (1, 1) keeps (2 / 3.5)^6,
             // about 0.035, while tile (3, 2) is past the front and whole. The check for n == 0
             // keeps tile (0, 0) from dividing zero by zero at the start.
             const float n = C * t + R * t;
             return fadeTile(q, n == 0 ? 1 : std::pow((i + j) / n, 6.0f), step, true);
         }},
        {"FadeOutBLTiles", [] { return FadeOutBLTiles::create(1, Size(4, 3)); },
         [C, R](Quad3 q, int i, int j, float t, Vec2 step) {
             // The front shrinks from 7 to 0, so the far corner goes first: at t = 0.5 tile (3, 2)
             // keeps 0.7^6, about 0.118. Tile (0, 0) has no distance to divide by and counts as
             // whole, even at t = 1.
             const float n = C * (1 - t) + R * (1 - t);
             return fadeTile(q, i + j == 0 ? 1 : std::pow(n / (i + j), 6.0f), step, true);
         }},
        {"FadeOutUpTiles", [] { return FadeOutUpTiles::create(1, Size(4, 3)); },
         [R](Quad3 q, int, int j, float t, Vec2 step) {
             // Only the row counts. At t = 0.5 the front is at 1.5: row 0 is gone, row 1 keeps
             // about 0.088 of its height and row 2 is whole.
             const float n = R * t;
             return fadeTile(q, n == 0 ? 1 : std::pow(j / n, 6.0f), step, false);
         }},
        {"FadeOutDownTiles", [] { return FadeOutDownTiles::create(1, Size(4, 3)); },
         [R](Quad3 q, int, int j, float t, Vec2 step) {
             // Row 0 is divided by 0.1 instead of zero. It therefore stays whole until close to
             // the end and is gone at t = 1, unlike tile (0, 0) of the bottom left fade.
             return fadeTile(q, std::pow(R * (1 - t) / (j > 0 ? float(j) : 0.1f), 6.0f), step, false);
         }},
        {"ShakyTiles3D range 0", [] { return ShakyTiles3D::create(1, Size(4, 3), 0, true); },
         [](Quad3 q, int, int, float, Vec2) { return q; }},
        {"ShatteredTiles3D range 0", [] { return ShatteredTiles3D::create(1, Size(4, 3), 0, true); },
         [](Quad3 q, int, int, float, Vec2) { return q; }},
    };
    for (const Effect& effect : effects) {
        for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
            GridBase* grid = run(effect.make(), t);
            for (int i = 0; i < C; ++i) {
                for (int j = 0; j < R; ++j) {
                    // The original tile and the step come from the grid under test, so the
                    // formulas hold for whatever window size the fixture provides.
                    const Quad3 expected = effect.formula(originalTile(grid, i, j), i, j, t, grid->getStep());
                    EXPECT_TRUE(quadNear(currentTile(grid, i, j), expected, 1e-4f))
                        << effect.name << " t=" << t << " tile (" << i << ", " << j << ")";
                }
            }
        }
    }

    // Splits move whole rows (columns) by the window in pixels, row 0 left (column 0 down).
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        GridBase* rows = run(SplitRows::create(1, 4), t);
        // The action gets only a number of rows and makes a grid one tile wide; the column form
        // below makes one that is one tile high.
        EXPECT_TRUE(tessera::testing::sizeEquals(rows->getGridSize(), Size(1, 4)));
        for (int j = 0; j < 4; ++j) {
            const float dx = (j % 2 == 0 ? -1 : 1) * pixels.width * t;
            EXPECT_TRUE(quadNear(currentTile(rows, 0, j), moved(originalTile(rows, 0, j), dx, 0), 1e-4f)) << t << " " << j;
        }
        GridBase* cols = run(SplitCols::create(1, 3), t);
        EXPECT_TRUE(tessera::testing::sizeEquals(cols->getGridSize(), Size(3, 1)));
        for (int i = 0; i < 3; ++i) {
            const float dy = (i % 2 == 0 ? -1 : 1) * pixels.height * t;
            EXPECT_TRUE(quadNear(currentTile(cols, i, 0), moved(originalTile(cols, i, 0), 0, dy), 1e-4f)) << t << " " << i;
        }
    }
}

TEST_F(TiledGridActionTest, ShakyTilesDrawXThenYThenZForTheFourCorners) {
    auto* shaky = ShakyTiles3D::create(1, Size(2, 2), 3, true);
    NodeGrid* node = NodeGrid::create();
    shaky->startWithTarget(node);
    // Seeding comes after the start and directly before the update, so the draws replayed below
    // line up with those of the update.
    std::srand(21);
    shaky->update(0.3f);
    GridBase* grid = node->getGrid();
    std::srand(21);
    // The column loop has to stay outside: each tile uses twelve draws, so visiting the tiles in
    // another order would pair them with the wrong numbers.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            Quad3 q = originalTile(grid, i, j);
            Vec3* corners[4] = {&q.bl, &q.br, &q.tl, &q.tr};
            // The remainder runs from 0 to 5, so an offset lies between -3 and 2; the upper end of
            // the range is not reached.
            for (Vec3* c : corners) c->x += float(std::rand() % 6 - 3);
            for (Vec3* c : corners) c->y += float(std::rand() % 6 - 3);
            for (Vec3* c : corners) c->z += float(std::rand() % 6 - 3);
            EXPECT_TRUE(quadNear(currentTile(grid, i, j), q, 0)) << i << ", " << j;
        }
    }
}

TEST_F(TiledGridActionTest, ShatteredTilesScatterOnceAndStay) {
    auto* shattered = ShatteredTiles3D::create(1, Size(3, 2), 5, false);
    NodeGrid* node = NodeGrid::create();
    shattered->startWithTarget(node);
    shattered->update(0.1f);
    // Kept by value, because the next update may write to the same vertices.
    const Quad3 first = currentTile(node->getGrid(), 1, 1);
    // With another seed a second scatter would give other offsets, so a tile that was scattered
    // again would show up in the comparison.
    std::srand(99);
    shattered->update(0.9f);
    EXPECT_TRUE(quadNear(currentTile(node->getGrid(), 1, 1), first, 0));
    EXPECT_FALSE(quadNear(first, originalTile(node->getGrid(), 1, 1), 0)) << "scattered at the first update";
}

TEST_F(TiledGridActionTest, ShuffleFollowsTheSeededRandOrder) {
    const unsigned int C = 4, R = 3;
    std::srand(1234);  // whatever came before, the seed decides
    auto* shuffle = ShuffleTiles::create(1, Size(C, R), 77);
    GridBase* grid = run(shuffle, 1);
    // Repeats the seed given to the action, so referenceOrder draws the same numbers as the
    // shuffle did.
    std::srand(77);
    const std::vector<unsigned int> order = referenceOrder(C * R);
    const Vec2 step = grid->getStep();
    for (unsigned int i = 0; i < C; ++i) {
        for (unsigned int j = 0; j < R; ++j) {
            // Tiles are numbered column by column: tile (i, j) is i * R + j, so s / R is the
            // target column and s % R the row. The conversion to int before subtracting avoids
            // unsigned wraparound: for tile (2, 0) and s = 1 the delta is (-2, 1).
            const unsigned int s = order[i * R + j];
            const Size delta(float(int(s / R) - int(i)), float(int(s % R) - int(j)));
            EXPECT_TRUE(tessera::testing::sizeEquals(shuffle->getDelta(Size(float(i), float(j))), delta)) << i << ", " << j;
            // At t = 1 the tile sits in its new place, whole steps away.
            const Quad3 expected = moved(originalTile(grid, int(i), int(j)), float(int(step.x * delta.width)),
                                         float(int(step.y * delta.height)));
            EXPECT_TRUE(quadNear(currentTile(grid, int(i), int(j)), expected, 0)) << i << ", " << j;
        }
    }

    // Halfway the offsets are truncated to whole units.
    shuffle->update(0.5f);
    // The cast to int cuts towards zero, so an offset of -12.5 becomes -12 and not -13. Rounding
    // down would fail for tiles that move left or down.
    const Size d = shuffle->getDelta(Size(3, 2));
    const Quad3 half = moved(originalTile(grid, 3, 2), float(int(step.x * (d.width * 0.5f))),
                             float(int(step.y * (d.height * 0.5f))));
    EXPECT_TRUE(quadNear(currentTile(grid, 3, 2), half, 0));
}

TEST_F(TiledGridActionTest, SeedAllOnesContinuesTheSharedSequence) {
    std::srand(5);
    std::rand();  // some earlier draw
    // This seed value means that the action does not reseed. Its shuffle goes on after the one
    // draw above, so the reference has to repeat both the srand and that draw before it builds its
    // order.
    auto* shuffle = ShuffleTiles::create(1, Size(3, 3), 0xFFFFFFFF);
    run(shuffle, 0);
    std::srand(5);
    std::rand();
    const std::vector<unsigned int> order = referenceOrder(9);
    for (unsigned int k = 0; k < 9; ++k) {
        const Size delta(float(int(order[k] / 3) - int(k / 3)), float(int(order[k] % 3) - int(k % 3)));
        EXPECT_TRUE(tessera::testing::sizeEquals(shuffle->getDelta(Size(float(k / 3), float(k % 3))), delta)) << k;
    }
}

TEST_F(TiledGridActionTest, TurnOffTilesSwitchesOffInTheOrderOfSeedZero) {
    const unsigned int C = 4, R = 3;
    std::srand(4321);
    // No seed is passed here, so the default applies. The srand before it shows that the state of
    // the shared generator has no influence on the order.
    auto* off = TurnOffTiles::create(1, Size(C, R));
    GridBase* grid = run(off, 0);
    for (unsigned int k = 0; k < C * R; ++k) {
        EXPECT_TRUE(quadNear(currentTile(grid, int(k / R), int(k % R)), originalTile(grid, int(k / R), int(k % R)), 0))
            << "all on at t = 0";
    }

    std::srand(0);
    const std::vector<unsigned int> order = referenceOrder(C * R);
    off->update(0.5f);  // the first 6 of the order are off
    for (unsigned int k = 0; k < C * R; ++k) {
        // The order is read by rank: order[k] is the tile that goes off as number k. In the
        // shuffle test the index is the tile and the entry its new place.
        const unsigned int s = order[k];
        const int i = int(s / R), j = int(s % R);
        const Quad3 expected = k < 6 ? Quad3() : originalTile(grid, i, j);
        EXPECT_TRUE(quadNear(currentTile(grid, i, j), expected, 0)) << "tile " << s << " at rank " << k;
    }
    off->update(1);
    for (unsigned int k = 0; k < C * R; ++k) {
        EXPECT_TRUE(quadNear(currentTile(grid, int(k / R), int(k % R)), Quad3(), 0)) << "all off at t = 1";
    }

    // Another made the same way turns them off in the same order.
    std::srand(999);
    auto* again = TurnOffTiles::create(1, Size(C, R));
    GridBase* other = run(again, 0.5f);
    for (unsigned int k = 0; k < C * R; ++k) {
        const unsigned int s = order[k];
        const int i = int(s / R), j = int(s % R);
        // The expected tile is read from the second action's own grid, since each run creates a
        // separate one.
        const Quad3 expected = k < 6 ? Quad3() : originalTile(other, i, j);
        EXPECT_TRUE(quadNear(currentTile(other, i, j), expected, 0)) << "tile " << s << " at rank " << k;
    }
}

TEST_F(TiledGridActionTest, ClonesCopyTheParametersWithFreshState) {
    auto* waves = WavesTiles3D::create(2, Size(3, 2), 4, 9);
    // The rate is changed on the source to show that it counts as running state: the copy starts
    // at 1 again, while amplitude and duration carry over.
    waves->setAmplitudeRate(0.5f);
    WavesTiles3D* copy = waves->clone();
    EXPECT_FLOAT_EQ(copy->getAmplitude(), 9);
    EXPECT_FLOAT_EQ(copy->getAmplitudeRate(), 1);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);

    auto* shuffle = ShuffleTiles::create(1, Size(3, 2), 8);
    // The source runs first so that it has an order the clone could wrongly inherit. The clone
    // must report a zero delta until its own start, then build the same order from the copied
    // seed.
    run(shuffle, 1);
    ShuffleTiles* shuffleCopy = shuffle->clone();
    EXPECT_TRUE(tessera::testing::sizeEquals(shuffleCopy->getDelta(Size(1, 1)), Size::ZERO)) << "no order before its own start";
    run(shuffleCopy, 1);
    EXPECT_TRUE(tessera::testing::sizeEquals(shuffleCopy->getDelta(Size(1, 1)), shuffle->getDelta(Size(1, 1)))) << "same seed, same order";
}

// ---------------------------------------------------------------- progress actions

class ProgressActionTest : public tessera::testing::SceneFrame {
protected:
    ProgressTimer* timer(float percentage) {
        ProgressTimer* t = ProgressTimer::create(Sprite::create());
        t->setPercentage(percentage);
        return t;
    }
    // Starts the action anew on every call and records the percentage after each of three updates,
    // so a test can compare the start, middle and end in one list.
    std::vector<float> play(ActionInterval* action, ProgressTimer* target) {
        std::vector<float> seen;
        action->startWithTarget(target);
        for (float t : {0.0f, 0.5f, 1.0f}) {
            action->update(t);
            seen.push_back(target->getPercentage());
        }
        return seen;
    }
};

TEST_F(ProgressActionTest, ProgressToStartsWhereTheTimerIs) {
    ProgressTo* to = ProgressTo::create(1, 100);
    ProgressTimer* at30 = timer(30);
    // The start value is read from the timer: halfway from 30 to 100 is 30 + 70 / 2 = 65. The
    // second run uses the same timer, which now stands at 100, so nothing changes.
    EXPECT_EQ(play(to, at30), (std::vector<float>{30, 65, 100}));
    EXPECT_EQ(play(to, at30), (std::vector<float>{100, 100, 100})) << "started again at 100";
    // The action knows only its goal, as its start value depends on the timer, so there is no
    // fixed reverse and callers must expect null.
    EXPECT_EQ(to->reverse(), nullptr);
    EXPECT_EQ(play(to->clone(), timer(50)), (std::vector<float>{50, 75, 100}));
}

TEST_F(ProgressActionTest, ProgressFromToIgnoresWhereTheTimerIs) {
    ProgressFromTo* fromTo = ProgressFromTo::create(1, 100, 0);
    EXPECT_EQ(play(fromTo, timer(30)), (std::vector<float>{100, 50, 0}));
    // Reversing swaps the two ends. The 70 set on the timer is overwritten by the first update, at
    // t = 0.
    EXPECT_EQ(play(fromTo->reverse(), timer(70)), (std::vector<float>{0, 50, 100}));
    EXPECT_EQ(play(fromTo->clone(), timer(0)), (std::vector<float>{100, 50, 0}));
}

TEST_F(ProgressActionTest, ANodeThatIsNoTimerIsLeftAlone) {
    // Both elements are cast to the common base because a braced list in a range-for needs a
    // single element type.
    for (ActionInterval* action : {static_cast<ActionInterval*>(ProgressTo::create(1, 50)),
                                   static_cast<ActionInterval*>(ProgressFromTo::create(1, 0, 50))}) {
        tessera::testing::LogCapture log;
        Sprite* sprite = Sprite::create();
        action->startWithTarget(sprite);
        action->update(0.5f);
        action->update(1);
        EXPECT_TRUE(log.contains("the target is not a progress timer"));
        // One line for the start and both updates together: the mismatch must not be logged again
        // on every frame.
        EXPECT_EQ(log.all().size(), 1u);
    }
}

} // namespace
