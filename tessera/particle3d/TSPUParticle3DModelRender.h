#pragma once
// Draws one instance of a 3D model per particle, scaled to the particle's size and turned
// by its orientation.

#include <string>
#include <vector>

#include "tessera/particle3d/TSPURender.h"

namespace tessera {

class Sprite3D;

class PUParticle3DModelRender : public PURender {
public:
    static PUParticle3DModelRender* create(const std::string& modelFile, const std::string& texFile = "");
    ~PUParticle3DModelRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) override;
    PURender* clone() override;
    // Drops the instances; the next render makes them again.
    void resetRender() override;

    const std::string& getModelFile() const { return _modelFile; }
    const std::string& getTextureFile() const { return _texFile; }
    const std::vector<Sprite3D*>& getSprites() const { return _sprites; }
    const Vec3& getSpriteSize() const { return _spriteSize; }
    // Particles drawn by the last render.
    size_t getDrawnCount() const { return _drawnCount; }

protected:
    PUParticle3DModelRender(const std::string& modelFile, const std::string& texFile);

    std::vector<Sprite3D*> _sprites;  // one per quota slot, retained
    std::string _modelFile;
    std::string _texFile;
    Vec3 _spriteSize;
    size_t _drawnCount = 0;
    bool _shortLogged = false;
};

} // namespace tessera
