/*
 * Draws particles by reusing a set of model instances, the first live particle taking the first
 * instance and so on. The instances are made on the first visible render, one per quota slot, and
 * stay until resetRender or destruction releases them. Each render gives the instance of a drawn
 * particle a fresh matrix, colour and opacity before visiting it, so it does not matter that an
 * instance may serve a different particle on the next frame.
 */
#include "tessera/particle3d/TSPUParticle3DModelRender.h"

#include <new>

#include "tessera/3d/TSSprite3D.h"
#include "tessera/core/TSLog.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSParticleSystem3D.h"

namespace tessera {

PUParticle3DModelRender* PUParticle3DModelRender::create(const std::string& modelFile, const std::string& texFile) {
    return autoreleased(new (std::nothrow) PUParticle3DModelRender(modelFile, texFile));
}

PUParticle3DModelRender::PUParticle3DModelRender(const std::string& modelFile, const std::string& texFile)
    : _modelFile(modelFile), _texFile(texFile) {
    _rotatesWithNode = true;
}

PUParticle3DModelRender::~PUParticle3DModelRender() { resetRender(); }

void PUParticle3DModelRender::resetRender() {
    // Balances the retain made in render.
    for (Sprite3D* sprite : _sprites) sprite->release();
    _sprites.clear();
}

PURender* PUParticle3DModelRender::clone() {
    PUParticle3DModelRender* render = create(_modelFile, _texFile);
    if (render != nullptr) copyAttributesTo(render);
    return render;
}

void PUParticle3DModelRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    _drawnCount = 0;
    if (!_isVisible || system == nullptr) return;
    if (_sprites.empty()) {
        for (unsigned i = 0; i < system->getParticleQuota(); ++i) {
            Sprite3D* sprite = Sprite3D::create(_modelFile);
            // An instance that fails to load is left out, so the list may be shorter than the
            // quota.
            if (sprite == nullptr) continue;
            if (!_texFile.empty()) sprite->setTexture(_texFile);
            // Set once per instance: a later change of the system's blend function shows after
            // resetRender.
            sprite->setBlendFunc(system->getBlendFunc());
            sprite->setCullFaceEnabled(false);
            sprite->retain();
            _sprites.push_back(sprite);
        }
        if (_sprites.empty()) {
            // Silent until started again.
            _isVisible = false;
            return;
        }
        Vec3 corners[8];
        _sprites.front()->getAABB().getCorners(corners);
        // Corners 3 and 6 are taken as opposite ends of the box, so the difference is the model's
        // size on each axis; a model 2 wide under a particle 5 wide is scaled by 2.5.
        _spriteSize = corners[3] - corners[6];
    }
    const auto live = system->getParticlePool().getActiveDataList();
    Quaternion systemRotation;
    // Only the rotation is taken from transform; the translation is written from the particle's
    // position below.
    transform.decompose(nullptr, &systemRotation, nullptr);
    // Instances are made for the quota of the first render; a grown quota draws only the
    // first particles rather than reading past them.
    if (live.size() > _sprites.size() && !_shortLogged) {
        log("PUParticle3DModelRender: %zu particles, %zu model instances; the rest are not drawn", live.size(),
            _sprites.size());
        _shortLogged = true;
    }
    size_t index = 0;
    for (Particle3D* base : live) {
        if (index >= _sprites.size()) break;
        auto* particle = static_cast<PUParticle3D*>(base);
        Mat4 rotation, scale;
        Mat4::createRotation(systemRotation * particle->orientation, &rotation);
        Mat4::createScale(particle->width / _spriteSize.x, particle->height / _spriteSize.y,
                          particle->depth / _spriteSize.z, &scale);
        Mat4 model = rotation * scale;
        model.m[12] = particle->position.x;
        model.m[13] = particle->position.y;
        model.m[14] = particle->position.z;
        Sprite3D* sprite = _sprites[index++];
        if (sprite->getCameraMask() != system->getCameraMask()) sprite->setCameraMask(system->getCameraMask(), true);
        const Vec4& c = particle->color;
        // Channels go through int because converting an out-of-range float straight to uint8_t is
        // undefined; 0.5 becomes 127.
        sprite->setColor(Color3B(static_cast<uint8_t>(static_cast<int>(c.x * 255)),
                                 static_cast<uint8_t>(static_cast<int>(c.y * 255)),
                                 static_cast<uint8_t>(static_cast<int>(c.z * 255))));
        sprite->setOpacity(static_cast<uint8_t>(static_cast<int>(c.w * 255)));
        // Without a renderer the instances are still set up and counted.
        if (renderer != nullptr) sprite->visit(renderer, model, 3);
    }
    _drawnCount = index;
}

} // namespace tessera
