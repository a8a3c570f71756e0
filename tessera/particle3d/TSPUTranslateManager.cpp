/*
 * Owns one translator for each kind of script block and picks the right one from a block's class
 * and that of its parent. The two translate methods are the entry points: they hand the target
 * system or material cache to the matching translator and run it over a list of parsed nodes. The
 * translators are shared and carry state such as the current target, so that target has to be set
 * before each run.
 */
#include "tessera/particle3d/TSPUTranslateManager.h"

#include "tessera/particle3d/TSPUAffectorTranslator.h"
#include "tessera/particle3d/TSPUBehaviour.h"
#include "tessera/particle3d/TSPUEmitterTranslator.h"
#include "tessera/particle3d/TSPUEventHandler.h"
#include "tessera/particle3d/TSPUMaterialTranslator.h"
#include "tessera/particle3d/TSPUObserver.h"
#include "tessera/particle3d/TSPUParticleSystem3DTranslator.h"
#include "tessera/particle3d/TSPURendererTranslator.h"
#include "tessera/particle3d/TSPUTechniqueTranslator.h"

namespace tessera {

// Constructed on the first call and kept until the program ends; callers must not delete the
// pointer.
PUTranslateManager* PUTranslateManager::getInstance() {
    static PUTranslateManager instance;
    return &instance;
}

PUTranslateManager::PUTranslateManager()
    : _systemTranslator(new PUParticleSystem3DTranslator()),
      _techniqueTranslator(new PUTechniqueTranslator()),
      _emitterTranslator(new PUEmitterTranslator()),
      _materialTranslator(new TSPUMaterialTranslator()),
      _eventHandlerTranslator(new PUEventHandlerTranslator()),
      _observerTranslator(new PUObserverTranslator()),
      _behaviourTranslator(new PUBehaviourTranslator()),
      _affectorTranslator(new PUAffectorTranslator()),
      _rendererTranslator(new PURendererTranslator()) {}

// The translators are owned through raw pointers, so one added to the constructor needs its delete
// here.
PUTranslateManager::~PUTranslateManager() {
    delete _rendererTranslator;
    delete _affectorTranslator;
    delete _behaviourTranslator;
    delete _observerTranslator;
    delete _eventHandlerTranslator;
    delete _materialTranslator;
    delete _emitterTranslator;
    delete _techniqueTranslator;
    delete _systemTranslator;
}

// Returns null for a node that is no object, an unknown class or a block in the wrong place. An
// emitter inside a technique gets the emitter translator, while one directly inside a system gets
// null.
PUScriptTranslator* PUTranslateManager::findTranslator(PUAbstractNode* node) {
    if (node == nullptr || node->type != ANT_OBJECT) return nullptr;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string& cls = object->cls;
    std::string parentClass;
    const bool hasParent = object->parent != nullptr && object->parent->type == ANT_OBJECT;
    if (hasParent) parentClass = static_cast<PUObjectAbstractNode*>(object->parent)->cls;
    // An alias counts as a valid parent, because its content may be any of these blocks.
    const bool inTechnique = hasParent && (parentClass == "technique" || parentClass == "alias");
    // Systems and materials are accepted under any parent, or none.
    if (cls == "system") return _systemTranslator;
    if (cls == "material") return _materialTranslator;
    if (cls == "technique") {
        return hasParent && (parentClass == "system" || parentClass == "alias") ? _techniqueTranslator : nullptr;
    }
    if (cls == "renderer") return inTechnique ? _rendererTranslator : nullptr;
    if (cls == "affector") return inTechnique ? _affectorTranslator : nullptr;
    if (cls == "emitter") return inTechnique ? _emitterTranslator : nullptr;
    if (cls == "behaviour") return inTechnique ? _behaviourTranslator : nullptr;
    if (cls == "observer") return inTechnique ? _observerTranslator : nullptr;
    if (cls == "handler") {
        // Handlers belong to observers, so the technique test used for the other components does
        // not apply.
        return hasParent && (parentClass == "observer" || parentClass == "alias") ? _eventHandlerTranslator
                                                                                  : nullptr;
    }
    return nullptr;
}

void PUTranslateManager::translateSystem(PUParticleSystem3D* system, const PUAbstractNodeList* nodes) {
    if (nodes == nullptr) return;
    for (PUAbstractNode* node : *nodes) {
        // Set again for every node, so each starts with the same target even if the previous run
        // changed the translator's state.
        _systemTranslator->setParticleSystem3D(system);
        _systemTranslator->translate(PUScriptCompiler::getInstance(), node);
    }
}

// Works like translateSystem, with the cache as the target; a null list leaves it untouched.
void PUTranslateManager::translateMaterials(PUMaterialCache* materialCache, const PUAbstractNodeList* nodes) {
    if (nodes == nullptr) return;
    for (PUAbstractNode* node : *nodes) {
        _materialTranslator->setMaterialCache(materialCache);
        _materialTranslator->translate(PUScriptCompiler::getInstance(), node);
    }
}

} // namespace tessera
