#pragma once
// Root of every 3D particle affector: its system and its enabled flag.

#include "tessera/core/TSRef.h"

namespace tessera {

class Particle3D;
class ParticleSystem3D;

class Particle3DAffector : public Ref {
public:
    ~Particle3DAffector() override = default;

    // Called by a plain ParticleSystem3D for every live particle while it runs,
    // enabled or not.
    virtual void affectParticle(Particle3D* particle, float deltaTime);

    bool isEnabled() const { return _isEnabled; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    ParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    // Not retained: the system owns the affector.
    void setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }

protected:
    Particle3DAffector() = default;

    ParticleSystem3D* _particleSystem = nullptr;
    bool _isEnabled = true;
};

} // namespace tessera
