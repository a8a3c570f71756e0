// The emitter's life from frame to frame: the emission clock, births with their random
// draws, ageing, removal and the motion of the two modes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tessera/particles2d/TSParticleBatchNode.h"
#include "tessera/particles2d/TSParticleSystem.h"

namespace tessera {

namespace {

// Multiplying by this turns degrees into radians: the angles of the births are set in degrees,
// while the cosines and sines need radians.
constexpr float kParticleDegreesToRadians = 0.0174532924f;
constexpr float kParticleRadiansToDegrees = 57.2957802f;
// Below this length a particle counts as sitting on the emitter's origin.
constexpr float kParticleRadialTolerance = 2e-37f;

// One draw in [-1, 1), in steps of 1/16384. The seed advances as a 32-bit congruence;
// its low 15 bits become bits 8 to 22 of a float in [2, 4):
//   0 | 10000000 | sssssssssssssss 00000000   (sign | exponent | mantissa)
inline float particleRandomMinus1To1(uint32_t* seed) {
    *seed = *seed * 134775813u + 1u;
    // Low bits of 0 give 2.0 and so a draw of -1; 0x4000 gives 0x40400000, which is 3.0 and so a
    // draw of 0; 0x7fff gives just under 4 and so just under 1.
    const uint32_t bits = 0x40000000u | ((*seed & 0x7fffu) << 8);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value - 3.0f;
}

// A value that is not a number comes out as 0, because std::max keeps its first argument when the
// comparison fails.
inline float particleClamp01(float value) { return std::min(1.f, std::max(0.f, value)); }

} // namespace

// --- births ---------------------------------------------------------------------------------------

void ParticleSystem::addParticles(int count) {
    // Scripts reach this too: never more than the arrays and the total hold.
    const int capacity = std::min(_totalParticles, static_cast<int>(_particleData.maxCount));
    // With more particles alive than the capacity allows, the difference is negative and the next
    // line returns.
    count = std::min(count, capacity - _particleCount);
    if (count <= 0) return;

    // One call of rand seeds the whole batch. The loops below share the seed, so their order
    // decides which draw each value gets.
    uint32_t seed = static_cast<uint32_t>(std::rand());
    const int start = _particleCount;
    _particleCount += count;
    const int end = _particleCount;
    ParticleData& p = _particleData;
    auto draw = [&seed]() { return particleRandomMinus1To1(&seed); };

    // A life of 0 makes the changes per second below infinite or not a number. With a step of zero
    // or more, update removes such a particle before moveParticles could apply them.
    for (int i = start; i < end; ++i) p.timeToLive[i] = std::max(0.f, _life + _lifeVar * draw());
    for (int i = start; i < end; ++i) p.posx[i] = _sourcePosition.x + _posVar.x * draw();
    for (int i = start; i < end; ++i) p.posy[i] = _sourcePosition.y + _posVar.y * draw();

    // The end colours wait in the change arrays until the change is worked out.
    auto drawColor = [&](float* channel, float base, float variance) {
        for (int i = start; i < end; ++i) channel[i] = particleClamp01(base + variance * draw());
    };
    drawColor(p.colorR, _startColor.r, _startColorVar.r);
    drawColor(p.colorG, _startColor.g, _startColorVar.g);
    drawColor(p.colorB, _startColor.b, _startColorVar.b);
    drawColor(p.colorA, _startColor.a, _startColorVar.a);
    drawColor(p.deltaColorR, _endColor.r, _endColorVar.r);
    drawColor(p.deltaColorG, _endColor.g, _endColorVar.g);
    drawColor(p.deltaColorB, _endColor.b, _endColorVar.b);
    drawColor(p.deltaColorA, _endColor.a, _endColorVar.a);
    // Turns the end colour into a change per second: from 1.0 to 0.2 over a life of 2 seconds is
    // -0.4. The start colours have to be drawn before this runs.
    auto colorChange = [&](float* change, const float* color) {
        for (int i = start; i < end; ++i) change[i] = (change[i] - color[i]) / p.timeToLive[i];
    };
    colorChange(p.deltaColorR, p.colorR);
    colorChange(p.deltaColorG, p.colorG);
    colorChange(p.deltaColorB, p.colorB);
    colorChange(p.deltaColorA, p.colorA);

    for (int i = start; i < end; ++i) p.size[i] = std::max(0.f, _startSize + _startSizeVar * draw());
    // The marker value means that the size stays as it was born; no end size is drawn then.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        for (int i = start; i < end; ++i) p.deltaSize[i] = 0;
    } else {
        for (int i = start; i < end; ++i) {
            const float endSize = std::max(0.f, _endSize + _endSizeVar * draw());
            p.deltaSize[i] = (endSize - p.size[i]) / p.timeToLive[i];
        }
    }

    for (int i = start; i < end; ++i) p.rotation[i] = _startSpin + _startSpinVar * draw();
    for (int i = start; i < end; ++i) {
        const float endSpin = _endSpin + _endSpinVar * draw();
        p.deltaRotation[i] = (endSpin - p.rotation[i]) / p.timeToLive[i];
    }

