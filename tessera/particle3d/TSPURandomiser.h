#pragma once
// Jitters particles at a fixed time step: a random offset, bounded per axis, added to
// each particle's direction or to its position.

#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"

namespace tessera {

class PURandomiser : public PUAffector {
public:
    static PURandomiser* create();
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void postUpdate(float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setMaxDeviationX(float deviation) { _maxDeviationX = deviation; }
    void setMaxDeviationY(float deviation) { _maxDeviationY = deviation; }
    void setMaxDeviationZ(float deviation) { _maxDeviationZ = deviation; }
    float getMaxDeviationX() const { return _maxDeviationX; }
    float getMaxDeviationY() const { return _maxDeviationY; }
    float getMaxDeviationZ() const { return _maxDeviationZ; }
    // Also fills the step timer, so the next frame with particles is a step.
    void setTimeStep(float timeStep);
    float getTimeStep() const { return _timeStep; }
    void setRandomDirection(bool randomDirection) { _randomDirection = randomDirection; }
    bool isRandomDirection() const { return _randomDirection; }

protected:
    PURandomiser() = default;

    float _maxDeviationX = 0.f;
    float _maxDeviationY = 0.f;
    float _maxDeviationZ = 0.f;
    float _timeSinceLastUpdate = 0.f;
    float _timeStep = 0.f;
    bool _randomDirection = true;
    bool _update = true;
};

class PURandomiserTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
