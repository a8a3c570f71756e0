/*
 * Places new particles on a list of offsets from the emitter, either by a random pick or in list
 * order. The script translator fills the list, requestedParticleCount limits how many particles
 * may be born, and initParticlePosition then picks the offset. In ordered mode both share _index,
 * which moves only when a particle is placed.
 */
#include "tessera/particle3d/TSPUPositionEmitter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tessera {

PUPositionEmitter* PUPositionEmitter::create() { return autoreleased(new (std::nothrow) PUPositionEmitter()); }

PUEmitter* PUPositionEmitter::clone() {
    PUPositionEmitter* emitter = create();
    if (emitter != nullptr) copyAttributesTo(emitter);
    return emitter;
}

void PUPositionEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PUPositionEmitter*>(emitter);
    if (target == nullptr) return;
    target->_randomized = _randomized;
    // _index is not copied, as it is progress through the list and not a setting; a new clone
    // begins at 0.
    target->_positionList = _positionList;
}

void PUPositionEmitter::onSystemStarted() {
    PUEmitter::onSystemStarted();
    // Without this rewind an ordered emitter that had used up its list would emit nothing after a
    // restart.
    _index = 0;
}

unsigned int PUPositionEmitter::requestedParticleCount(float elapsed) {
    if (_positionList.empty()) return 0;
    if (_randomized) return static_cast<uint16_t>(PUEmitter::requestedParticleCount(elapsed));
    const size_t count = _positionList.size();
    if (_index >= count) return 0;
    const auto requested = static_cast<uint16_t>(PUEmitter::requestedParticleCount(elapsed));
    // With 5 positions, _index at 3 and 4 particles requested, only 2 are granted.
    const auto left = static_cast<uint16_t>(count - _index);
    return static_cast<uint16_t>(std::min(requested, left));
}

void PUPositionEmitter::initParticlePosition(PUParticle3D* particle) {
    const size_t count = _positionList.size();
    if (count == 0) return;
    size_t i = 0;
    if (_randomized) {
        // Every position equally likely, the last one included.
        const float draw = static_cast<float>(std::rand()) * (1.f / 2147483648.f);
        // The largest draws round up to 1.0 as floats, which would give an index equal to count;
        // the clamp turns that into the last position.
        i = std::min(static_cast<size_t>(draw * static_cast<float>(count)), count - 1);
    } else {
        if (_index >= count) return;
        i = _index++;
    }
    const Vec3& offset = _positionList[i];
    particle->position = getDerivedPosition() + Vec3(_emitterScale.x * offset.x, _emitterScale.y * offset.y,
                                                     _emitterScale.z * offset.z);
    particle->originalPosition = particle->position;
}

bool PUPositionEmitterTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* emitter = ownerOf<PUPositionEmitter>(node);
    if (emitter == nullptr) return false;
    if (property->name == "add_position") {
        Vec3 position;
        if (!readVector3(compiler, property, &position)) return false;
        emitter->addPosition(position);
        return true;
    }
    if (property->name == "random_position") {
        bool flag = false;
        if (!readBool(compiler, property, &flag)) return false;
        emitter->setRandomized(flag);
        return true;
    }
    return false;
}

} // namespace tessera
