#pragma once
// Eleven ready-made emitters. Each only fixes constants (gravity mode, sizes that stay
// constant, colours, the node's position from the window size at initialisation) and
// draws the shared default texture, a soft white dot cached under "/__firePngData".
// `create` gives an autoreleased emitter, or null when initialisation fails.

#include "tessera/particles2d/TSParticleSystemQuad.h"

namespace tessera {

// Fire, rising from the bottom middle of the window.
class ParticleFire : public ParticleSystemQuad {
public:
    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);

    ~ParticleFire() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleFire() = default;
};

// Fireworks bursting up from the middle and falling back.
class ParticleFireworks : public ParticleSystemQuad {
public:
    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);

    ~ParticleFireworks() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleFireworks() = default;
};

// A glowing sun in the middle.
class ParticleSun : public ParticleSystemQuad {
public:
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);

    ~ParticleSun() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSun() = default;
};

// A blue spiral galaxy in the middle.
class ParticleGalaxy : public ParticleSystemQuad {
public:
    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);

    ~ParticleGalaxy() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleGalaxy() = default;
};

// A many-coloured flower in the middle.
class ParticleFlower : public ParticleSystemQuad {
public:
    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);

    ~ParticleFlower() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleFlower() = default;
};

// A meteor in the middle, its tail blown up and left.
class ParticleMeteor : public ParticleSystemQuad {
public:
    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);

    ~ParticleMeteor() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleMeteor() = default;
};

// A slow grey spiral in the middle.
class ParticleSpiral : public ParticleSystemQuad {
public:
    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);

    ~ParticleSpiral() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSpiral() = default;
};

// An explosion in the middle that emits for 0.1 s.
class ParticleExplosion : public ParticleSystemQuad {
public:
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);

    ~ParticleExplosion() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleExplosion() = default;
};

// Smoke rising from the bottom middle.
class ParticleSmoke : public ParticleSystemQuad {
public:
    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);

    ~ParticleSmoke() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSmoke() = default;
};

// Snow falling from above the window over its whole width.
class ParticleSnow : public ParticleSystemQuad {
public:
    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);

    ~ParticleSnow() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleSnow() = default;
};

// Rain falling from the top of the window over its whole width.
class ParticleRain : public ParticleSystemQuad {
public:
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);

    ~ParticleRain() override;
    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

protected:
    ParticleRain() = default;
};

} // namespace tessera
