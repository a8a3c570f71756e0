/*
 * Bounces particles off a plane or pushes them along its normal, and creates, copies and reads
 * from scripts the settings of the plane, box, sphere and inter-particle colliders. For the plane,
 * preUpdate first turns the time step into _velocityScale; applyToParticle then uses it to find
 * particles behind the plane or about to cross it, changes direction or position, then spin, and
 * sets PEF_COLLIDED. The plane is held as a normal and an offset taken from the derived position,
 * so it is redefined when either may have changed. Copying runs from the base class to the derived
 * one.
 */
#include "tessera/particle3d/TSPUCollider.h"

#include <cstdlib>
#include <new>

#include "tessera/particle3d/TSPUParticleSystem3D.h"

namespace tessera {

// Has to run before applyToParticle in an update: the plane collider multiplies a direction by
// _velocityScale to get one step of movement. With a system scale of 2 and a deltaTime of 0.05 the
// factor is 0.1; without a system the scale counts as 1. The cast is unchecked, so the owning
// system must be a PUParticleSystem3D.
void PUBaseCollider::preUpdate(float deltaTime) {
    auto* system = static_cast<PUParticleSystem3D*>(_particleSystem);
    _velocityScale = (system != nullptr ? system->getParticleSystemScaleVelocity() : 1.f) * deltaTime;
}

// A target that is no collider still gets the PUAffector part and nothing more. _velocityScale is
// left out, being a per-update value that preUpdate computes and not a setting.
void PUBaseCollider::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUBaseCollider*>(affector);
    if (target == nullptr) return;
    target->_bouncyness = _bouncyness;
    target->_friction = _friction;
    target->_intersectionType = _intersectionType;
    target->_collisionType = _collisionType;
}

// The position is the centre and the sizes are full extents, hence the halving: a width of 4 at x
// = 10 spans 8 to 12.
void PUBaseCollider::populateAlignedBox(AABB& box, const Vec3& position, float width, float height, float depth) {
    const Vec3 half(0.5f * width, 0.5f * height, 0.5f * depth);
    box.set(position - half, position + half);
}

// Friction 0 keeps the size of the spin, 0.25 leaves three quarters of it and 1 stops it. One
// random draw serves both spins, so they keep or change their sign together.
void PUBaseCollider::calculateRotationSpeedAfterCollision(PUParticle3D* particle) const {
    if (particle->particleType != PUParticle3D::PT_VISUAL) return;
    float factor = _friction - 1.f;
    if (static_cast<float>(std::rand()) * 4.656613e-10f > 0.5f) factor = -factor;
    particle->rotationSpeed *= factor;
    particle->zRotationSpeed *= factor;
}

// ---- plane ----

PUPlaneCollider* PUPlaneCollider::create() { return autoreleased(new (std::nothrow) PUPlaneCollider()); }

// The offset depends on both the normal and the position, so storing the normal alone would leave
// _plane facing the old way.
void PUPlaneCollider::setNormal(const Vec3& normal) {
    _normal = normal;
    _plane.redefine(_normal, getDerivedPosition());
}

// The offset is a snapshot of the derived position, so it is taken again here; the normal stays as
// it was set.
void PUPlaneCollider::onSystemRescaled(const Vec3& /*scale*/) { _plane.redefine(_normal, getDerivedPosition()); }

// Bounce mirrors the direction about the plane and multiplies the old speed by _bouncyness. With
// normal (0, 1, 0), direction (3, -4, 0) and bouncyness 0.5, the speed is 5, the unit direction
// (0.6, -0.8, 0) becomes (0.6, 0.8, 0), and the result is (1.5, 2, 0). The formula is a true
// mirror only for a normal of length 1. Flow keeps the direction and shifts the particle along the
// normal by speed times deltaTime; CT_NONE changes neither.
void PUPlaneCollider::calculateDirectionAfterCollision(PUParticle3D* particle, float deltaTime) {
    const float speed = particle->direction.length();
    if (_collisionType == CT_BOUNCE) {
        Vec3 direction = particle->direction;
        direction.normalize();
        direction -= _normal * (2.f * direction.dot(_normal));
        particle->direction = direction * (speed * _bouncyness);
    } else if (_collisionType == CT_FLOW) {
        particle->position += _normal * (speed * deltaTime);
    }
}

