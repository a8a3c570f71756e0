#pragma once
// A "renderer" block of a technique: the renderer of the named type with its
// properties, set as the technique's render.

#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PURender;

class PURendererTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

private:
    PURender* _render = nullptr;  // built last, not owned
};

} // namespace tessera
