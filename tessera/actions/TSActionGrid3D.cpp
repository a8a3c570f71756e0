/*
 * Computes the vertex effects: waves, flips, a lens, ripples, shaking and a twirl. Each create
 * builds the action and runs its initWithDuration; once the action has started on a grid node,
 * update walks over the vertices, takes each undeformed position, displaces it and writes the
 * result. Because no step builds on the previous one, displacements do not pile up and the
 * periodic effects depend on progress alone. The lens is the exception in timing: it ignores
 * progress and recomputes only when marked dirty.
 */
#include "tessera/actions/TSActionGrid3D.h"

#include <cfloat>
#include <cmath>

#include "tessera/core/TSLog.h"

namespace tessera {

namespace {

// Single precision, as the effects compute.
constexpr float kGrid3DPi = 3.1415927f;
// A quarter turn, used by Twirl to start its cosine at zero.
constexpr float kGrid3DHalfPi = 1.5707964f;

} // namespace

// Waves3D

Waves3D* Waves3D::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    auto* ret = new Waves3D();
    if (!ret->initWithDuration(duration, gridSize, waves, amplitude)) {
        // The object has not been handed to autorelease yet, so a failed initialisation has to
        // delete it here.
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool Waves3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Waves3D* Waves3D::clone() const { return Waves3D::create(_duration, _gridSize, _waves, _amplitude); }

void Waves3D::update(float time) {
    // A grid has one more vertex than cells in each direction: 15 x 10 cells make 16 x 11 = 176
    // vertices.
    for (int i = 0; i < _gridSize.width + 1; ++i) {
        for (int j = 0; j < _gridSize.height + 1; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Vec3 v = getOriginalVertex(pos);
            // The time term makes _waves whole turns, so the surface at time 1 matches the one at
            // time 0. Neither is flat, as the position term shifts the phase: where x + y is 100
            // it adds 1 radian, and z starts at about 0.84 of the amplitude. One wavelength is 2
            // pi / 0.01, about 628 units of x + y.
            v.z += std::sin(kGrid3DPi * time * float(_waves) * 2 + (v.y + v.x) * 0.01f) * _amplitude * _amplitudeRate;
            setVertex(pos, v);
        }
    }
}

// FlipX3D

FlipX3D* FlipX3D::create(float duration) {
    auto* ret = new FlipX3D();
    if (!ret->initWithDuration(duration)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool FlipX3D::initWithDuration(float duration) { return initWithSize(Size(1, 1), duration); }

// Other sizes are refused because update addresses exactly the four corner vertices of a single
// cell.
bool FlipX3D::initWithSize(const Size& gridSize, float duration) {
    if (gridSize.width != 1 || gridSize.height != 1) {
        log("FlipX3D: a flip needs a 1 x 1 grid, not %g x %g", gridSize.width, gridSize.height);
        return false;
    }
    return Grid3DAction::initWithDuration(duration, gridSize);
}

FlipX3D* FlipX3D::clone() const { return FlipX3D::create(_duration); }

// Turns the single cell about its vertical middle line. The half angle runs from 0 to a quarter
// turn, so mx falls from 1 to 0 and dx grows from 0 to the full width, which makes the two sides
// trade places. With the low edge at 0, x = 200 and time 0.5, mx is 0.707 and dx 58.6: the low
// side stands at 58.6, the high side at 141.4, and dz is 50.
void FlipX3D::update(float time) {
    float angle = kGrid3DPi * time;
    const float mz = std::sin(angle);
    angle = angle / 2.0f;
    const float mx = std::cos(angle);

    // Two opposite corners are enough to tell which way round the grid lies; a reused grid may
    // already be mirrored by an earlier flip.
    const Vec3 v0 = getOriginalVertex(Vec2(1, 1));
    const Vec3 v1 = getOriginalVertex(Vec2(0, 0));

    Vec2 a, b, c, d;
    float x;
    // Either branch leaves a and b on the side with the lower x, c and d on the other, and x as
    // the larger coordinate, so the moves below need no further cases.
    if (v0.x > v1.x) {
        // Normal grid.
        a = Vec2(0, 0);
        b = Vec2(0, 1);
        c = Vec2(1, 0);
        d = Vec2(1, 1);
        x = v0.x;
    } else {
        // Mirrored grid.
        a = Vec2(1, 0);
        b = Vec2(1, 1);
        c = Vec2(0, 0);
        d = Vec2(0, 1);
        x = v1.x;
    }
    const float dx = x - x * mx;
    // Depth is a quarter of the width at most, cut to whole units by floor.
    const float dz = std::fabs(std::floor((x * mz) / 4.0f));

    Vec3 v = getOriginalVertex(a);
    v.x = dx;
    v.z += dz;
    setVertex(a, v);

    v = getOriginalVertex(b);
    v.x = dx;
    v.z += dz;
    setVertex(b, v);

    // The high side moves the opposite way in both x and z, which keeps the cell turning about its
    // middle instead of sliding.
    v = getOriginalVertex(c);
    v.x -= dx;
    v.z -= dz;
    setVertex(c, v);

    v = getOriginalVertex(d);
    v.x -= dx;
    v.z -= dz;
    setVertex(d, v);
}

// FlipY3D

FlipY3D* FlipY3D::create(float duration) {
    auto* ret = new FlipY3D();
    if (!ret->initWithDuration(duration)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

FlipY3D* FlipY3D::clone() const { return FlipY3D::create(_duration); }

// The same turn as in FlipX3D, about the horizontal middle line. With the low edge at 0, y = 100
// and time 1/3, my is 0.866, so dy is 13.4, and dz is floor(21.65) = 21.
void FlipY3D::update(float time) {
    float angle = kGrid3DPi * time;
    const float mz = std::sin(angle);
    angle = angle / 2.0f;
    const float my = std::cos(angle);

    const Vec3 v0 = getOriginalVertex(Vec2(1, 1));
    const Vec3 v1 = getOriginalVertex(Vec2(0, 0));

    Vec2 a, b, c, d;
    float y;
    // The pairing differs from FlipX3D: here a and c are the corners with the lower y, b and d
    // those with the higher.
    if (v0.y > v1.y) {
        a = Vec2(0, 0);
        b = Vec2(0, 1);
        c = Vec2(1, 0);
        d = Vec2(1, 1);
        y = v0.y;
    } else {
        a = Vec2(0, 1);
        b = Vec2(0, 0);
        c = Vec2(1, 1);
        d = Vec2(1, 0);
        y = v1.y;
    }
    const float dy = y - y * my;
    const float dz = std::fabs(std::floor((y * mz) / 4.0f));

    Vec3 v = getOriginalVertex(a);
    v.y = dy;
    v.z += dz;
    setVertex(a, v);

    v = getOriginalVertex(b);
    v.y -= dy;
    v.z -= dz;
    setVertex(b, v);

    v = getOriginalVertex(c);
    v.y = dy;
    v.z += dz;
    setVertex(c, v);

    v = getOriginalVertex(d);
    v.y -= dy;
    v.z -= dz;
    setVertex(d, v);
}

// Lens3D

Lens3D* Lens3D::create(float duration, const Size& gridSize, const Vec2& position, float radius) {
    auto* ret = new Lens3D();
    if (!ret->initWithDuration(duration, gridSize, position, radius)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool Lens3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    // Gives setPosition a defined value to compare with. If the requested position is (-1, -1)
    // itself, setPosition changes nothing, and the explicit _dirty below still makes the first
    // update compute.
    _position = Vec2(-1, -1);
    setPosition(position);
    _radius = radius;
    _lensEffect = 0.7f;
    _concave = false;
    _dirty = true;
    return true;
}

void Lens3D::setPosition(const Vec2& position) {
    // Moves smaller than FLT_EPSILON on both axes are ignored, so setting the same position again
    // costs no recomputation.
    if (std::fabs(position.x - _position.x) >= FLT_EPSILON || std::fabs(position.y - _position.y) >= FLT_EPSILON) {
        _position = position;
        _dirty = true;
    }
}

Lens3D* Lens3D::clone() const { return Lens3D::create(_duration, _gridSize, _position, _radius); }

void Lens3D::update(float) {
    // The shape does not depend on progress and written vertices stay in the grid, so there is
    // nothing to do until something marks the lens dirty.
    if (!_dirty) return;
    for (int i = 0; i < _gridSize.width + 1; ++i) {
        for (int j = 0; j < _gridSize.height + 1; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Vec3 v = getOriginalVertex(pos);
            Vec2 vect = _position - Vec2(v.x, v.y);
            const float r = vect.length();
            if (r < _radius) {
                // q runs from 1 near the centre towards 0 at the rim, and exp(log(q) *
                // _lensEffect) is q to that power. With radius 100, r = 50 and effect 0.7, q is
                // 0.5, newR about 61.6, and z rises by 61.6 * 0.7, about 43; a concave lens lowers
                // it by the same amount.
                float q = (_radius - r) / _radius;
                // Keeps the logarithm away from 0.
                if (q == 0) q = 0.001f;
                const float newR = std::exp(std::log(q) * _lensEffect) * _radius;
                // A vertex exactly at the centre has no direction to normalise and keeps its
                // original z.
                if (r > 0) {
                    vect.normalize();
                    const Vec2 newVect = vect * newR;
                    v.z += (_concave ? -1.0f : 1.0f) * newVect.length() * _lensEffect;
                }
            }
            // Vertices outside the radius are written too, with their original position, which
            // clears what the lens left there before it moved.
            setVertex(pos, v);
        }
    }
    _dirty = false;
}

// Ripple3D

Ripple3D* Ripple3D::create(float duration, const Size& gridSize, const Vec2& position, float radius,
                           unsigned int waves, float amplitude) {
    auto* ret = new Ripple3D();
    if (!ret->initWithDuration(duration, gridSize, position, radius, waves, amplitude)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool Ripple3D::initWithDuration(float duration, const Size& gridSize, const Vec2& position, float radius,
                                unsigned int waves, float amplitude) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _position = position;
    _radius = radius;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Ripple3D* Ripple3D::clone() const {
    return Ripple3D::create(_duration, _gridSize, _position, _radius, _waves, _amplitude);
}

void Ripple3D::update(float time) {
    for (int i = 0; i < _gridSize.width + 1; ++i) {
        for (int j = 0; j < _gridSize.height + 1; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Vec3 v = getOriginalVertex(pos);
            const Vec2 vect = _position - Vec2(v.x, v.y);
            const float r = vect.length();
            // The strict comparison also covers radius 0: no distance is below it, so the
            // divisions by _radius are not reached.
            if (r < _radius) {
                const float rest = _radius - r;
                // The squared falloff is 1 at the centre, 0.25 halfway and 0 at the rim, so the
                // ripple meets the still area without a step.
                const float k = (rest / _radius) * (rest / _radius);
                // The phase grows with both time and the distance left to the rim, so the crests
                // travel outward. They lie 2 pi / 0.1, about 63 units, apart.
                v.z += std::sin(time * kGrid3DPi * float(_waves) * 2 + rest * 0.1f) * _amplitude * _amplitudeRate * k;
            }
            setVertex(pos, v);
        }
    }
}

// Shaky3D

Shaky3D* Shaky3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    auto* ret = new Shaky3D();
    if (!ret->initWithDuration(duration, gridSize, range, shakeZ)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool Shaky3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

// The copy takes the settings only; it gets its target and grid at its own start.
Shaky3D* Shaky3D::clone() const { return Shaky3D::create(_duration, _gridSize, _randrange, _shakeZ); }

// Draws new offsets for each vertex on every update, so the shaking follows the update rate, not
// the progress. Neighbouring cells share vertices and stay joined. The last offsets remain in the
// grid when the action ends.
void Shaky3D::update(float) {
    for (int i = 0; i < _gridSize.width + 1; ++i) {
        for (int j = 0; j < _gridSize.height + 1; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Vec3 v = getOriginalVertex(pos);
            v.x += float(gridRandomOffset(_randrange));
            v.y += float(gridRandomOffset(_randrange));
            if (_shakeZ) v.z += float(gridRandomOffset(_randrange));
            setVertex(pos, v);
        }
    }
}

// Liquid

Liquid* Liquid::create(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    auto* ret = new Liquid();
    if (!ret->initWithDuration(duration, gridSize, waves, amplitude)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool Liquid::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Liquid* Liquid::clone() const { return Liquid::create(_duration, _gridSize, _waves, _amplitude); }

void Liquid::update(float time) {
    // Starts at 1 and stops before the last index, so the border vertices stay put and the outline
    // keeps its shape: 15 x 10 cells move 14 x 9 = 126 inner vertices. A grid one cell wide or
    // high moves none.
    for (int i = 1; i < _gridSize.width; ++i) {
        for (int j = 1; j < _gridSize.height; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Vec3 v = getOriginalVertex(pos);
            const float phase = kGrid3DPi * time * float(_waves) * 2;
            v.x = v.x + std::sin(phase + v.x * 0.01f) * _amplitude * _amplitudeRate;
            v.y = v.y + std::sin(phase + v.y * 0.01f) * _amplitude * _amplitudeRate;
            setVertex(pos, v);
        }
    }
}

// Waves

Waves* Waves::create(float duration, const Size& gridSize, unsigned int waves, float amplitude, bool horizontal,
                     bool vertical) {
    auto* ret = new Waves();
    if (!ret->initWithDuration(duration, gridSize, waves, amplitude, horizontal, vertical)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool Waves::initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude,
                             bool horizontal, bool vertical) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    _horizontal = horizontal;
    _vertical = vertical;
    return true;
}

Waves* Waves::clone() const { return Waves::create(_duration, _gridSize, _waves, _amplitude, _horizontal, _vertical); }

void Waves::update(float time) {
    for (int i = 0; i < _gridSize.width + 1; ++i) {
        for (int j = 0; j < _gridSize.height + 1; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Vec3 v = getOriginalVertex(pos);
            const float phase = kGrid3DPi * time * float(_waves) * 2;
            // The vertical wave shifts x by an amount that depends on y, so upright lines bend;
            // the horizontal one does the reverse. With neither set, the loop writes the original
            // positions back.
            if (_vertical) v.x = v.x + std::sin(phase + v.y * 0.01f) * _amplitude * _amplitudeRate;
            // With both set, the horizontal term reads the x the vertical one moved.
            if (_horizontal) v.y = v.y + std::sin(phase + v.x * 0.01f) * _amplitude * _amplitudeRate;
            setVertex(pos, v);
        }
    }
}

// Twirl

Twirl* Twirl::create(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                     float amplitude) {
    auto* ret = new Twirl();
    if (!ret->initWithDuration(duration, gridSize, position, twirls, amplitude)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool Twirl::initWithDuration(float duration, const Size& gridSize, const Vec2& position, unsigned int twirls,
                             float amplitude) {
    if (!Grid3DAction::initWithDuration(duration, gridSize)) return false;
    _position = position;
    _twirls = twirls;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

Twirl* Twirl::clone() const { return Twirl::create(_duration, _gridSize, _position, _twirls, _amplitude); }

// Turns each vertex about _position, by an angle that grows with its distance from the middle of
// the grid. The two centres are separate: moving _position changes the pivot but not which
// vertices turn most.
void Twirl::update(float time) {
    const Vec2 c = _position;
    for (int i = 0; i < _gridSize.width + 1; ++i) {
        for (int j = 0; j < _gridSize.height + 1; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Vec3 v = getOriginalVertex(pos);
            // The distance in cells from the grid's middle, not in positions.
            const Vec2 avg(float(i) - _gridSize.width / 2.0f, float(j) - _gridSize.height / 2.0f);
            const float r = avg.length();
            const float amp = 0.1f * _amplitude * _amplitudeRate;
            // cos(pi/2 + p) equals -sin(p), so the angle is zero at time 0 and, after _twirls
            // whole turns, back to zero at time 1 within rounding. With one twirl, amplitude 1, r
            // = 5 and time 0.25, the cosine is -1 and a is 5 * -1 * 0.1 = -0.5 radians.
            const float a = r * std::cos(kGrid3DHalfPi + time * kGrid3DPi * float(_twirls) * 2) * amp;
            // A plain rotation by -a, so the distance to the pivot is kept. Both lines need the
            // original v, which is why the results go to dx and dy before v is changed.
            const float dx = std::sin(a) * (v.y - c.y) + std::cos(a) * (v.x - c.x);
            const float dy = std::cos(a) * (v.y - c.y) - std::sin(a) * (v.x - c.x);
            v.x = c.x + dx;
            v.y = c.y + dy;
            setVertex(pos, v);
        }
    }
}

} // namespace tessera
