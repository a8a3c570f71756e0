#pragma once
// The particle record of the scripted system, and the listener told of its emissions
// and expiries.

#include <cstdint>

#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSParticleSystem3D.h"

namespace tessera {

class PUEmitter;
class PUParticleSystem3D;

class PUParticle3D : public Particle3D {
public:
    enum PUParticle3DEventFlags : uint32_t {
        PEF_EXPIRED = 1 << 0,
        PEF_EMITTED = 1 << 1,
        PEF_COLLIDED = 1 << 2,
    };
    enum ParticleType : int32_t {
        PT_VISUAL = 0,
        PT_TECHNIQUE = 1,
        PT_EMITTER = 2,
        PT_AFFECTOR = 3,
        PT_SYSTEM = 4,
    };
    static constexpr float DEFAULT_TTL = 10.f;
    static constexpr float DEFAULT_MASS = 1.f;

    PUParticle3D();
    // Releases the behaviours; the entity is released by the system that pooled it.
    ~PUParticle3D() override;

    // originalVelocity scaled by how much the direction changed since emission.
    float calculateVelocity() const;
    // Marks own dimensions; each non-zero argument replaces its dimension.
    void setOwnDimensions(float newWidth, float newHeight, float newDepth);
    void calculateBoundingRadius();
    // Refreshes the time fraction, then every behaviour's per-particle update.
    void processBehaviours(float timeElapsed);
    // A retained clone of each template joins the particle's behaviours.
    void copyBehaviours(const Vector<PUBehaviour*>& templates);

    Ref* entity = nullptr;  // technique or emitter particles: what they carry, retained
    PUEmitter* parentEmitter = nullptr;
    void* visualData = nullptr;
    ParticleType particleType = PT_VISUAL;
    Vec3 originalPosition;
    Vec3 latestPosition;
    Vec3 direction;  // units per second
    Vec3 originalDirection;
    float originalDirectionLength = 0.f;
    float originalVelocity = 0.f;
    float originalScaledDirectionLength = 0.f;
    Vec3 rotationAxis{0.f, 0.f, 1.f};
    Vec4 originalColor{1.f, 1.f, 1.f, 1.f};
    float zRotationSpeed = 0.f;  // radians per second
    Quaternion originalOrientation;
    float rotationSpeed = 0.f;
    float radius = 0.87f;
    Vector<PUBehaviour*> behaviours;
    bool ownDimensions = false;
    uint32_t eventFlags = 0;
    bool freezed = false;
    float timeToLive = DEFAULT_TTL;
    float totalTimeToLive = DEFAULT_TTL;
    float timeFraction = 0.f;
    float mass = DEFAULT_MASS;
    float textureAnimationTimeStep = 0.1f;
    float textureAnimationTimeStepCount = 0.f;
    uint16_t textureCoordsCurrent = 0;
    bool textureAnimationDirectionUp = true;
    float zRotation = 0.f;
};

// Told of every emission and expiry of the systems it is added to. Not retained: a
// listener removes itself before it goes.
class PUListener {
public:
    PUListener() = default;
    virtual ~PUListener() = default;
    virtual void onParticleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) = 0;
    virtual void onParticleExpired(PUParticleSystem3D* particleSystem, PUParticle3D* particle) = 0;
    // The system unprepares or is destroyed: its particles are not to be read again.
    virtual void onSystemUnprepared(PUParticleSystem3D* /*particleSystem*/) {}
};

} // namespace tessera
