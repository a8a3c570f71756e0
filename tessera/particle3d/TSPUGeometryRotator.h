#pragma once
// Spins particles about an axis at a speed that may vary over each particle's life.

#include "tessera/core/math/TSQuaternion.h"
#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"

namespace tessera {

class PUDynamicAttribute;

class PUGeometryRotator : public PUAffector {
public:
    static PUGeometryRotator* create();
    ~PUGeometryRotator() override;

    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void initEmittedParticle(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Without an axis each particle gets a random one at emission.
    void setRotationAxis(const Vec3& axis);
    const Vec3& getRotationAxis() const { return _rotationAxis; }
    bool isRotationAxisSet() const { return _rotationAxisSet; }
    // Takes ownership; deletes the attribute it replaces.
    void setRotationSpeed(PUDynamicAttribute* attribute);
    PUDynamicAttribute* getRotationSpeed() const { return _dynRotationSpeed; }
    void setUseOwnRotationSpeed(bool useOwn) { _useOwnRotationSpeed = useOwn; }
    bool isUseOwnRotationSpeed() const { return _useOwnRotationSpeed; }

protected:
    PUGeometryRotator();

    float _scaledRotationSpeed = 0.f;
    bool _useOwnRotationSpeed = false;
    PUDynamicAttribute* _dynRotationSpeed = nullptr;
    Quaternion _q;
    Vec3 _rotationAxis;
    bool _rotationAxisSet = false;
};

class PUGeometryRotatorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
