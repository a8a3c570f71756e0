#pragma once
// Emitters that place particles in a box, on a circle or along a line, with their
// script translators. The point emitter is TSPUPointEmitter.h.

#include "tessera/core/math/TSQuaternion.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"
#include "tessera/particle3d/TSPUEmitter.h"

namespace tessera {

// Particles anywhere inside a box centred on the emitter, turned with the system.
class TSPUBoxEmitter : public PUEmitter {
public:
    static constexpr float DEFAULT_SIZE = 100.f;

    static TSPUBoxEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void initParticlePosition(PUParticle3D* particle) override;

    // Each also keeps half the size as the range on its axis.
    void setWidth(float width);
    void setHeight(float height);
    void setDepth(float depth);
    float getWidth() const { return _width; }
    float getHeight() const { return _height; }
    float getDepth() const { return _depth; }

protected:
    TSPUBoxEmitter() = default;

    float _height = DEFAULT_SIZE;
    float _width = DEFAULT_SIZE;
    float _depth = DEFAULT_SIZE;
    float _xRange = DEFAULT_SIZE / 2;
    float _yRange = DEFAULT_SIZE / 2;
    float _zRange = DEFAULT_SIZE / 2;
};

// Particles on a circle in the emitter's x-z plane, at random angles or stepping round.
class PUCircleEmitter : public PUEmitter {
public:
    static constexpr float DEFAULT_RADIUS = 100.f;
    static constexpr float DEFAULT_STEP = 0.1f;

    static PUCircleEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    // Only rewinds the stepping angle.
    void onSystemStarted() override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    // Also the angle a start rewinds to (radians).
    void setCircleAngle(float angle);
    float getCircleAngle() const { return _circleAngle; }
    void setStep(float step) { _step = step; }
    float getStep() const { return _step; }
    void setRandom(bool random) { _random = random; }
    bool isRandom() const { return _random; }
    // Turns the circle so that its plane's normal, (0, 1, 0) untouched, points along `normal`.
    void setNormal(const Vec3& normal);
    const Vec3& getNormal() const { return _normal; }
    const Quaternion& getOrientation() const { return _orientation; }

    // The shortest rotation taking `from` onto `to`; a half turn about `fallbackAxis`
    // when they are opposite.
    static Quaternion rotationTo(const Vec3& from, const Vec3& to, const Vec3& fallbackAxis);

protected:
    PUCircleEmitter() = default;

    float _radius = DEFAULT_RADIUS;
    float _circleAngle = 0.f;
    float _originalCircleAngle = 0.f;
    float _step = DEFAULT_STEP;
    float _x = 0.f;
    float _z = 0.f;
    bool _random = true;
    Quaternion _orientation;
    Vec3 _normal;
};

// Particles along a line from the emitter to `end`, anywhere or stepping with a sideways
// deviation.
class PULineEmitter : public PUEmitter {
public:
    static PULineEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void onSystemStarted() override;
    void onSystemRescaled(const Vec3& scale) override;
    unsigned int requestedParticleCount(float elapsed) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    void setEnd(const Vec3& end);
    const Vec3& getEnd() const { return _end; }
    void setMaxDeviation(float maxDeviation);
    float getMaxDeviation() const { return _maxDeviation; }
    // Steps fall in [min, max); both setters keep the scaled step span as a rescale does.
    void setMinIncrement(float minIncrement);
    float getMinIncrement() const { return _minIncrement; }
    void setMaxIncrement(float maxIncrement);
    float getMaxIncrement() const { return _maxIncrement; }
    bool isFilling() const { return _filling; }

protected:
    PULineEmitter() = default;
    void rescaleIncrements();

    Vec3 _end;
    Vec3 _perpendicular;
    float _maxDeviation = 0.f;
    float _minIncrement = 0.f;
    float _maxIncrement = 0.f;
    float _increment = 0.f;
    float _length = 0.f;
    bool _filling = true;
    bool _firstParticle = true;
    Vec3 _scaledEnd;
    float _scaledMaxDeviation = 0.f;
    float _scaledMinIncrement = 0.f;
    float _scaledMaxIncrement = 0.f;  // the span max - min, scaled
    float _scaledLength = 0.f;
};

class TSPUBoxEmitterTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUCircleEmitterTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PULineEmitterTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