    // Taken once for the batch, so particles born together share the emitter's place of this
    // moment.
    const Vec2 origin = currentPosition();
    std::fill(p.startPosX + start, p.startPosX + end, origin.x);
    std::fill(p.startPosY + start, p.startPosY + end, origin.y);

    if (_emitterMode == Mode::RADIUS) {
        for (int i = start; i < end; ++i) p.radial.radius[i] = _startRadius + _startRadiusVar * draw();
        for (int i = start; i < end; ++i) {
            p.radial.angle[i] = (_angle + _angleVar * draw()) * kParticleDegreesToRadians;
        }
        for (int i = start; i < end; ++i) {
            p.radial.angularSpeed[i] = (_rotatePerSecond + _rotatePerSecondVar * draw()) * kParticleDegreesToRadians;
        }
        if (_endRadius == START_RADIUS_EQUAL_TO_END_RADIUS) {
            for (int i = start; i < end; ++i) p.radial.deltaRadius[i] = 0;
        } else {
            for (int i = start; i < end; ++i) {
                const float endRadius = _endRadius + _endRadiusVar * draw();
                p.radial.deltaRadius[i] = (endRadius - p.radial.radius[i]) / p.timeToLive[i];
            }
        }
        // The gravity arrays are not filled in this mode; moveParticles reads the radial ones
        // instead.
        return;
    }

    for (int i = start; i < end; ++i) p.gravity.radialAccel[i] = _radialAccel + _radialAccelVar * draw();
    for (int i = start; i < end; ++i) p.gravity.tangentialAccel[i] = _tangentialAccel + _tangentialAccelVar * draw();
    // Angle and speed become a velocity: 90 degrees at a speed of 100 gives about (0, 100).
    for (int i = start; i < end; ++i) {
        const float a = (_angle + _angleVar * draw()) * kParticleDegreesToRadians;
        const float s = _speed + _speedVar * draw();
        p.gravity.dirX[i] = std::cos(a) * s;
        p.gravity.dirY[i] = std::sin(a) * s;
        if (_rotationIsDir) {
            // Replaces the start spin drawn above, so that the square points along its velocity; a
            // direction of 90 degrees gives a rotation of -90.
            p.rotation[i] = -std::atan2(p.gravity.dirY[i], p.gravity.dirX[i]) * kParticleRadiansToDegrees;
        }
    }
}

// Where the emitter counts as standing when a particle is born: in the world for FREE, within its
// parent for RELATIVE, and at zero for GROUPED.
Vec2 ParticleSystem::currentPosition() const {
    switch (_positionType) {
    case PositionType::FREE: return convertToWorldSpace(Vec2::ZERO);
    case PositionType::RELATIVE: return _position;
    case PositionType::GROUPED: break;
    }
    return Vec2::ZERO;
}

// --- the clock ------------------------------------------------------------------------------------

void ParticleSystem::stopSystem() {
    // Ends the births only. Living particles go on ageing and moving in update until their time
    // runs out.
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

// Sets the lives to 0 instead of the count, so that the next update takes the particles out
// through removeDeadParticles, which also switches off their quads in a batch node.
void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0;
    for (int i = 0; i < _particleCount; ++i) _particleData.timeToLive[i] = 0;
}

// A step of zero moves nothing, but it still removes dead particles and writes the quads again.
void ParticleSystem::updateWithNoTime() { update(0.0f); }

// Turns passed time into whole births and keeps the rest. At 50 particles a second and a dt of
// 0.05, 2.5 are owed: two are born and about 0.01 seconds stay in the counter. While the emitter
// is full the counter stands still, so no further debt builds up.
void ParticleSystem::emit(float dt) {
    const float rate = 1.0f / _emissionRate;  // seconds per particle
    if (_particleCount < _totalParticles) {
        _emitCounter += dt;
        if (_emitCounter < 0.f) _emitCounter = 0.f;
    }
    const int room = _totalParticles - _particleCount;
    const float owed = _emitCounter / rate;
    // Compared as floats first: an owed count past the int range never reaches the cast.
    int births = 0;
    if (room > 0) births = owed >= static_cast<float>(room) ? room : (owed > 0.f ? static_cast<int>(owed) : 0);
    addParticles(births);
    _emitCounter -= rate * static_cast<float>(births);

    _elapsed = std::max(0.f, _elapsed + dt);
    // Comes after the births, so the frame that passes the duration still emits. stopSystem also
    // drops the time left in the counter.
    if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
}

void ParticleSystem::update(float dt) {
    // A rate of 0 stops the clock; so does one that is not a number or infinite (a life
    // of 0, a list without keys), which would owe every particle at once.
    if (_isActive && _emissionRate != 0 && std::isfinite(_emissionRate)) emit(dt);

    if (_particleCount > 0) {
        float* timeToLive = _particleData.timeToLive;
        for (int i = 0; i < _particleCount; ++i) timeToLive[i] -= dt;
    }
    // False means that the emitter has just left the scene, so its quads are not touched again.
    if (!removeDeadParticles()) return;
    moveParticles(dt);
    updateParticleQuads();
    // In a batch node the atlas holds the quads, so there is no buffer of the emitter's own to
    // upload.
    if (_visible && _batchNode == nullptr) postStep();
}

