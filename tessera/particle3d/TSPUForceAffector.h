#pragma once
// Affectors that change particle velocity (a particle's direction, whose length is its
// speed): jet, linear force and gravity, the shared force base, the sine force that swells
// and fades, and the line affector that makes particles jump beside a line. With their
// script translators.

#include "tessera/particle3d/TSPUAffector.h"
#include "tessera/particle3d/TSPUAffectorTranslator.h"

namespace tessera {

class PUDynamicAttribute;

class PUBaseForceAffector : public PUAffector {
public:
    enum ForceApplication : int32_t { FA_AVERAGE = 0, FA_ADD = 1 };

    void copyAttributesTo(PUAffector* affector) override;
    void setForceVector(const Vec3& forceVector) { _forceVector = forceVector; }
    const Vec3& getForceVector() const { return _forceVector; }
    void setForceApplication(ForceApplication application) { _forceApplication = application; }
    ForceApplication getForceApplication() const { return _forceApplication; }

protected:
    PUBaseForceAffector() = default;

    Vec3 _forceVector;
    Vec3 _scaledVector;
    ForceApplication _forceApplication = FA_ADD;
};

// Accelerates each particle along its own direction, by an amount over its life.
class PUJetAffector : public PUAffector {
public:
    static PUJetAffector* create();
    ~PUJetAffector() override;

    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;
    // Takes ownership; deletes the attribute it replaces.
    void setDynAcceleration(PUDynamicAttribute* attribute);
    PUDynamicAttribute* getDynAcceleration() const { return _dynAcceleration; }

protected:
    PUJetAffector();

    float _scaled = 0.f;
    PUDynamicAttribute* _dynAcceleration = nullptr;
};

class PULinearForceAffector : public PUBaseForceAffector {
public:
    static PULinearForceAffector* create();
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;

protected:
    PULinearForceAffector() = default;
};

// Pulls particles toward the affector's derived position.
class PUGravityAffector : public PUAffector {
public:
    static PUGravityAffector* create();
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;
    void setGravity(float gravity) { _gravity = gravity; }
    float getGravity() const { return _gravity; }

protected:
    PUGravityAffector() = default;

    float _gravity = 1.f;
};

class PUSineForceAffector : public PUBaseForceAffector {
public:
    static PUSineForceAffector* create();
    void copyAttributesTo(PUAffector* affector) override;
    // Moves the wave on; past a full turn it restarts with a frequency drawn from the range.
    void preUpdate(float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    float getAngle() const { return _angle; }
    // The maximum is also the working frequency; a minimum above the maximum becomes it.
    void setFrequencyMax(float frequencyMax);
    void setFrequencyMin(float frequencyMin);
    float getFrequencyMin() const { return _frequencyMin; }
    float getFrequencyMax() const { return _frequencyMax; }
    float getFrequency() const { return _frequency; }

protected:
    PUSineForceAffector() = default;

    float _frequencyMin = 1.f;
    float _frequencyMax = 1.f;
    float _frequency = 1.f;
    float _angle = 361.f;  // past a turn: the first update restarts the wave
};

class PULineAffector : public PUAffector {
public:
    static PULineAffector* create();
    void copyAttributesTo(PUAffector* affector) override;
    void preUpdate(float deltaTime) override;
    // The frame's first particle is never moved.
    void firstParticleUpdate(PUParticle3D* particle, float deltaTime) override;
    void applyToParticle(PUParticle3D* particle, float deltaTime) override;
    void postUpdate(float deltaTime) override;
    // Rescales the deviation only; the affector scale stays.
    void onSystemRescaled(const Vec3& scale) override;
    // Also keeps the deviation times the length of the affector scale.
    void setMaxDeviation(float maxDeviation);
    float getMaxDeviation() const { return _maxDeviation; }
    // A step of 0 or less would never be used up: refused with a log line.
    void setTimeStep(float timeStep);
    float getTimeStep() const { return _timeStep; }
    void setEnd(const Vec3& end) { _end = end; }
    const Vec3& getEnd() const { return _end; }
    // Also keeps 1 - drift.
    void setDrift(float drift);
    float getDrift() const { return _drift; }

protected:
    PULineAffector() = default;

    float _maxDeviation = 1.f;
    float _scaledMaxDeviation = 1.f;
    float _timeStep = 0.1f;
    Vec3 _end;
    float _drift = 0.f;
    float _oneMinusDrift = 1.f;
    float _timeSinceLastUpdate = 0.f;
    bool _update = true;
    bool _first = true;
};

class PUBaseForceAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUJetAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PULinearForceAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUSineForceAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PUGravityAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};
class PULineAffectorTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
