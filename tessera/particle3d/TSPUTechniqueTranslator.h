#pragma once
// A "technique" block: a new PUParticleSystem3D, a child node of the system built from
// the enclosing block, with its quotas, sizes, material and components.

#include "tessera/particle3d/TSPUScriptTranslator.h"

namespace tessera {

class PUParticleSystem3D;

class PUTechniqueTranslator : public PUScriptTranslator {
public:
    void translate(PUScriptCompiler* compiler, PUAbstractNode* node) override;

private:
    // A quota read with "%u" would turn "-1" into four billion particles: a value with
    // a minus sign is refused.
    bool readQuota(PUScriptCompiler* compiler, PUPropertyAbstractNode* property, unsigned int* quota);
    void translateProperty(PUScriptCompiler* compiler, PUPropertyAbstractNode* property);

    PUParticleSystem3D* _system = nullptr;  // the technique being built, not owned
};

} // namespace tessera
