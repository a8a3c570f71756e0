/*
 * Steers particles toward a shared centre and reads radii for two further affectors from scripts.
 * Flock centering works one frame behind: applyToParticle adds each particle to a running sum, and
 * the next preUpdate turns that sum into the average to steer by. So preUpdate has to run before a
 * frame's particles. The translators set a radius on the affector that owns the script node.
 */
#include "tessera/particle3d/TSPUFlockingAffector.h"

#include <new>

#include "tessera/particle3d/TSPUParticle3D.h"

namespace tessera {

PUFlockCenteringAffector* PUFlockCenteringAffector::create() {
    return autoreleased(new (std::nothrow) PUFlockCenteringAffector());
}

void PUFlockCenteringAffector::preUpdate(float /*deltaTime*/) {
    // With nothing counted, as in the first frame, the affector's own position serves as the
    // centre, which also avoids a division by zero. The sum is cleared only after the average is
    // taken.
    _average = _count == 0.f ? getDerivedPosition() : _sum / _count;
    _sum = Vec3();
    _count = 0.f;
}

void PUFlockCenteringAffector::applyToParticle(PUParticle3D* particle, float deltaTime) {
    _sum += particle->position;
    _count += 1.f;
    // The pull grows with distance: an average at x = 10, a particle at 4 and a step of 0.5 add 3
    // to direction.x.
    particle->direction += (_average - particle->position) * deltaTime;
}

void PUFlockCenteringAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUFlockCenteringAffector*>(affector);
    if (target == nullptr) return;
    target->_sum = _sum;
    target->_average = _average;
    target->_count = _count;
}

PUCollisionAvoidanceAffector* PUCollisionAvoidanceAffector::create() {
    return autoreleased(new (std::nothrow) PUCollisionAvoidanceAffector());
}

void PUCollisionAvoidanceAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* target = dynamic_cast<PUCollisionAvoidanceAffector*>(affector)) target->_radius = _radius;
}

PUVelocityMatchingAffector* PUVelocityMatchingAffector::create() {
    return autoreleased(new (std::nothrow) PUVelocityMatchingAffector());
}

void PUVelocityMatchingAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    if (auto* target = dynamic_cast<PUVelocityMatchingAffector*>(affector)) target->_radius = _radius;
}

bool PUCollisionAvoidanceAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler,
                                                                   PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUCollisionAvoidanceAffector>(node);
    float radius = 0.f;
    // readReal comes last, so a value is read only for a known owner and name; on failure the
    // radius stays as it was.
    if (affector == nullptr || property->name != "avoidance_radius" || !readReal(compiler, property, &radius)) {
        return false;
    }
    affector->setRadius(radius);
    return true;
}

bool PUVelocityMatchingAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUVelocityMatchingAffector>(node);
    float radius = 0.f;
    if (affector == nullptr || !nameIs(property->name, "radius", "velocity_matching_radius") ||
        !readReal(compiler, property, &radius)) {
        return false;
    }
    affector->setRadius(radius);
    return true;
}

} // namespace tessera
