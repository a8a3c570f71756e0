#pragma once
// The "Slave" emitter: one particle for each particle a master technique (a sibling,
// found by name) emits, at its position and along its direction. Its particles' slave
// behaviours follow that master particle.

#include <string>

#include "tessera/particle3d/TSPUAffectorTranslator.h"
#include "tessera/particle3d/TSPUEmitter.h"

namespace tessera {

class PUSlaveEmitter : public PUEmitter, public PUListener {
public:
    static PUSlaveEmitter* create();
    ~PUSlaveEmitter() override;

    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    // Disabled at every start: it emits only for its master.
    void onSystemStarted() override;
    // Listens to the master technique from prepare to unprepare.
    void prepare() override;
    void unprepare() override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    void onParticleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* /*particle*/) override {}
    // The master technique is going away: no particle of it is read again.
    void onSystemUnprepared(PUParticleSystem3D* particleSystem) override;

    void setMasterTechniqueName(const std::string& name) { _masterTechniqueName = name; }
    const std::string& getMasterTechniqueName() const { return _masterTechniqueName; }
    // Only that emitter's particles of the master technique are followed.
    void setMasterEmitterName(const std::string& name);
    const std::string& getMasterEmitterName() const { return _masterEmitterName; }
    PUParticle3D* getMasterParticle() const { return _masterParticle; }

protected:
    PUSlaveEmitter() = default;

    PUParticleSystem3D* findMasterTechnique() const;
    // Clears the master of every slave behaviour in this emitter's technique.
    void forgetMaster();

    PUParticle3D* _masterParticle = nullptr;  // in the master's pool, not owned
    std::string _masterTechniqueName;
    std::string _masterEmitterName;
    Vec3 _masterPosition;
    Vec3 _masterDirection;
    bool _masterEmitterNameSet = false;
    PUParticleSystem3D* _listenedTechnique = nullptr;  // not retained
};

class PUSlaveEmitterTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