void PUPlaneCollider::applyToParticle(PUParticle3D* particle, float deltaTime) {
    // Looking one step ahead turns a particle before it passes the plane. At height 0.5 above a
    // plane through the origin with normal (0, 1, 0), a direction of (0, -10, 0) and a
    // _velocityScale of 0.1 predict height -0.5, so it collides now and bounces from 0.5.
    _predictedPosition = particle->position + particle->direction * _velocityScale;
    if (_intersectionType == IT_BOX) {
        AABB box;
        populateAlignedBox(box, particle->position, particle->width, particle->height, particle->depth);
        return;
    }
    bool collides = false;
    // A distance of 0 counts as behind. Only the sign is used, so the test does not depend on how
    // long the normal is.
    if (_plane.getDistance(particle->position) <= 0.f) {
        // Takes back one step along the incoming direction, which must happen before the response
        // below changes that direction.
        particle->position -= particle->direction * _velocityScale;
        collides = true;
    } else if (_plane.getDistance(_predictedPosition) <= 0.f) {
        collides = true;
    }
    if (!collides) return;
    // With CT_NONE the direction and position stay, but the spin still changes and the flag that
    // PUOnCollisionObserver tests is still set.
    calculateDirectionAfterCollision(particle, deltaTime);
    calculateRotationSpeedAfterCollision(particle);
    particle->eventFlags |= PUParticle3D::PEF_COLLIDED;
}

void PUPlaneCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUPlaneCollider*>(affector);
    if (target == nullptr) return;
    target->_normal = _normal;
    // The offset comes from the target's own derived position; copying _plane would tie the target
    // to this collider's place.
    target->_plane.redefine(_normal, target->getDerivedPosition());
}

// ---- inter-particle, box, sphere: settings only ----

PUParticle3DInterParticleCollider* PUParticle3DInterParticleCollider::create() {
    return autoreleased(new (std::nothrow) PUParticle3DInterParticleCollider());
}

void PUParticle3DInterParticleCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUParticle3DInterParticleCollider*>(affector);
    if (target == nullptr) return;
    target->_adjustment = _adjustment;
    target->_interactionType = _interactionType;
}

PUBoxCollider* PUBoxCollider::create() {
    PUBoxCollider* collider = autoreleased(new (std::nothrow) PUBoxCollider());
    // The nothrow allocation yields null on failure instead of throwing, so the type name is set
    // only on an existing object.
    if (collider != nullptr) collider->setAffectorType("BoxCollider");
    return collider;
}

// Only settings travel: _box and the minimum and maximum fields stay the target's own.
void PUBoxCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUBoxCollider*>(affector);
    if (target == nullptr) return;
    target->_width = _width;
    target->_height = _height;
    target->_depth = _depth;
    target->_innerCollision = _innerCollision;
}

PUSphereCollider* PUSphereCollider::create() {
    PUSphereCollider* collider = autoreleased(new (std::nothrow) PUSphereCollider());
    if (collider != nullptr) collider->setAffectorType("SphereCollider");
    return collider;
}

void PUSphereCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUSphereCollider*>(affector);
    if (target == nullptr) return;
    target->_radius = _radius;
    target->_centre = _centre;
    target->_innerCollision = _innerCollision;
}

// ---- translators ----

