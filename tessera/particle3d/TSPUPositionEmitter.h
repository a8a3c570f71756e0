#pragma once
// The "Position" emitter: particles at a list of fixed positions, picked at random or
// walked in order once per start.

#include <vector>

#include "tessera/particle3d/TSPUAffectorTranslator.h"
#include "tessera/particle3d/TSPUEmitter.h"

namespace tessera {

class PUPositionEmitter : public PUEmitter {
public:
    static PUPositionEmitter* create();
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void onSystemStarted() override;
    unsigned int requestedParticleCount(float elapsed) override;
    void initParticlePosition(PUParticle3D* particle) override;

    void addPosition(const Vec3& position) { _positionList.push_back(position); }
    const std::vector<Vec3>& getPositions() const { return _positionList; }
    void setRandomized(bool randomized) { _randomized = randomized; }
    bool isRandomized() const { return _randomized; }

protected:
    PUPositionEmitter() = default;

    std::vector<Vec3> _positionList;
    bool _randomized = true;
    unsigned int _index = 0;
};

class PUPositionEmitterTranslator : public PUTypePropertyTranslator {
public:
    bool translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

} // namespace tessera
