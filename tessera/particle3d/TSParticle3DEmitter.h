#pragma once
// Root of every 3D particle emitter: ties it to its system and carries its enabled flag.

#include "tessera/core/TSRef.h"

namespace tessera {

class Particle3D;
class ParticleSystem3D;

class Particle3DEmitter : public Ref {
public:
    ~Particle3DEmitter() override;

    // Called by a plain ParticleSystem3D for every live particle while it runs.
    virtual void updateEmitter(Particle3D* particle, float deltaTime);
    // Reserved emission hook: nothing calls it and no emitter overrides it.
    virtual void emit(int count);

    bool isEnabled() const { return _isEnabled; }
    ParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    // Not retained: the system owns the emitter.
    void setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }

protected:
    Particle3DEmitter() = default;

    ParticleSystem3D* _particleSystem = nullptr;
    bool _isEnabled = true;
};

} // namespace tessera