bool PUBaseColliderTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // The cast is unchecked, so the node must be a property. False means not handled: no collider
    // as owner, an unknown name, an unreadable value or an unknown word. No setter has run in
    // those cases, so the collider keeps its former settings.
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* collider = ownerOf<PUBaseCollider>(node);
    if (collider == nullptr) return false;
    const std::string& name = property->name;
    float value = 0.f;
    std::string word;
    if (nameIs(name, "friction", "collision_friction")) {
        if (!readReal(compiler, property, &value)) return false;
        collider->setFriction(value);
        return true;
    }
    if (nameIs(name, "bouncyness", "collision_bouncyness")) {
        if (!readReal(compiler, property, &value)) return false;
        collider->setBouncyness(value);
        return true;
    }
    if (nameIs(name, "intersection", "collision_intersection")) {
        if (!readWord(compiler, property, &word)) return false;
        if (word == "point") {
            collider->setIntersectionType(PUBaseCollider::IT_POINT);
        } else if (word == "box") {
            collider->setIntersectionType(PUBaseCollider::IT_BOX);
        } else {
            return false;
        }
        return true;
    }
    // CT_NONE has no word here, so a script can choose only between bounce and flow.
    if (name == "collision_type") {
        if (!readWord(compiler, property, &word)) return false;
        if (word == "bounce") {
            collider->setCollisionType(PUBaseCollider::CT_BOUNCE);
        } else if (word == "flow") {
            collider->setCollisionType(PUBaseCollider::CT_FLOW);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

bool PUPlaneColliderTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* collider = ownerOf<PUPlaneCollider>(node);
    if (collider == nullptr) return false;
    if (nameIs(property->name, "normal", "plane_collider_normal")) {
        Vec3 normal;
        if (!readVector3(compiler, property, &normal)) return false;
        // Going through setNormal computes the plane's offset together with the normal.
        collider->setNormal(normal);
        return true;
    }
    // Shared names such as friction end here; the base translator looks up the owner again from
    // the same node, so a temporary one is enough.
    PUBaseColliderTranslator base;
    return base.translateTypeProperty(compiler, node);
}

// A branch that reads its value reaches the final return true, a failed read returns false before
// the setter, and a name that is not the box's own gets the base translator's answer.
bool PUBoxColliderTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* collider = ownerOf<PUBoxCollider>(node);
    if (collider == nullptr) return false;
    float value = 0.f;
    bool flag = false;
    if (nameIs(property->name, "box_width", "box_collider_width")) {
        if (!readReal(compiler, property, &value)) return false;
        collider->setWidth(value);
    } else if (nameIs(property->name, "box_height", "box_collider_height")) {
        if (!readReal(compiler, property, &value)) return false;
        collider->setHeight(value);
    } else if (nameIs(property->name, "box_depth", "box_collider_depth")) {
        if (!readReal(compiler, property, &value)) return false;
        collider->setDepth(value);
    } else if (property->name == "inner_collision") {
        if (!readBool(compiler, property, &flag)) return false;
        collider->setInnerCollision(flag);
    } else {
        PUBaseColliderTranslator base;
        return base.translateTypeProperty(compiler, node);
    }
    return true;
}

// Names other than the radius and inner_collision go to the base translator, so friction and
// collision_type can be set on a sphere as well.
bool PUSphereColliderTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* collider = ownerOf<PUSphereCollider>(node);
    if (collider == nullptr) return false;
    float value = 0.f;
    bool flag = false;
    if (nameIs(property->name, "radius", "sphere_collider_radius")) {
        if (!readReal(compiler, property, &value)) return false;
        collider->setRadius(value);
    } else if (property->name == "inner_collision") {
        if (!readBool(compiler, property, &flag)) return false;
        collider->setInnerCollision(flag);
    } else {
        PUBaseColliderTranslator base;
        return base.translateTypeProperty(compiler, node);
    }
    return true;
}

// Each response word selects one InteractionType; an unknown word returns false and leaves the
// current one in place.
bool PUInterParticleColliderTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* collider = ownerOf<PUParticle3DInterParticleCollider>(node);
    if (collider == nullptr) return false;
    if (nameIs(property->name, "adjustment", "ip_adjustment")) {
        float value = 0.f;
        if (!readReal(compiler, property, &value)) return false;
        collider->setAdjustment(value);
        return true;
    }
    if (nameIs(property->name, "collision_response", "ip_collision_response")) {
        std::string word;
        if (!readWord(compiler, property, &word)) return false;
        if (word == "average_velocity") {
            collider->setInteractionType(PUParticle3DInterParticleCollider::IT_AVERAGE_VELOCITY);
        } else if (word == "angle_based_velocity") {
            collider->setInteractionType(PUParticle3DInterParticleCollider::IT_ANGLE_BASED_VELOCITY);
        } else {
            return false;
        }
        return true;
    }
    return false;
}

} // namespace tessera
