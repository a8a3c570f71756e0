#pragma once
// Per-particle logic that travels with each particle: a technique keeps templates and
// every particle carries its own clone of each. The slave behaviour pins its particle
// to a master particle of another technique.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUParticle3D;
class PUParticleSystem3D;

class PUBehaviour : public Ref {
public:
    static PUBehaviour* create();
    ~PUBehaviour() override = default;

    virtual void onSystemRescaled(const Vec3& scale) { _behaviourScale = scale; }
    virtual void prepare() {}
    virtual void unprepare() {}
    virtual void updateParticle(PUParticle3D* /*particle*/, float /*elapsed*/) {}
    virtual void initEmittedParticle(PUParticle3D* /*particle*/) {}
    virtual void initExpiredParticle(PUParticle3D* /*particle*/, float /*elapsed*/) {}
    // A new autoreleased behaviour of the same kind with these settings.
    virtual PUBehaviour* clone();
    virtual void copyAttributesTo(PUBehaviour* behaviour);

    const std::string& getBehaviourType() const { return _behaviourType; }
    void setBehaviourType(const std::string& type) { _behaviourType = type; }
    PUParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    // Not retained: the technique owns its templates.
    void setParticleSystem(PUParticleSystem3D* system) { _particleSystem = system; }
    const Vec3& getBehaviourScale() const { return _behaviourScale; }

protected:
    PUBehaviour() = default;

    PUParticleSystem3D* _particleSystem = nullptr;
    std::string _behaviourType;
    Vec3 _behaviourScale{1.f, 1.f, 1.f};
};

class PUSlaveBehaviour : public PUBehaviour {
public:
    static PUSlaveBehaviour* create();
    // Copies the master's position and direction while the master lives.
    void updateParticle(PUParticle3D* particle, float elapsed) override;
    PUBehaviour* clone() override;
    void copyAttributesTo(PUBehaviour* behaviour) override;

    PUParticle3D* masterParticle = nullptr;  // in another technique's pool, not owned

protected:
    PUSlaveBehaviour() = default;
};

// The slave behaviour has no properties and no blocks.
class PUSlaveBehaviourTranslator : public PUScriptTranslator {};

class PUBehaviourManager {
public:
    static PUBehaviourManager* getInstance();
    ~PUBehaviourManager();

    // The translator for "Slave", null for any other word.
    PUScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased slave behaviour for "Slave", without its type word; else null.
    PUBehaviour* createBehaviour(const std::string& type);

private:
    PUBehaviourManager();

    PUSlaveBehaviourTranslator* _slaveBehaviourTranslator;
};

// A "behaviour" block of a technique: a template added to the technique.
class PUBehaviourTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

private:
    PUBehaviour* _behaviour = nullptr;  // built last, not owned
};

} // namespace tessera
