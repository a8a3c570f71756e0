/*
 * Holds what the scripted renders have in common: copying the type word, dropping particles'
 * visual data and vetting resource names. takeBackVisualData walks the particle pool and the pools
 * of emitted emitters and systems, and clears just the pointers the caller's predicate claims. It
 * does nothing for a system that is not a PUParticleSystem3D.
 */
#include "tessera/particle3d/TSPURender.h"

#include "tessera/core/TSUtils.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

void PURender::copyAttributesTo(PURender* render) const {
    if (render == nullptr) return;
    Particle3DRender::copyAttributesTo(render);
    render->_renderType = _renderType;
}

void PURender::takeBackVisualData(ParticleSystem3D* system, const std::function<bool(void*)>& owned) {
    auto* technique = dynamic_cast<PUParticleSystem3D*>(system);
    if (technique == nullptr) return;
    auto forget = [&owned](ParticlePool& pool) {
        // Inactive particles are walked too, because they may still carry a pointer from when they
        // were live.
        for (ParticlePool::PoolList* list : {&pool.getActiveDataList(), &pool.getInactiveDataList()}) {
            for (Particle3D* base : *list) {
                auto* particle = static_cast<PUParticle3D*>(base);
                if (particle->visualData != nullptr && owned(particle->visualData)) particle->visualData = nullptr;
            }
        }
    };
    forget(technique->getParticlePool());
    for (auto& entry : technique->getEmittedEmitterParticlePool()) forget(entry.second);
    for (auto& entry : technique->getEmittedSystemParticlePool()) forget(entry.second);
}

bool PURender::isSafeResourceName(const std::string& name) {
    if (name.empty()) return true;
    if (name[0] == '/' || name[0] == '\\') return false;
    return !utils::hasParentStep(name, "/\\");
}

} // namespace tessera
