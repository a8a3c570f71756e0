/*
 * Builds behaviours from script blocks and clones them, and lets a slave particle copy its
 * master's motion. PUBehaviourTranslator asks the manager for a translator and a new behaviour by
 * type word, hands the behaviour to the enclosing system as a template, then offers the child
 * nodes to the type's translator. "Slave" is the one word the manager knows; other words are
 * skipped without an error.
 */
#include "tessera/particle3d/TSPUBehaviour.h"

#include <new>

#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

PUBehaviour* PUBehaviour::create() { return autoreleased(new (std::nothrow) PUBehaviour()); }

PUBehaviour* PUBehaviour::clone() {
    PUBehaviour* behaviour = create();
    if (behaviour != nullptr) copyAttributesTo(behaviour);
    return behaviour;
}

// The system pointer is copied as it is, without a retain, so a clone refers to the same system as
// its source.
void PUBehaviour::copyAttributesTo(PUBehaviour* behaviour) {
    if (behaviour == nullptr) return;
    behaviour->_particleSystem = _particleSystem;
    behaviour->_behaviourType = _behaviourType;
    behaviour->_behaviourScale = _behaviourScale;
}

PUSlaveBehaviour* PUSlaveBehaviour::create() { return autoreleased(new (std::nothrow) PUSlaveBehaviour()); }

void PUSlaveBehaviour::updateParticle(PUParticle3D* particle, float /*elapsed*/) {
    // With no master, or once the master has expired, the particle keeps its last position and
    // direction.
    if (masterParticle == nullptr || (masterParticle->eventFlags & PUParticle3D::PEF_EXPIRED) != 0) return;
    particle->position = masterParticle->position;
    particle->direction = masterParticle->direction;
}

// A clone starts with a null masterParticle, since copyAttributesTo doesn't carry it over;
// updateParticle does nothing until a master is set on the clone.
PUBehaviour* PUSlaveBehaviour::clone() {
    PUSlaveBehaviour* behaviour = create();
    if (behaviour != nullptr) copyAttributesTo(behaviour);
    return behaviour;
}

void PUSlaveBehaviour::copyAttributesTo(PUBehaviour* behaviour) { PUBehaviour::copyAttributesTo(behaviour); }

PUBehaviourManager* PUBehaviourManager::getInstance() {
    static PUBehaviourManager instance;
    return &instance;
}

PUBehaviourManager::PUBehaviourManager() : _slaveBehaviourTranslator(new PUSlaveBehaviourTranslator()) {}

PUBehaviourManager::~PUBehaviourManager() { delete _slaveBehaviourTranslator; }

PUScriptTranslator* PUBehaviourManager::getTranslator(const std::string& type) {
    return type == "Slave" ? _slaveBehaviourTranslator : nullptr;
}

PUBehaviour* PUBehaviourManager::createBehaviour(const std::string& type) {
    return type == "Slave" ? PUSlaveBehaviour::create() : nullptr;
}

void PUBehaviourTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string type = object->name;
    if (type.empty()) return;
    PUScriptTranslator* typeTranslator = PUBehaviourManager::getInstance()->getTranslator(type);
    if (typeTranslator == nullptr) return;
    _behaviour = PUBehaviourManager::getInstance()->createBehaviour(type);
    if (_behaviour == nullptr) return;
    PUBehaviour* behaviour = _behaviour;
    // createBehaviour leaves the type word unset, so it is stored here, before the behaviour is
    // handed on as a template.
    behaviour->setBehaviourType(type);
    if (auto* owner = contextOf<PUParticleSystem3D>(object->parent)) owner->addBehaviourTemplate(behaviour);
    setContext(object, behaviour);
    for (PUAbstractNode* child : object->children) {
        // Put back before each child and again after the loop, so _behaviour names this block's
        // behaviour even if handling a child changed it.
        _behaviour = behaviour;
        offerToTypeTranslator(compiler, child, typeTranslator);
    }
    _behaviour = behaviour;
}

} // namespace tessera
