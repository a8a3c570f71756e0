/*
 * Places each particle by drawing a random unit vector, stretching it by the radius and emitter
 * scale, and turning it with the technique's orientation. The unit vector is kept in a member, and
 * with auto direction initParticleDirection uses it as the outward heading. The position must
 * therefore be initialised before the direction of the same particle.
 */
#include "tessera/particle3d/TSPUSphereSurfaceEmitter.h"

#include <cstdlib>
#include <new>

#include "tessera/core/math/TSMat4.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

namespace {
// Maps rand() to the range -1 to 1 by scaling with 2^-31: a draw of 1073741824 becomes 0.5 and
// then 0.
float puSphereSurfaceSpread() { return 2.f * (static_cast<float>(std::rand()) * (1.f / 2147483648.f)) - 1.f; }
} // namespace

PUSphereSurfaceEmitter* PUSphereSurfaceEmitter::create() {
    return autoreleased(new (std::nothrow) PUSphereSurfaceEmitter());
}

PUEmitter* PUSphereSurfaceEmitter::clone() {
    PUSphereSurfaceEmitter* emitter = create();
    if (emitter != nullptr) copyAttributesTo(emitter);
    return emitter;
}

void PUSphereSurfaceEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    // The random vector is not copied, as the next position overwrites it.
    if (auto* target = dynamic_cast<PUSphereSurfaceEmitter*>(emitter)) target->_radius = _radius;
}

void PUSphereSurfaceEmitter::initParticlePosition(PUParticle3D* particle) {
    const float x = puSphereSurfaceSpread();
    const float y = puSphereSurfaceSpread();
    const float z = puSphereSurfaceSpread();
    _randomVector = Vec3(x, y, z);
    _randomVector.normalize();
    Mat4 rotation;
    if (PUParticleSystem3D* system = technique()) Mat4::createRotation(system->getDerivedOrientation(), &rotation);
    Vec3 offset;
    // Scale comes before rotation, so it stretches the sphere along the system's own axes: radius
    // 10, x scale 2 and vector (1, 0, 0) give (20, 0, 0) before turning. The fourth argument, 0,
    // keeps any translation out of the offset.
    rotation.transformVector(_radius * _emitterScale.x * _randomVector.x, _radius * _emitterScale.y * _randomVector.y,
                             _radius * _emitterScale.z * _randomVector.z, 0.f, &offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
}

void PUSphereSurfaceEmitter::initParticleDirection(PUParticle3D* particle) {
    if (!_isAutoDirection) {
        PUEmitter::initParticleDirection(particle);
        return;
    }
    const float angle = generateAngle();
    // A zero angle keeps the exact outward vector; otherwise it is deviated by that angle.
    particle->direction = angle != 0.f ? randomDeviant(_randomVector, _upVector, angle) : _randomVector;
    particle->originalDirection = particle->direction;
}

bool PUSphereSurfaceEmitterTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* emitter = ownerOf<PUSphereSurfaceEmitter>(node);
    float radius = 0.f;
    // The name is tested before the value is read, so a property meant for someone else is never
    // parsed as a radius.
    if (emitter == nullptr || !nameIs(property->name, "radius", "sphere_surface_em_radius") ||
        !readReal(compiler, property, &radius)) {
        return false;
    }
    emitter->setRadius(radius);
    return true;
}

} // namespace tessera
