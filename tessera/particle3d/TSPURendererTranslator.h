#pragma once
// A "renderer" block of a technique: the renderer of the named type with its
// properties, drawing with the technique material's texture, set as the technique's
// render. The last renderer block of a technique wins.

#include <string>

#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PURender;

class PURendererTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    PURender* getRender() const { return _render; }

    // Where a script's renderer textures live: "textures/" beside the script's own folder
    // (fx/scripts/fire.pu → fx/textures/); "textures/" when the path is too short for that.
    static std::string textureFolder(const std::string& scriptFile);
    // The model an "Entity" loads for a mesh name: its extension becomes "c3b".
    static std::string modelFileFor(const std::string& meshName);

private:
    PURender* translateBillboard(PUScriptCompiler* compiler, PUObjectAbstractNode* object, const std::string& texFile);
    PURender* translateEntity(PUScriptCompiler* compiler, PUObjectAbstractNode* object, const std::string& texFile);
    PURender* translateBeam(PUScriptCompiler* compiler, PUObjectAbstractNode* object, const std::string& texFile);
    PURender* translateRibbonTrail(PUScriptCompiler* compiler, PUObjectAbstractNode* object,
                                   const std::string& texFile);

    PURender* _render = nullptr;  // built last, not owned
};

} // namespace tessera
