#pragma once
// Renders that draw each particle as a solid box or sphere, all particles in one mesh.

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/particle3d/TSPUParticle3DQuadRender.h"

namespace tessera {

class PUParticle3DBoxRender : public PUParticle3DEntityRender {
public:
    // 36 index positions per box within 65,536.
    static constexpr size_t MAX_BOXES = 1820;

    static PUParticle3DBoxRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;

protected:
    PUParticle3DBoxRender() = default;
    void fillIndices();
};

class PUSphereRender : public PUParticle3DEntityRender {
public:
    static PUSphereRender* create(const std::string& texFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;

    uint16_t getStacks() const { return _stacks; }
    uint16_t getSlices() const { return _slices; }
    size_t verticesPerSphere() const { return (_stacks + 1u) * (_slices + 1u); }
    size_t indicesPerSphere() const { return _stacks * (_slices + 1u) * 6u; }
    // The spheres the 16-bit index positions can address.
    size_t maxSpheres() const { return MAX_VERTICES / indicesPerSphere(); }

protected:
    PUSphereRender() = default;
    // The unit sphere and its indices, once per buffered particle slot.
    void buildTemplate();

    uint16_t _stacks = 16;
    uint16_t _slices = 16;
    std::vector<PUParticleVertex> _sphereVertices;
};

} // namespace tessera
