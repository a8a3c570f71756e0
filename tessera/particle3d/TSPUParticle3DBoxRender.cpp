/*
 * Draws the live particles of a system as boxes or spheres by writing their corners into one
 * vertex array and queueing a single indexed mesh. Each render call sizes the buffers for the
 * quota, rebuilds the index list only when the buffers were remade, then rewrites the vertices of
 * the drawn particles and passes the counts to queueMesh. The indices stay valid between frames
 * because a slot keeps its vertex range whichever particle fills it. The sphere also keeps a unit
 * template per slot, which is transformed afresh for each particle.
 */
#include "tessera/particle3d/TSPUParticle3DBoxRender.h"

#include <algorithm>
#include <cmath>

#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSParticleSystem3D.h"
#include "tessera/scene2d/TSCamera.h"

namespace tessera {

namespace {
// The camera's back axis: texture coordinates turn about it by the z-rotation.
Vec3 boxRenderCameraBack() {
    if (Camera* camera = Camera::getVisitingCamera()) {
        const Mat4 view = camera->getNodeToWorldTransform();
        return Vec3(view.m[8], view.m[9], view.m[10]);
    }
    return Vec3(0.f, 0.f, 1.f);
}

// The pair is turned as a direction, so the pivot is the texture's (0, 0) corner and not its
// centre: half a turn about z takes (0.5, 0.25) to (-0.5, -0.25).
Vec2 boxRenderTurnedUV(const Mat4& turn, const Vec2& uv) {
    Vec3 turned;
    turn.transformVector(Vec3(uv.x, uv.y, 0.f), &turned);
    return Vec2(turned.x, turned.y);
}
} // namespace

// ---- PUParticle3DBoxRender ----

PUParticle3DBoxRender* PUParticle3DBoxRender::create(const std::string& texFile) {
    auto* render = new (std::nothrow) PUParticle3DBoxRender();
    if (render == nullptr) return nullptr;
    render->autorelease();
    render->initRender(texFile);
    // Kept because clone and resetRender load the texture by this name again.
    render->_texFile = texFile;
    return render;
}

PURender* PUParticle3DBoxRender::clone() {
    PUParticle3DBoxRender* render = create(_texFile);
    if (render != nullptr) copyAttributesTo(render);
    return render;
}

// Twelve triangles over eight shared corners, each wound counter-clockwise seen from outside,
// which back-face culling relies on. Slot 1 starts at vertex 8, so its first triangle is 8, 10,
// 11; the last possible slot, 1819, ends at vertex 14559 and fits 16 bits.
void PUParticle3DBoxRender::fillIndices() {
    static const uint16_t kTriangles[36] = {0, 2, 3, 0, 1, 2, 1, 7, 2, 1, 4, 7, 4, 6, 7, 4, 5, 6,
                                            5, 3, 6, 5, 0, 3, 3, 7, 6, 3, 2, 7, 5, 1, 0, 5, 4, 1};
    _indices.resize(36 * _bufferedParticles);
    for (size_t slot = 0; slot < _bufferedParticles; ++slot) {
        const auto d = static_cast<uint16_t>(8 * slot);
        for (int i = 0; i < 36; ++i) _indices[36 * slot + i] = static_cast<uint16_t>(d + kTriangles[i]);
    }
}

void PUParticle3DBoxRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    if (!_isVisible || system == nullptr) return;
    ParticlePool& pool = system->getParticlePool();
    if (pool.empty()) return;
    const size_t live = pool.getActiveDataList().size();
    // Sizing for the quota rather than the live count avoids remaking buffers as particles appear:
    // a quota of 100 with 30 alive reserves 100 boxes, and a quota of 3000 is cut to 1820.
    const size_t wanted = std::min<size_t>(std::max<size_t>(system->getParticleQuota(), live), MAX_BOXES);
    const BufferState state = reserveBuffers(std::max<size_t>(wanted, 1), 8, 36);
    if (state == BufferState::FAILED) return;
    if (state == BufferState::REMADE) {
        _vertices.resize(8 * _bufferedParticles);
        fillIndices();
    }
    static const Vec2 kUVs[8] = {Vec2(0.f, 0.75f), Vec2(0.f, 0.25f), Vec2(0.5f, 0.25f), Vec2(0.5f, 0.75f),
                                 Vec2(0.f, 0.f),   Vec2(0.f, 1.f),   Vec2(0.5f, 1.f),   Vec2(0.5f, 0.f)};
    const Vec3 axis = boxRenderCameraBack();
    const size_t count = drawableCount(live, _bufferedParticles, "boxes");
    auto it = pool.getActiveDataList().begin();
    for (size_t j = 0; j < count; ++j, ++it) {
        auto* particle = static_cast<PUParticle3D*>(*it);
        const float hw = particle->width * 0.5f, hh = particle->height * 0.5f, hd = particle->depth * 0.5f;
        const Vec3 corners[8] = {Vec3(-hw, -hh, hd),  Vec3(hw, -hh, hd),  Vec3(hw, hh, hd),  Vec3(-hw, hh, hd),
                                 Vec3(hw, -hh, -hd),  Vec3(-hw, -hh, -hd), Vec3(-hw, hh, -hd), Vec3(hw, hh, -hd)};
        // zRotation turns the texture coordinates alone; the corners stay aligned to the axes.
        Mat4 turn;
        Mat4::createRotation(axis, particle->zRotation, &turn);
        for (int v = 0; v < 8; ++v) {
            PUParticleVertex& vertex = _vertices[8 * j + v];
            vertex.position = particle->position + corners[v];
            vertex.uv = boxRenderTurnedUV(turn, kUVs[v]);
            vertex.color = particle->color;
        }
    }
    queueMesh(renderer, transform, system, 8 * count, 36 * count);
}

