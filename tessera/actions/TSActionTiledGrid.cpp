/*
 * Animates a grid of separate tiles, with one class for each effect. An update takes a tile with
 * getOriginalTile, changes the copy and stores it with setTile, so offsets do not pile up from
 * frame to frame. ShuffleTiles and TurnOffTiles first need startWithTarget, which draws a random
 * order once there is a live grid; until then their update does nothing. The fades rate each tile
 * with testFunc and shrink, hide or restore it by the result. Tiles are numbered column by column,
 * as x * rows + y.
 */
#include "tessera/actions/TSActionTiledGrid.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "tessera/core/TSEngineServices.h"
#include "tessera/scene2d/TSGrid.h"

namespace tessera {

namespace {

constexpr float kTiledGridPi = 3.1415927f;
// Reseeding is skipped for this seed: the shared sequence goes on.
constexpr unsigned int kTiledGridNoReseed = 0xFFFFFFFFu;

// Random offsets added to the tile's x, then y, then (when asked) z, each in the corner
// order bottom-left, bottom-right, top-left, top-right.
Quad3 tiledGridShaken(Quad3 coords, int range, bool shakeZ) {
    Vec3* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
    for (Vec3* c : corners) c->x += float(gridRandomOffset(range));
    for (Vec3* c : corners) c->y += float(gridRandomOffset(range));
    // Without z a tile takes 8 offsets instead of 12, so the flag also changes which random values
    // the following tiles get.
    if (shakeZ) {
        for (Vec3* c : corners) c->z += float(gridRandomOffset(range));
    }
    return coords;
}

// 0 … count - 1 in an order shuffled over rand: exactly `count` draws, the last for the
// first entry.
unsigned int* tiledGridShuffledOrder(unsigned int count) {
    // The caller owns the array and frees it with delete[].
    auto* order = new unsigned int[count];
    for (unsigned int k = 0; k < count; ++k) order[k] = k;
    // Signed so that k can reach -1 and end the loop; a count of 0 starts there and draws nothing.
    for (long k = long(count) - 1; k >= 0; --k) {
        // Picks from the entries not yet fixed, 0 to k. With count 4, k = 3 and a draw of 10, j is
        // 2 and the order becomes 0, 1, 3, 2.
        const unsigned int j = unsigned(std::rand()) % unsigned(k + 1);
        std::swap(order[k], order[j]);
    }
    return order;
}

// Shifts all four corners alike, so the tile keeps its shape and its z.
void tiledGridMove(Quad3* coords, float dx, float dy) {
    for (Vec3* c : {&coords->bl, &coords->br, &coords->tl, &coords->tr}) {
        c->x += dx;
        c->y += dy;
    }
}

} // namespace

// ShakyTiles3D

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    auto* ret = new ShakyTiles3D();
    if (!ret->initWithDuration(duration, gridSize, range, shakeZ)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const { return ShakyTiles3D::create(_duration, _gridSize, _randrange, _shakeZ); }

// Time is ignored: each update draws fresh offsets from the original tile, so the shaking is as
// strong at the end as at the start.
void ShakyTiles3D::update(float) {
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            setTile(pos, tiledGridShaken(getOriginalTile(pos), _randrange, _shakeZ));
        }
    }
}

// ShatteredTiles3D

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ) {
    auto* ret = new ShatteredTiles3D();
    if (!ret->initWithDuration(duration, gridSize, range, shatterZ)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _once = false;
    _randrange = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const {
    return ShatteredTiles3D::create(_duration, _gridSize, _randrange, _shatterZ);
}

void ShatteredTiles3D::update(float) {
    // The offsets are drawn in one update and then left standing; without this the tiles would
    // shake like ShakyTiles3D.
    if (_once) return;
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            setTile(pos, tiledGridShaken(getOriginalTile(pos), _randrange, _shatterZ));
        }
    }
    _once = true;
}

// ShuffleTiles

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    auto* ret = new ShuffleTiles();
    if (!ret->initWithDuration(duration, gridSize, seed)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _seed = seed;
    return true;
}

// Both arrays belong to this action and are allocated in startWithTarget.
ShuffleTiles::~ShuffleTiles() {
    delete[] _tilesOrder;
    delete[] _tiles;
}

ShuffleTiles* ShuffleTiles::clone() const { return ShuffleTiles::create(_duration, _gridSize, _seed); }

