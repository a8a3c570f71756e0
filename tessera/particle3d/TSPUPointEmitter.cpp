/*
 * Builds and clones an emitter that copies nothing beyond the base emitter's attributes; clone
 * returns null when create gives it no object.
 */
#include "tessera/particle3d/TSPUPointEmitter.h"

#include <new>

namespace tessera {

PUPointEmitter* PUPointEmitter::create() { return autoreleased(new (std::nothrow) PUPointEmitter()); }

PUEmitter* PUPointEmitter::clone() {
    PUPointEmitter* emitter = create();
    if (emitter != nullptr) copyAttributesTo(emitter);
    return emitter;
}

void PUPointEmitter::copyAttributesTo(PUEmitter* emitter) { PUEmitter::copyAttributesTo(emitter); }

} // namespace tessera
