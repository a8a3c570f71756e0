/*
 * Mirrors another technique's emission. prepare looks up the master and registers this emitter as
 * its listener; onParticleEmitted then records the position, direction and address of a reported
 * particle and forces out one particle here. The two init methods copy those recorded values into
 * the new particle, so the members must be filled before the emission is forced. The master
 * technique and its particle are held as plain pointers, which unprepare and onSystemUnprepared
 * clear, whichever side goes first.
 */
#include "tessera/particle3d/TSPUSlaveEmitter.h"

#include <new>

#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

PUSlaveEmitter* PUSlaveEmitter::create() { return autoreleased(new (std::nothrow) PUSlaveEmitter()); }

// Covers destruction without an earlier unprepare: the master would otherwise still list this
// emitter and could notify a destroyed object.
PUSlaveEmitter::~PUSlaveEmitter() {
    if (_listenedTechnique != nullptr) _listenedTechnique->removeListener(this);
}

PUEmitter* PUSlaveEmitter::clone() {
    PUSlaveEmitter* emitter = create();
    if (emitter != nullptr) copyAttributesTo(emitter);
    return emitter;
}

// Only the names and the flag are handed on. The listened technique and the master particle stay
// behind, so a clone follows nothing until its own prepare has run.
void PUSlaveEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PUSlaveEmitter*>(emitter);
    if (target == nullptr) return;
    target->_masterTechniqueName = _masterTechniqueName;
    target->_masterEmitterName = _masterEmitterName;
    target->_masterEmitterNameSet = _masterEmitterNameSet;
}

// The flag, not the text, switches the filter in onParticleEmitted on; until this is called,
// particles from any emitter of the master are followed.
void PUSlaveEmitter::setMasterEmitterName(const std::string& name) {
    _masterEmitterName = name;
    _masterEmitterNameSet = true;
}

void PUSlaveEmitter::onSystemStarted() {
    PUEmitter::onSystemStarted();
    setEnabled(false);
}

// Searches the direct children of the parent system and returns the first particle system with the
// wanted name. Null means there is no parent or no match.
PUParticleSystem3D* PUSlaveEmitter::findMasterTechnique() const {
    PUParticleSystem3D* system = technique();
    PUParticleSystem3D* parent = system != nullptr ? system->getParentParticleSystem() : nullptr;
    if (parent == nullptr) return nullptr;
    for (Node* child : parent->getChildren()) {
        auto* candidate = dynamic_cast<PUParticleSystem3D*>(child);
        if (candidate != nullptr && candidate->getName() == _masterTechniqueName) return candidate;
    }
    return nullptr;
}

void PUSlaveEmitter::prepare() {
    PUEmitter::prepare();
    PUParticleSystem3D* system = technique();
    if (system == nullptr || system->getParentParticleSystem() == nullptr) return;
    if (PUParticleSystem3D* master = findMasterTechnique()) {
        // A repeated prepare may find a different master; leaving the old registration would make
        // both techniques trigger emissions here.
        if (_listenedTechnique != nullptr && _listenedTechnique != master) _listenedTechnique->removeListener(this);
        master->addListener(this);
        _listenedTechnique = master;
    }
    // Runs even when no master was found, so the emitter stays silent instead of emitting by
    // itself.
    _isEnabled = false;
}

void PUSlaveEmitter::unprepare() {
    PUEmitter::unprepare();
    // Only the technique listened to: unprepare also runs while the parent system destroys its
    // children, so they must not be searched here.
    if (_listenedTechnique != nullptr) {
        _listenedTechnique->removeListener(this);
        _listenedTechnique = nullptr;
    }
    forgetMaster();
}

// Other systems' notices are ignored. The pointer is cleared here so that a later unprepare or the
// destructor does not touch a technique that is gone.
void PUSlaveEmitter::onSystemUnprepared(PUParticleSystem3D* particleSystem) {
    if (particleSystem == nullptr || particleSystem != _listenedTechnique) return;
    _listenedTechnique->removeListener(this);
    _listenedTechnique = nullptr;
    forgetMaster();
}

// Inactive particles are visited as well as active ones, because they stay in the pool with their
// behaviours and would carry a stale master pointer. The pools of emitted emitters and emitted
// systems are covered for the same reason.
void PUSlaveEmitter::forgetMaster() {
    _masterParticle = nullptr;
    PUParticleSystem3D* system = technique();
    if (system == nullptr) return;
    auto clearList = [](const ParticlePool::PoolList& particles) {
        for (Particle3D* base : particles) {
            for (PUBehaviour* behaviour : static_cast<PUParticle3D*>(base)->behaviours) {
                if (auto* slave = dynamic_cast<PUSlaveBehaviour*>(behaviour)) slave->masterParticle = nullptr;
            }
        }
    };
    auto clearPool = [&clearList](ParticlePool& pool) {
        clearList(pool.getActiveDataList());
        clearList(pool.getInactiveDataList());
    };
    clearPool(system->getParticlePool());
    for (auto& entry : system->getEmittedEmitterParticlePool()) clearPool(entry.second);
    for (auto& entry : system->getEmittedSystemParticlePool()) clearPool(entry.second);
}

void PUSlaveEmitter::onParticleEmitted(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* particle) {
    if (_masterEmitterNameSet) {
        // With a filter set, a particle that has no parent emitter is skipped too, since its
        // origin cannot be matched.
        if (particle->parentEmitter == nullptr || particle->parentEmitter->getName() != _masterEmitterName) return;
    }
    _masterPosition = particle->position;
    _masterDirection = particle->direction;
    _masterParticle = particle;
    PUParticleSystem3D* system = technique();
    if (system == nullptr) return;
    // The emitter is enabled just for this one forced particle and disabled again at once, so that
    // regular updates do not emit from it.
    _isEnabled = true;
    system->forceEmission(this, 1);
    _isEnabled = false;
}

void PUSlaveEmitter::initParticlePosition(PUParticle3D* particle) {
    particle->position = _masterPosition;
    particle->originalPosition = _masterPosition;
}

void PUSlaveEmitter::initParticleDirection(PUParticle3D* particle) {
    particle->direction = _masterDirection;
    particle->originalDirection = _masterDirection;
    // The length is kept beside the vector: a master direction of (3, 0, 4) gives 5.
    particle->originalDirectionLength = _masterDirection.length();
    for (PUBehaviour* behaviour : particle->behaviours) {
        if (behaviour->getBehaviourType() != "Slave") continue;
        // Ties the new particle to its master. This pointer leads into another technique's pool,
        // which is why forgetMaster has to reset it when the link ends.
        if (auto* slave = dynamic_cast<PUSlaveBehaviour*>(behaviour)) slave->masterParticle = _masterParticle;
    }
}

// False means the property was not taken, either because the owner or name does not fit or because
// its value could not be read; the emitter is then unchanged.
bool PUSlaveEmitterTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* emitter = ownerOf<PUSlaveEmitter>(node);
    if (emitter == nullptr) return false;
    std::string name;
    if (property->name == "master_technique_name") {
        if (!readWord(compiler, property, &name)) return false;
        emitter->setMasterTechniqueName(name);
        return true;
    }
    if (property->name == "master_emitter_name") {
        if (!readWord(compiler, property, &name)) return false;
        emitter->setMasterEmitterName(name);
        return true;
    }
    return false;
}

} // namespace tessera