// Gives the way from a tile to its shuffled place, in whole tiles. In a 4 by 3 grid, tile (1, 2)
// has index 5; if the order holds 10 there, the goal is (10 / 3, 10 % 3) = (3, 1) and the delta is
// (2, -1).
Size ShuffleTiles::getDelta(const Size& pos) const {
    const unsigned int rows = unsigned(_gridSize.height);
    const unsigned int index = unsigned(pos.width * _gridSize.height + pos.height);
    // This also shields the divisions below from a grid without rows, whose tile count is 0.
    if (_tilesOrder == nullptr || index >= _tilesCount) return Size::ZERO;
    const unsigned int s = _tilesOrder[index];
    const float x = float(s / rows);
    const float y = float(s % rows);
    return Size(float(int(x - pos.width)), float(int(y - pos.height)));
}

void ShuffleTiles::placeTile(const Vec2& pos, const Tile& tile) {
    GridBase* grid = liveGrid();
    if (grid == nullptr) return;
    Quad3 coords = getOriginalTile(pos);
    // The tile's position counts in tiles, and the step turns it into grid units: 0.5 tiles at a
    // step of 25 gives 12.5, moved as 12.
    const Vec2 step = grid->getStep();
    // Truncated toward 0 to whole units of the grid.
    tiledGridMove(&coords, float(int(step.x * tile.position.x)), float(int(step.y * tile.position.y)));
    setTile(pos, coords);
}

void ShuffleTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    if (liveGrid() == nullptr) return;

    // Seeding right before the shuffle makes the order repeatable. It resets the sequence of
    // std::rand for the whole program, not just for this action.
    if (_seed != kTiledGridNoReseed) std::srand(_seed);

    // A second start replaces the arrays of the first.
    delete[] _tilesOrder;
    delete[] _tiles;
    _tilesCount = unsigned(_gridSize.width * _gridSize.height);
    // The order and the count must both be set before the loop below, because getDelta reads them.
    _tilesOrder = tiledGridShuffledOrder(_tilesCount);

    _tiles = new Tile[_tilesCount];
    Tile* tile = _tiles;
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            tile->position = Vec2(float(i), float(j));
            tile->startPosition = Vec2(float(i), float(j));
            tile->delta = getDelta(Size(float(i), float(j)));
            ++tile;
        }
    }
}

void ShuffleTiles::update(float time) {
    if (_tiles == nullptr) return;
    // Walks the tiles in the same column-by-column order in which startWithTarget filled them, so
    // the pointer stays in step with i and j.
    Tile* tile = _tiles;
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            // At time 0 every tile is at home and at time 1 it has covered its whole delta; a
            // delta of (2, -1) at time 0.5 gives (1, -0.5).
            tile->position = Vec2(tile->delta.width, tile->delta.height) * time;
            placeTile(Vec2(float(i), float(j)), *tile);
            ++tile;
        }
    }
}

// FadeOutTRTiles

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    auto* ret = new FadeOutTRTiles();
    if (!ret->initWithDuration(duration, gridSize)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const { return FadeOutTRTiles::create(_duration, _gridSize); }

// Returns the share of its size a tile keeps; 1 or more means whole. The fade spreads from the
// bottom left: in a 10 by 10 grid at time 0.5 the divisor is 10, so tile (0, 0) gets 0, tile (4,
// 4) gets 0.8 to the sixth, about 0.26, and tile (5, 5) gets 1.
float FadeOutTRTiles::testFunc(const Size& pos, float time) {
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * time;
    // At time 0 there is nothing to divide by, and 1 leaves every tile whole.
    if ((n.x + n.y) == 0.0f) return 1.0f;
    return std::pow((pos.width + pos.height) / (n.x + n.y), 6.0f);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos) { setTile(pos, getOriginalTile(pos)); }

void FadeOutTRTiles::turnOffTile(const Vec2& pos) { setTile(pos, Quad3()); }

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
    GridBase* grid = liveGrid();
    if (grid == nullptr) return;
    Quad3 coords = getOriginalTile(pos);
    const Vec2 step = grid->getStep();
    // Each side moves in by half of what is lost, so the tile shrinks about its centre. With a
    // step of 40 and a distance of 0.25, sx is 15 and a width of 10 remains.
    const float sx = (1.0f - distance) * step.x / 2.0f;
    const float sy = (1.0f - distance) * step.y / 2.0f;
    coords.bl.x += sx;
    coords.bl.y += sy;
    coords.br.x -= sx;
    coords.br.y += sy;
    coords.tl.x += sx;
    coords.tl.y -= sy;
    coords.tr.x -= sx;
    coords.tr.y -= sy;
    setTile(pos, coords);
}

void FadeOutTRTiles::update(float time) {
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            const float distance = testFunc(Size(float(i), float(j)), time);
            // Exactly 0 hides the tile, values between 0 and 1 shrink it, and the rest restore the
            // original, which undoes an earlier shrink if time runs backwards.
            if (distance == 0) {
                turnOffTile(pos);
            } else if (distance < 1) {
                transformTile(pos, distance);
            } else {
                turnOnTile(pos);
            }
        }
    }
}

