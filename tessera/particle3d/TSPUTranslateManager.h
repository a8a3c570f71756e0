#pragma once
// Owns one of each general translator and picks the translator of an object node from
// its class word and its parent's class word.

#include "tessera/particle3d/TSPUScriptCompiler.h"
#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUParticleSystem3D;
class PUMaterialCache;
class PUParticleSystem3DTranslator;
class PUTechniqueTranslator;
class PUEmitterTranslator;
class TSPUMaterialTranslator;
class PUEventHandlerTranslator;
class PUObserverTranslator;
class PUBehaviourTranslator;
class PUAffectorTranslator;
class PURendererTranslator;

class PUTranslateManager {
public:
    static PUTranslateManager* getInstance();

    // The translator of an object node, or null (other nodes, misplaced objects, and
    // "renderer" and "affector" blocks until their translators exist).
    virtual PUScriptTranslator* findTranslator(PUAbstractNode* node);
    virtual ~PUTranslateManager();

    // Every top-level node of a particle script goes to the particle-system translator.
    void translateSystem(PUParticleSystem3D* system, const PUAbstractNodeList* nodes);
    // Every top-level node of a material file goes to the material translator.
    void translateMaterials(PUMaterialCache* materialCache, const PUAbstractNodeList* nodes);

private:
    PUTranslateManager();

    PUParticleSystem3DTranslator* _systemTranslator;
    PUTechniqueTranslator* _techniqueTranslator;
    PUEmitterTranslator* _emitterTranslator;
    TSPUMaterialTranslator* _materialTranslator;
    PUEventHandlerTranslator* _eventHandlerTranslator;
    PUObserverTranslator* _observerTranslator;
    PUBehaviourTranslator* _behaviourTranslator;
    PUAffectorTranslator* _affectorTranslator;
    PURendererTranslator* _rendererTranslator;
};

} // namespace tessera
