#pragma once
// Affectors named after flocking rules: flock centering steers particles toward the
// previous frame's centre of the flock; collision avoidance and velocity matching hold
// a radius and leave particles unchanged.

#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"

namespace tessera {

class PUFlockCenteringAffector : public PUAffector {
public:
    static PUFlockCenteringAffector* create();
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;
    const Vec3& getAverage() const { return _average; }

protected:
    PUFlockCenteringAffector() = default;

    Vec3 _sum;
    Vec3 _average;
    float _count = 0.f;
};

class PUCollisionAvoidanceAffector : public PUAffector {
public:
    static PUCollisionAvoidanceAffector* create();
    void copyAttributesTo(PUAffector* affector) override;
    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

protected:
    PUCollisionAvoidanceAffector() = default;
    float _radius = 100.f;
};

class PUVelocityMatchingAffector : public PUAffector {
public:
    static PUVelocityMatchingAffector* create();
    void copyAttributesTo(PUAffector* affector) override;
    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }

protected:
    PUVelocityMatchingAffector() = default;
    float _radius = 100.f;
};

// Flock centering has no property of its own.
class PUFlockCenteringAffectorTranslator : public PUTypePropertyTranslator {};
class PUCollisionAvoidanceAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUVelocityMatchingAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
