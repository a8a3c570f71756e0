#pragma once
// The translators of material files: a material object, its techniques, their passes
// and texture units, all writing into the one PUMaterial of the top-level object.

#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUMaterial;
class PUMaterialCache;

class TSPUMaterialTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    void setMaterialCache(PUMaterialCache* cache) { _materialCache = cache; }

private:
    PUMaterial* _material = nullptr;
    PUMaterialCache* _materialCache = nullptr;
};

class PUMaterialTechniqueTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUMaterialPassTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

class PUMaterialTextureUnitTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
