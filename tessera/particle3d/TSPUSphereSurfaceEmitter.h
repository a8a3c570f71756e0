#pragma once
// The "SphereSurface" emitter: particles on the surface of a sphere around the emitter,
// sent outward with auto direction.

#include "tessera/particle3d/TSPUAffectorTranslator.h"
#include "tessera/particle3d/TSPUEmitter.h"

namespace tessera {

class PUSphereSurfaceEmitter : public PUEmitter {
public:
    static constexpr float DEFAULT_RADIUS = 10.f;

    static PUSphereSurfaceEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

protected:
    PUSphereSurfaceEmitter() = default;

    float _radius = DEFAULT_RADIUS;
    Vec3 _randomVector;  // the unit vector of the last particle
};

class PUSphereSurfaceEmitterTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