// FadeOutBLTiles

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    auto* ret = new FadeOutBLTiles();
    if (!ret->initWithDuration(duration, gridSize)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const { return FadeOutBLTiles::create(_duration, _gridSize); }

// The fraction is turned over and time runs down, so the fade starts at the top right. In a 10 by
// 10 grid at time 0.5, tile (8, 8) gets (10 / 16) to the sixth, about 0.06.
float FadeOutBLTiles::testFunc(const Size& pos, float time) {
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * (1.0f - time);
    // Tile (0, 0) would divide by zero; it is given 1 and stays whole.
    if ((pos.width + pos.height) == 0) return 1.0f;
    return std::pow((n.x + n.y) / (pos.width + pos.height), 6.0f);
}

// FadeOutUpTiles

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    auto* ret = new FadeOutUpTiles();
    if (!ret->initWithDuration(duration, gridSize)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const { return FadeOutUpTiles::create(_duration, _gridSize); }

// Only the row counts, so a whole row fades together, from the bottom up. With 10 rows at time
// 0.5, row 4 gets 0.8 to the sixth, about 0.26, and row 5 is still whole.
float FadeOutUpTiles::testFunc(const Size& pos, float time) {
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * time;
    if (n.y == 0.0f) return 1.0f;
    return std::pow(pos.height / n.y, 6.0f);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
    GridBase* grid = liveGrid();
    if (grid == nullptr) return;
    Quad3 coords = getOriginalTile(pos);
    // Only the height shrinks; the tile keeps its full width and closes towards its horizontal
    // middle line.
    const float sy = (1.0f - distance) * grid->getStep().y / 2.0f;
    coords.bl.y += sy;
    coords.br.y += sy;
    coords.tl.y -= sy;
    coords.tr.y -= sy;
    setTile(pos, coords);
}

// FadeOutDownTiles

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    auto* ret = new FadeOutDownTiles();
    if (!ret->initWithDuration(duration, gridSize)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const { return FadeOutDownTiles::create(_duration, _gridSize); }

float FadeOutDownTiles::testFunc(const Size& pos, float time) {
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * (1.0f - time);
    // Row 0 divides by 0.1.
    const float h = pos.height > 0 ? pos.height : 0.1f;
    // Rows fade from the top down. With 10 rows, the 0.1 keeps row 0 whole until time 0.99, and at
    // time 1 the result is 0 for every row.
    return std::pow(n.y / h, 6.0f);
}

// TurnOffTiles

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) { return create(duration, gridSize, 0); }

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    auto* ret = new TurnOffTiles();
    if (!ret->initWithDuration(duration, gridSize, seed)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _seed = seed;
    return true;
}

TurnOffTiles::~TurnOffTiles() { delete[] _tilesOrder; }

TurnOffTiles* TurnOffTiles::clone() const { return TurnOffTiles::create(_duration, _gridSize, _seed); }

void TurnOffTiles::turnOnTile(const Vec2& pos) { setTile(pos, getOriginalTile(pos)); }

void TurnOffTiles::turnOffTile(const Vec2& pos) { setTile(pos, Quad3()); }

void TurnOffTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    if (liveGrid() == nullptr) return;

    // The create without a seed passes 0, which is used like other seeds, so such an action
    // reseeds as well and shuffles the same way at each start.
    if (_seed != kTiledGridNoReseed) std::srand(_seed);

    delete[] _tilesOrder;
    _tilesCount = unsigned(_gridSize.width * _gridSize.height);
    _tilesOrder = tiledGridShuffledOrder(_tilesCount);
}

void TurnOffTiles::update(float time) {
    if (_tilesOrder == nullptr) return;
    // The number of tiles that are off by now: 6 of 12 at time 0.5, and all of them at time 1.
    const unsigned int l = unsigned(float(_tilesCount) * time);
    const unsigned int rows = unsigned(_gridSize.height);
    for (unsigned int i = 0; i < _tilesCount; ++i) {
        const unsigned int t = _tilesOrder[i];
        // Turns the tile number back into column and row: with 3 rows, 10 becomes (3, 1).
        const Vec2 tilePos(float(unsigned(float(t) / _gridSize.height)), float(t % rows));
        if (i < l) {
            turnOffTile(tilePos);
        } else {
            // Tiles beyond the first l are restored at every update, so they come back if time
            // runs backwards.
            turnOnTile(tilePos);
        }
    }
}

// WavesTiles3D

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    auto* ret = new WavesTiles3D();
    if (!ret->initWithDuration(duration, gridSize, waves, amplitude)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    // A factor on the amplitude, separate from it so that the height can be scaled without losing
    // the given value; clone does not pass it on.
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const { return WavesTiles3D::create(_duration, _gridSize, _waves, _amplitude); }

// The wave's phase grows with the tile's x + y, so it travels diagonally and tiles with the same
// sum rise together. With 2 waves at time 0.125 the time part is π/2, which puts a tile at the
// origin at full amplitude.
void WavesTiles3D::update(float time) {
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Quad3 coords = getOriginalTile(pos);
            // Set, not added: each tile stays flat.
            const float z = std::sin(time * kTiledGridPi * float(_waves) * 2 + (coords.bl.y + coords.bl.x) * 0.01f) *
                            _amplitude * _amplitudeRate;
            coords.bl.z = z;
            coords.br.z = z;
            coords.tl.z = z;
            coords.tr.z = z;
            setTile(pos, coords);
        }
    }
}

