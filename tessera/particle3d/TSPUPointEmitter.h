#pragma once
// The "Point" emitter: the emitter base unchanged, every particle born at the
// emitter's derived position.

#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUPointEmitter : public PUEmitter {
public:
    static PUPointEmitter* create();

    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

protected:
    PUPointEmitter() = default;
};

// The point emitter has only the common emitter properties.
class PUPointEmitterTranslator : public PUScriptTranslator {};

} // namespace tessera