// ---- PUSphereRender ----

PUSphereRender* PUSphereRender::create(const std::string& texFile) {
    auto* render = new (std::nothrow) PUSphereRender();
    if (render == nullptr) return nullptr;
    render->autorelease();
    render->initRender(texFile);
    render->_texFile = texFile;
    return render;
}

PURender* PUSphereRender::clone() {
    PUSphereRender* render = create(_texFile);
    if (render == nullptr) return nullptr;
    copyAttributesTo(render);
    // The grid is set before the clone's first render, which is when its template gets built.
    render->_stacks = _stacks;
    render->_slices = _slices;
    return render;
}

// Rings run from the top pole (k = 0) to the bottom one, and each repeats its first point at l =
// slices so that u can reach 1 at the seam. With 16 stacks and 16 slices, k = 8 and l = 4 give the
// point (1, 0, 0) with uv (0.25, 0.5).
void PUSphereRender::buildTemplate() {
    const unsigned stacks = _stacks, slices = _slices;
    const auto stackStep = static_cast<float>(M_PI / stacks);
    const auto sliceStep = static_cast<float>(2.0 * M_PI / slices);
    _sphereVertices.clear();
    _sphereVertices.reserve(verticesPerSphere() * _bufferedParticles);
    _indices.assign(indicesPerSphere() * _bufferedParticles, 0);
    size_t position = 0;
    unsigned c = 0;
    for (size_t slot = 0; slot < _bufferedParticles; ++slot) {
        for (unsigned k = 0; k <= stacks; ++k) {
            const float phi = stackStep * static_cast<float>(k);
            for (unsigned l = 0; l <= slices; ++l) {
                const float theta = sliceStep * static_cast<float>(l);
                PUParticleVertex vertex;
                vertex.position = Vec3(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta));
                vertex.uv = Vec2(static_cast<float>(l) / slices, 1.f - static_cast<float>(k) / stacks);
                vertex.color = Vec4(1.f, 1.f, 1.f, 1.f);
                _sphereVertices.push_back(vertex);
                // The last ring has no ring below it to join. c runs on across slots, so with the
                // default grid slot 1 starts at vertex 289 and the indices need no later offset.
                // At l = 0 and at l = slices one of the two triangles has no area, as two of its
                // corners meet on the seam.
                if (k != stacks) {
                    const unsigned ring[6] = {c + slices + 1, c, c + slices, c + slices + 1, c + 1, c};
                    for (unsigned index : ring) _indices[position++] = static_cast<uint16_t>(index);
                }
                ++c;
            }
        }
    }
}

void PUSphereRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system) {
    if (!_isVisible || system == nullptr) return;
    ParticlePool& pool = system->getParticlePool();
    if (pool.empty()) return;
    const size_t live = pool.getActiveDataList().size();
    const size_t wanted = std::min<size_t>(std::max<size_t>(system->getParticleQuota(), live), maxSpheres());
    const size_t perSphere = verticesPerSphere();
    const BufferState state = reserveBuffers(std::max<size_t>(wanted, 1), perSphere, indicesPerSphere());
    if (state == BufferState::FAILED) return;
    if (state == BufferState::REMADE) {
        _vertices.resize(perSphere * _bufferedParticles);
        buildTemplate();
    }
    const Vec3 axis = boxRenderCameraBack();
    const size_t count = drawableCount(live, _bufferedParticles, "spheres");
    auto it = pool.getActiveDataList().begin();
    for (size_t j = 0; j < count; ++j, ++it) {
        auto* particle = static_cast<PUParticle3D*>(*it);
        Mat4 rotation, scale;
        Mat4::createRotation(particle->orientation, &rotation);
        // The width alone sets the diameter; height and depth play no part.
        const float radius = particle->width * 0.5f;
        Mat4::createScale(radius, radius, radius, &scale);
        Mat4 model = rotation * scale;
        // The position goes in after the product, so neither the scale nor the rotation affects
        // it.
        model.m[12] = particle->position.x;
        model.m[13] = particle->position.y;
        model.m[14] = particle->position.z;
        Mat4 turn;
        Mat4::createRotation(axis, particle->zRotation, &turn);
        // Slot j reads its own copy of the template: at 289 vertices a sphere, j = 2 covers 578 to
        // 866.
        for (size_t m = j * perSphere; m < (j + 1) * perSphere; ++m) {
            const PUParticleVertex& unit = _sphereVertices[m];
            PUParticleVertex& vertex = _vertices[m];
            model.transformPoint(unit.position, &vertex.position);
            vertex.uv = boxRenderTurnedUV(turn, unit.uv);
            vertex.color = particle->color;
        }
    }
    queueMesh(renderer, transform, system, perSphere * count, indicesPerSphere() * count);
}

} // namespace tessera
