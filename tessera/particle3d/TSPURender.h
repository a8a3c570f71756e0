#pragma once
// Base of the scripted renders: the script's renderer type word and whether the render
// turns with the node, plus the hooks the technique calls around its frames.

#include <functional>
#include <string>

#include "tessera/particle3d/TSParticle3DRender.h"

namespace tessera {

class PUParticle3D;

class PURender : public Particle3DRender {
public:
    ~PURender() override = default;

    virtual void prepare() {}
    virtual void unprepare() {}
    virtual void updateRender(PUParticle3D* /*particle*/, float /*deltaTime*/, bool /*firstParticle*/) {}
    virtual PURender* clone() = 0;

    void copyAttributesTo(PURender* render) const;
    // Texture and model names come from scripts and materials, which hot update can
    // replace: an absolute name or one with a ".." part would reach outside the search
    // paths. The empty name is safe (it names nothing).
    static bool isSafeResourceName(const std::string& name);

    const std::string& getRenderType() const { return _renderType; }
    void setRenderType(const std::string& type) { _renderType = type; }
    // False: a technique under a keep-local root turns its particles with the root.
    bool isRotatesWithNode() const { return _rotatesWithNode; }

protected:
    PURender() = default;
    // Clears every particle's visual data that `owned` claims, in all of the system's
    // pools, live or not.
    static void takeBackVisualData(ParticleSystem3D* system, const std::function<bool(void*)>& owned);

    std::string _renderType;
    bool _rotatesWithNode = false;
};

} // namespace tessera
