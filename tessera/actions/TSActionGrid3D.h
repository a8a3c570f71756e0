#pragma once
// Vertex effects over a Grid3D: waves, flips, a lens, ripples, shaking, liquid, waves in
// the plane and a twirl. Each update writes every vertex it visits from its original
// position; the amplitude rate (1 after every initialisation) scales the sine effects.

#include "tessera/actions/TSActionGrid.h"

namespace tessera {

class Waves3D : public Grid3DAction {
public:
    static Waves3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) override { _amplitudeRate = amplitudeRate; }

    Waves3D* clone() const override;
    void update(float time) override;

protected:
    Waves3D() : _waves(0), _amplitude(0), _amplitudeRate(0) {}

    unsigned int _waves;
    float _amplitude;
    float _amplitudeRate;
};

// Turns a 1 × 1 grid over about its vertical axis.
class FlipX3D : public Grid3DAction {
public:
    static FlipX3D* create(float duration);
    bool initWithDuration(float duration);

    // --- virtual operation added after GridAction's ---
    // False, with a log line, unless the size is exactly 1 × 1.
    virtual bool initWithSize(const Size& gridSize, float duration);

    FlipX3D* clone() const override;
    void update(float time) override;

protected:
    FlipX3D() {}
};

// Turns a 1 × 1 grid over about its horizontal axis.
class FlipY3D : public FlipX3D {
public:
    static FlipY3D* create(float duration);

    FlipY3D* clone() const override;
    void update(float time) override;

protected:
    FlipY3D() {}
};

// A lens bulging the image round a centre, computed once per start and again only after
// the centre moves.
class Lens3D : public Grid3DAction {
public:
    static Lens3D* create(float duration, const Size& gridSize, const Vec2& position, float radius);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius);

    float getLensEffect() const { return _lensEffect; }
    // Stored only: the lens is not recomputed.
    void setLensEffect(float lensEffect) { _lensEffect = lensEffect; }
    void setConcave(bool concave) { _concave = concave; }
    const Vec2& getPosition() const { return _position; }
    // Recomputes the lens at the next update when a component moved by FLT_EPSILON or more.
    void setPosition(const Vec2& position);

    Lens3D* clone() const override;
    void update(float time) override;

protected:
    Lens3D() : _radius(0), _lensEffect(0), _concave(false), _dirty(false) {}

    Vec2 _position;
    float _radius;
    float _lensEffect;
    bool _concave;
    bool _dirty;
};

class Ripple3D : public Grid3DAction {
public:
    static Ripple3D* create(float duration, const Size& gridSize, const Vec2& position, float radius,
                            unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                          unsigned int waves, float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) override { _amplitudeRate = amplitudeRate; }

    Ripple3D* clone() const override;
    void update(float time) override;

protected:
    Ripple3D() : _radius(0), _waves(0), _amplitude(0), _amplitudeRate(0) {}

    Vec2 _position;
    float _radius;
    unsigned int _waves;
    float _amplitude;
    float _amplitudeRate;
};

// Moves every vertex by random whole offsets in [-range, range - 1], anew at each update.
class Shaky3D : public Grid3DAction {
public:
    static Shaky3D* create(float duration, const Size& gridSize, int range, bool shakeZ);
    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    Shaky3D* clone() const override;
    void update(float time) override;

protected:
    Shaky3D() : _randrange(0), _shakeZ(false) {}

    int _randrange;
    bool _shakeZ;
};

// Sine waves in x and y over the inner vertices; the border stays put.
class Liquid : public Grid3DAction {
public:
    static Liquid* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) override { _amplitudeRate = amplitudeRate; }

    Liquid* clone() const override;
    void update(float time) override;

protected:
    Liquid() : _waves(0), _amplitude(0), _amplitudeRate(0) {}

    unsigned int _waves;
    float _amplitude;
    float _amplitudeRate;
};

// Sine waves in the plane: x along y (vertical), then y along the moved x (horizontal).
class Waves : public Grid3DAction {
public:
    static Waves* create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                         bool vertical);
    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                          bool horizontal, bool vertical);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) override { _amplitudeRate = amplitudeRate; }

    Waves* clone() const override;
    void update(float time) override;

protected:
    Waves() : _waves(0), _amplitude(0), _amplitudeRate(0), _vertical(false), _horizontal(false) {}

    unsigned int _waves;
    float _amplitude;
    float _amplitudeRate;
    bool _vertical;
    bool _horizontal;
};

// Turns the image round a centre by an angle that grows with the distance in cells from
// the grid's middle.
class Twirl : public Grid3DAction {
public:
    static Twirl* create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                         float amplitude);
    bool initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                          float amplitude);

    const Vec2& getPosition() const { return _position; }
    void setPosition(const Vec2& position) { _position = position; }
    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() override { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) override { _amplitudeRate = amplitudeRate; }

    Twirl* clone() const override;
    void update(float time) override;

protected:
    Twirl() : _twirls(0), _amplitude(0), _amplitudeRate(0) {}

    Vec2 _position;
    unsigned int _twirls;
    float _amplitude;
    float _amplitudeRate;
};

} // namespace tessera
