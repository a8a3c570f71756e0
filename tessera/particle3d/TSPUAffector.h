#pragma once
// Base of every affector of the scripted particle system: type word, name, position
// with its derived world position, scale, mass, the specialisation weight over a
// particle's life and the emitters whose particles it leaves alone.

#include <string>
#include <vector>

#include "tessera/core/math/TSVec3.h"
#include "tessera/particle3d/TSParticle3DAffector.h"

namespace tessera {

class PUParticle3D;

class PUAffector : public Particle3DAffector {
public:
    enum AffectSpecialisation : int32_t {
        AFSP_DEFAULT = 0,
        AFSP_TTL_INCREASE = 1,
        AFSP_TTL_DECREASE = 2,
    };

    ~PUAffector() override = default;

    void affectParticle(Particle3D* particle, float deltaTime) override;
    virtual void onSystemStarted() {}
    virtual void onSystemStopped() {}
    virtual void onSystemPaused() {}
    virtual void onSystemResumed() {}
    virtual void onSystemRescaled(const Vec3& scale) { _affectorScale = scale; }
    virtual void prepare() {}
    virtual void unprepare() {}
    virtual void preUpdate(float /*deltaTime*/) {}
    // The per-particle work of each affector.
    virtual void applyToParticle(PUParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void postUpdate(float /*deltaTime*/) {}
    // Once per frame, with the frame's first live particle.
    virtual void firstParticleUpdate(PUParticle3D* /*particle*/, float /*deltaTime*/) {}
    virtual void initEmittedParticle(PUParticle3D* /*particle*/) {}
    virtual void copyAttributesTo(PUAffector* affector);

    // The first-particle hook, then applyToParticle unless the particle's emitter is
    // excluded.
    void processParticle(PUParticle3D* particle, float deltaTime, bool firstParticle);
    const Vec3& getDerivedPosition();
    float calculateAffectSpecialisationFactor(const PUParticle3D* particle) const;
    void addEmitterToExclude(const std::string& emitterName);
    const std::vector<std::string>& getEmittersToExclude() const { return _excludedEmitters; }

    void setMass(float mass) { _mass = mass; }
    float getMass() const { return _mass; }
    void setLocalPosition(const Vec3& position) { _position = position; }
    const Vec3& getLocalPosition() const { return _position; }
    void setAffectSpecialisation(AffectSpecialisation specialisation) { _affectSpecialisation = specialisation; }
    AffectSpecialisation getAffectSpecialisation() const { return _affectSpecialisation; }
    void setAffectorType(const std::string& type) { _affectorType = type; }
    const std::string& getAffectorType() const { return _affectorType; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    const Vec3& getAffectorScale() const { return _affectorScale; }

protected:
    PUAffector() = default;

    Vec3 _position;
    Vec3 _affectorScale{1.f, 1.f, 1.f};
    Vec3 _derivedPosition;
    AffectSpecialisation _affectSpecialisation = AFSP_DEFAULT;
    std::string _affectorType;
    std::vector<std::string> _excludedEmitters;
    std::string _name;
    float _mass = 1.f;
};

} // namespace tessera
