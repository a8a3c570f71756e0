#pragma once
// The top-level object of a particle script: the system's name, scale, velocity scale
// and keep-local, and its techniques.

#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUParticleSystem3D;

class PUParticleSystem3DTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;
    bool isSystemTranslator() const override { return true; }

    // The system every following translate fills; not owned.
    void setParticleSystem3D(PUParticleSystem3D* system) { _system = system; }

private:
    PUParticleSystem3D* _system = nullptr;
};


} // namespace tessera