// Fills gaps from the end, so the living stay packed in the first slots and their order may
// change. With lives of 0, 3 and 0, the third slot is dropped, the second particle moves into slot
// 0 and the count ends at 1.
bool ParticleSystem::removeDeadParticles() {
    ParticleData& p = _particleData;
    auto disableQuad = [&](int position) {
        if (_batchNode != nullptr) _batchNode->disableParticle(_atlasIndex + static_cast<int>(p.atlasIndex[position]));
    };
    for (int i = 0; i < _particleCount; ++i) {
        if (p.timeToLive[i] > 0) continue;
        // Dead particles at the end go first, so that the one moved into slot i lives.
        while (_particleCount >= 2 && p.timeToLive[_particleCount - 1] <= 0) {
            --_particleCount;
            disableQuad(_particleCount);
        }
        // The trimming above may have taken slot i itself, and its quad is then switched off
        // already.
        if (i < _particleCount) {
            const int last = _particleCount - 1;
            const unsigned int removedQuad = p.atlasIndex[i];
            disableQuad(i);
            if (last != i) {
                p.copyParticle(i, last);
                // The vacated slot keeps the block's quads a permutation.
                p.atlasIndex[last] = removedQuad;
            }
            --_particleCount;
        }
        // The last particle of a stopped emitter: it leaves the scene.
        if (_particleCount == 0 && _isAutoRemoveOnFinish && !_isActive && _parent != nullptr) {
            unscheduleUpdate();
            // Kept alive until the frame's pool drains: this update is still running.
            retain();
            removeFromParentAndCleanup(true);
            autorelease();
            return false;
        }
    }
    return true;
}

// --- motion ---------------------------------------------------------------------------------------

void ParticleSystem::moveParticles(float dt) {
    // The count was settled by removeDeadParticles, so the loops below touch living particles
    // only.
    const int count = _particleCount;
    if (count == 0) return;
    ParticleData& p = _particleData;
    const float flip = static_cast<float>(_yCoordFlipped);

    if (_emitterMode == Mode::GRAVITY) {
        for (int i = 0; i < count; ++i) {
            const float x = p.posx[i];
            const float y = p.posy[i];
            float radialX = 0;
            float radialY = 0;
            // The unit vector from the origin to the particle; it stays zero at the origin itself,
            // where dividing by the length would fail.
            if (x != 0 || y != 0) {
                const float length = std::sqrt(x * x + y * y);
                if (length >= kParticleRadialTolerance) {
                    const float inverse = 1.0f / length;
                    radialX = x * inverse;
                    radialY = y * inverse;
                }
            }
            const float radial = p.gravity.radialAccel[i];
            const float tangential = p.gravity.tangentialAccel[i];
            // The tangential pull is the radial direction turned by 90 degrees. At (3, 4) the
            // direction is (0.6, 0.8); a radial pull of 10 and a tangential one of 5 give (2, 11)
            // before gravity is added.
            const float accelX = _gravity.x + radialX * radial - radialY * tangential;
            const float accelY = _gravity.y + radialY * radial + radialX * tangential;
            p.gravity.dirX[i] += accelX * dt;
            p.gravity.dirY[i] += accelY * dt;
            // Uses the velocity just updated, so the order of these lines matters to the path.
            p.posx[i] += p.gravity.dirX[i] * dt * flip;
            p.posy[i] += p.gravity.dirY[i] * dt * flip;
        }
    } else {
        // Angle and radius advance first, because the place is worked out anew from them. The
        // minus signs put angle 0 on the left: a radius of 10 gives x = -10.
        for (int i = 0; i < count; ++i) p.radial.angle[i] += p.radial.angularSpeed[i] * dt;
        for (int i = 0; i < count; ++i) p.radial.radius[i] += p.radial.deltaRadius[i] * dt;
        for (int i = 0; i < count; ++i) p.posx[i] = -std::cos(p.radial.angle[i]) * p.radial.radius[i];
        for (int i = 0; i < count; ++i) p.posy[i] = -std::sin(p.radial.angle[i]) * p.radial.radius[i] * flip;
    }

    auto change = [&](float* value, const float* perSecond) {
        for (int i = 0; i < count; ++i) value[i] += perSecond[i] * dt;
    };
    change(p.colorR, p.deltaColorR);
    change(p.colorG, p.deltaColorG);
    change(p.colorB, p.deltaColorB);
    change(p.colorA, p.deltaColorA);
    // Kept at zero or above, so a shrinking particle never turns its square inside out.
    for (int i = 0; i < count; ++i) p.size[i] = std::max(0.f, p.size[i] + p.deltaSize[i] * dt);
    change(p.rotation, p.deltaRotation);
}

} // namespace tessera
