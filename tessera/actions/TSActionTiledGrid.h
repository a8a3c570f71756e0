#pragma once
// Tile effects over a TiledGrid3D: tiles shaken, scattered once, shuffled into each
// other's places, faded out from a corner or an edge, switched off in a random order,
// waved, made to jump, and whole rows or columns split apart.
//
// ShuffleTiles and TurnOffTiles reseed the C library's shared rand at every start (unless
// their seed is 0xFFFFFFFF), so their orders repeat from run to run. Nothing that needs
// unpredictable numbers may draw from rand.

#include "tessera/actions/TSActionGrid.h"

namespace tessera {

class ShakyTiles3D : public TiledGrid3DAction {
public:
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    ShakyTiles3D* clone() const override;
    void update(float time) override;

protected:
    ShakyTiles3D() : _randrange(0), _shakeZ(false) {}

    int _randrange;
    bool _shakeZ;
};

// Shakes the tiles once, at the first update, and leaves them there.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);

    ShatteredTiles3D* clone() const override;
    void update(float time) override;

protected:
    ShatteredTiles3D() : _randrange(0), _once(false), _shatterZ(false) {}

    int _randrange;
    bool _once;
    bool _shatterZ;
};

// One shuffled tile: its current offset, its own place and the offset to its new place,
// in tiles.
struct Tile {
    Vec2 position;
    Vec2 startPosition;
    Size delta;
};

// Moves every tile to the place of another, in whole tile steps at t = 1.
class ShuffleTiles : public TiledGrid3DAction {
public:
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);
    ~ShuffleTiles() override;

    // Tile (pos.width, pos.height)'s offset to its shuffled place, in whole tiles.
    Size getDelta(const Size& pos) const;

    void startWithTarget(Node* target) override;
    ShuffleTiles* clone() const override;
    void update(float time) override;

protected:
    ShuffleTiles() : _seed(0), _tilesCount(0), _tilesOrder(nullptr), _tiles(nullptr) {}

    void placeTile(const Vec2& pos, const Tile& tile);

    unsigned int _seed;
    unsigned int _tilesCount;
    unsigned int* _tilesOrder;  // owned; made at every start
    Tile* _tiles;               // owned; made at every start
};

// Switches tiles off (shrinking them first) in the order of their distance from the
// bottom-left corner, so the top-right goes last.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    // --- virtual operations added after GridAction's ---
    // 0: off; between 0 and 1: shrunk by that much; 1 or more: whole.
    virtual float testFunc(const Size& pos, float time);
    virtual void transformTile(const Vec2& pos, float distance);

    FadeOutTRTiles* clone() const override;
    void update(float time) override;

protected:
    FadeOutTRTiles() {}
};

// From the top-right corner towards the bottom-left.
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutBLTiles* clone() const override;

protected:
    FadeOutBLTiles() {}
};

// Row by row, from the bottom up; tiles shrink in height only.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;
    FadeOutUpTiles* clone() const override;

protected:
    FadeOutUpTiles() {}
};

// Row by row, from the top down.
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutDownTiles* clone() const override;

protected:
    FadeOutDownTiles() {}
};

// Switches the tiles off one by one in a random order; at t = 1 all are off.
class TurnOffTiles : public TiledGrid3DAction {
public:
    // Seed 0: the same order every time.
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);
    ~TurnOffTiles() override;

    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    void startWithTarget(Node* target) override;
    TurnOffTiles* clone() const override;
    void update(float time) override;

protected:
    TurnOffTiles() : _seed(0), _tilesCount(0), _tilesOrder(nullptr) {}

    unsigned int _seed;
    unsigned int _tilesCount;
    unsigned int* _tilesOrder;  // owned; made at every start
};

// Each tile stays flat at the height of a sine wave through its bottom-left corner.
class WavesTiles3D : public TiledGrid3DAction {
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) override { _amplitudeRate = amplitudeRate; }

    WavesTiles3D* clone() const override;
    void update(float time) override;

protected:
    WavesTiles3D() : _waves(0), _amplitude(0), _amplitudeRate(0) {}

    unsigned int _waves;
    float _amplitude;
    float _amplitudeRate;
};

// Neighbouring tiles jump in opposite phase.
class JumpTiles3D : public TiledGrid3DAction {
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) override { _amplitudeRate = amplitudeRate; }

    JumpTiles3D* clone() const override;
    void update(float time) override;

protected:
    JumpTiles3D() : _jumps(0), _amplitude(0), _amplitudeRate(0) {}

    unsigned int _jumps;
    float _amplitude;
    float _amplitudeRate;
};

// Rows slide out sideways, alternately left (row 0) and right, by the window's width in
// pixels at t = 1.
class SplitRows : public TiledGrid3DAction {
public:
    static SplitRows* create(float duration, unsigned int rows);
    bool initWithDuration(float duration, unsigned int rows);

    void startWithTarget(Node* target) override;
    SplitRows* clone() const override;
    void update(float time) override;

protected:
    SplitRows() : _rows(0) {}

    unsigned int _rows;
    Size _winSize;  // pixels, taken at the start
};

// Columns slide out vertically, alternately down (column 0) and up, by the window's
// height in pixels at t = 1.
class SplitCols : public TiledGrid3DAction {
public:
    static SplitCols* create(float duration, unsigned int cols);
    bool initWithDuration(float duration, unsigned int cols);

    void startWithTarget(Node* target) override;
    SplitCols* clone() const override;
    void update(float time) override;

protected:
    SplitCols() : _cols(0) {}

    unsigned int _cols;
    Size _winSize;  // pixels, taken at the start
};

} // namespace tessera
