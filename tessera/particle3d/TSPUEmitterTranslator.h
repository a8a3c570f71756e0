#pragma once
// An "emitter" block of a technique: the emitter of the named type, added to the
// technique, with every property all emitter types share. The rest goes to the type's
// own translator.

#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUEmitter;

class PUEmitterTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

private:
    // An attribute block ("emission_rate dyn_random { ... }"); false for another class.
    bool translateAttributeObject(PUScriptCompiler* compiler, PUObjectAbstractNode* child);
    // A common property; false when the name is none of them.
    bool translateCommonProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property);

    PUEmitter* _emitter = nullptr;  // the emitter created last, not owned
};

} // namespace tessera
