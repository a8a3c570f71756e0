#pragma once
// The observers that test one condition each: random draws, emitted counts, a cleared
// technique, emission, velocity, position, expiry and collision.

#include <cstdint>

#include "tessera/particle3d/TSPUObserver.h"

namespace tessera {

enum PUComparisonOperator : int32_t { PU_CO_LESS_THAN = 0, PU_CO_EQUALS = 1, PU_CO_GREATER_THAN = 2 };

// Fires, at most once per frame and without a particle, when a C library draw exceeds
// the threshold.
class PUOnRandomObserver : public PUObserver {
public:
    static PUOnRandomObserver* create();
    void preUpdate(float deltaTime) override;
    void observeParticle(PUParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) override {}
    bool observe(PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUObserver* observer) override;
    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }

private:
    PUOnRandomObserver() = default;
    float _threshold = 0.5f;
};

// Counts emitted particles against a threshold from each start.
class PUOnCountObserver : public PUObserver {
public:
    static PUOnCountObserver* create();
    void onSystemStarted() override;
    bool observe(PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUObserver* observer) override;
    void setThreshold(uint32_t threshold) { _threshold = threshold; }
    uint32_t getThreshold() const { return _threshold; }
    void setCompare(PUComparisonOperator op) { _compare = op; }
    PUComparisonOperator getCompare() const { return _compare; }
    uint32_t getCount() const { return _count; }

private:
    PUOnCountObserver() = default;
    uint32_t _count = 1;
    uint32_t _threshold = 0;
    PUComparisonOperator _compare = PU_CO_LESS_THAN;
};

// Fires once, without a particle, when a frame that processed particles ends with none.
class PUOnClearObserver : public PUObserver {
public:
    static PUOnClearObserver* create();
    void onSystemStarted() override;
    void observeParticle(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    void postUpdate(float deltaTime) override;
    bool observe(PUParticle3D* /*particle*/, float /*timeElapsed*/) override { return false; }

private:
    PUOnClearObserver() = default;
    bool _continue = false;
};

class PUOnEmissionObserver : public PUObserver {
public:
    static PUOnEmissionObserver* create();
    bool observe(PUParticle3D* particle, float timeElapsed) override;

private:
    PUOnEmissionObserver() = default;
};

class PUOnExpireObserver : public PUObserver {
public:
    static PUOnExpireObserver* create();
    bool observe(PUParticle3D* particle, float timeElapsed) override;

private:
    PUOnExpireObserver() = default;
};

class PUOnCollisionObserver : public PUObserver {
public:
    static PUOnCollisionObserver* create();
    bool observe(PUParticle3D* particle, float timeElapsed) override;

private:
    PUOnCollisionObserver() = default;
};

// Compares the particle's speed with the threshold times the technique's velocity scale.
class PUOnVelocityObserver : public PUObserver {
public:
    static PUOnVelocityObserver* create();
    bool observe(PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUObserver* observer) override;
    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }
    void setCompare(PUComparisonOperator op) { _compare = op; }
    PUComparisonOperator getCompare() const { return _compare; }

private:
    PUOnVelocityObserver() = default;
    float _threshold = 0.f;
    PUComparisonOperator _compare = PU_CO_LESS_THAN;
};

// Compares the particle's position, axis by axis, with the scaled threshold.
class PUOnPositionObserver : public PUObserver {
public:
    static PUOnPositionObserver* create();
    bool observe(PUParticle3D* particle, float timeElapsed) override;
    void copyAttributesTo(PUObserver* observer) override;
    // Each also turns the axis's test on.
    void setPositionXThreshold(float threshold);
    void setPositionYThreshold(float threshold);
    void setPositionZThreshold(float threshold);
    const Vec3& getPositionThreshold() const { return _positionThreshold; }
    void setComparePositionX(PUComparisonOperator op) { _comparePositionX = op; }
    void setComparePositionY(PUComparisonOperator op) { _comparePositionY = op; }
    void setComparePositionZ(PUComparisonOperator op) { _comparePositionZ = op; }
    bool isComparePositionX() const { return _compareX; }
    bool isComparePositionY() const { return _compareY; }
    bool isComparePositionZ() const { return _compareZ; }

private:
    PUOnPositionObserver() = default;
    Vec3 _positionThreshold;
    bool _compareX = false;
    bool _compareY = false;
    bool _compareZ = false;
    PUComparisonOperator _comparePositionX = PU_CO_LESS_THAN;
    PUComparisonOperator _comparePositionY = PU_CO_LESS_THAN;
    PUComparisonOperator _comparePositionZ = PU_CO_LESS_THAN;
};

} // namespace tessera