// JumpTiles3D

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude) {
    auto* ret = new JumpTiles3D();
    if (!ret->initWithDuration(duration, gridSize, numberOfJumps, amplitude)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                   float amplitude) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _jumps = numberOfJumps;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const { return JumpTiles3D::create(_duration, _gridSize, _jumps, _amplitude); }

void JumpTiles3D::update(float time) {
    const float sinz = std::sin(time * kTiledGridPi * float(_jumps) * 2) * _amplitude * _amplitudeRate;
    // Half a turn ahead of sinz, hence its opposite: with 2 jumps at time 0.125, sinz is at plus
    // and sinz2 at minus the full amplitude.
    const float sinz2 = std::sin((float(_jumps) * time * 2 + 1) * kTiledGridPi) * _amplitude * _amplitudeRate;
    for (int i = 0; i < _gridSize.width; ++i) {
        for (int j = 0; j < _gridSize.height; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Quad3 coords = getOriginalTile(pos);
            // Even and odd sums form a chequerboard, so tiles that share an edge move in opposite
            // directions.
            const float z = ((i + j) % 2 == 0) ? sinz : sinz2;
            // Added to the original z, unlike in WavesTiles3D, so a tile that is not flat keeps
            // its shape.
            coords.bl.z += z;
            coords.br.z += z;
            coords.tl.z += z;
            coords.tr.z += z;
            setTile(pos, coords);
        }
    }
}

// SplitRows

SplitRows* SplitRows::create(float duration, unsigned int rows) {
    auto* ret = new SplitRows();
    if (!ret->initWithDuration(duration, rows)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool SplitRows::initWithDuration(float duration, unsigned int rows) {
    _rows = rows;
    // A single column, so each tile is a full-width strip and update needs to loop over j alone.
    return TiledGrid3DAction::initWithDuration(duration, Size(1, float(rows)));
}

SplitRows* SplitRows::clone() const { return SplitRows::create(_duration, _rows); }

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    // Read once per start; a window resized while the action runs does not change the distance.
    _winSize = EngineServices::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float time) {
    for (int j = 0; j < _gridSize.height; ++j) {
        const Vec2 pos(0, float(j));
        Quad3 coords = getOriginalTile(pos);
        // Even rows slide left and odd rows right, by one window width at time 1. In a window 960
        // pixels wide, row 0 is at -240 at time 0.25.
        const float direction = (j % 2 == 0) ? -1.0f : 1.0f;
        tiledGridMove(&coords, direction * _winSize.width * time, 0);
        setTile(pos, coords);
    }
}

// SplitCols

SplitCols* SplitCols::create(float duration, unsigned int cols) {
    auto* ret = new SplitCols();
    if (!ret->initWithDuration(duration, cols)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool SplitCols::initWithDuration(float duration, unsigned int cols) {
    _cols = cols;
    // A single row, so each tile is a full-height strip.
    return TiledGrid3DAction::initWithDuration(duration, Size(float(cols), 1));
}

SplitCols* SplitCols::clone() const { return SplitCols::create(_duration, _cols); }

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = EngineServices::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float time) {
    for (int i = 0; i < _gridSize.width; ++i) {
        const Vec2 pos(float(i), 0);
        Quad3 coords = getOriginalTile(pos);
        // Even columns slide down and odd ones up, by one window height at time 1: with 640
        // pixels, column 1 is 320 up at time 0.5.
        const float direction = (i % 2 == 0) ? -1.0f : 1.0f;
        tiledGridMove(&coords, 0, direction * _winSize.height * time);
        setTile(pos, coords);
    }
}

} // namespace tessera
