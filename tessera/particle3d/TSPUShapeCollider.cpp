// Per-particle work of the box and sphere colliders.

#include <cmath>

#include "tessera/particle3d/TSPUCollider.h"
#include "tessera/particle3d/TSPUParticle3D.h"

namespace tessera {

namespace {
// Normalises unless the vector is too short to have a direction.
Vec3 shapeColliderUnit(Vec3 v) {
    // A vector shorter than this limit comes back unchanged, so a zero vector stays zero and later
    // dot products with it give 0.
    if (v.length() >= 2e-37f) v.normalize();
    return v;
}
} // namespace

// ---- box ----

void PUBoxCollider::preUpdate(float deltaTime) {
    // The box is rebuilt on each update because the collider's position or scale may have changed.
    // The same extents are kept in two forms: _box answers the containment and overlap tests,
    // while the six edges let directionAfterCollision find the nearest face. With centre.x 10,
    // scale 2 and width 4, the x edges are 6 and 14.
    PUBaseCollider::preUpdate(deltaTime);
    const Vec3 centre = getDerivedPosition();
    const Vec3& s = _affectorScale;
    populateAlignedBox(_box, centre, s.x * _width, s.y * _height, s.z * _depth);
    _xmin = centre.x - s.x * _width * 0.5f;
    _xmax = centre.x + s.x * _width * 0.5f;
    _ymin = centre.y - s.y * _height * 0.5f;
    _ymax = centre.y + s.y * _height * 0.5f;
    _zmin = centre.z - s.z * _depth * 0.5f;
    _zmax = centre.z + s.z * _depth * 0.5f;
}

// With _innerCollision false the particle is kept out, so being inside counts as a hit; with it
// true, a point that has left the box does. The current position is tested before the predicted
// one.
void PUBoxCollider::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    const Vec3 step = particle->direction * _velocityScale;
    const Vec3 predicted = particle->position + step;
    bool collided = false;
    if (_intersectionType == IT_POINT) {
        if (_innerCollision != _box.containPoint(particle->position)) {
            // The particle is already on the wrong side, so its last step is undone. When only the
            // predicted position is wrong, it stays where it is and just its direction changes.
            particle->position -= step;
            collided = true;
        } else if (_innerCollision != _box.containPoint(predicted)) {
            collided = true;
        }
    } else if (_intersectionType == IT_BOX) {
        AABB own;
        populateAlignedBox(own, particle->position, particle->width, particle->height, particle->depth);
        if (_innerCollision != own.intersects(_box)) {
            particle->position -= step;
            collided = true;
        } else {
            populateAlignedBox(own, predicted, particle->width, particle->height, particle->depth);
            collided = _innerCollision != own.intersects(_box);
        }
    }
    if (!collided) return;
    // The response and the event flag apply to both kinds of hit. Under CT_NONE the direction is
    // kept, yet PEF_COLLIDED is still raised.
    directionAfterCollision(particle);
    calculateRotationSpeedAfterCollision(particle);
    particle->eventFlags |= PUParticle3D::PEF_COLLIDED;
}

void PUBoxCollider::directionAfterCollision(PUParticle3D* particle) const {
    if (_collisionType == CT_NONE) return;
    const Vec3& p = particle->position;
    // Distances are signed, so a face the particle has passed gives a negative value and wins. In
    // a box from -5 to 5 on each axis, a particle at (4.8, 0, 0) has 0.2 to the right face, so x
    // is the axis changed. On a tie the first face in this order is taken.
    const float distances[6] = {p.x - _xmin, _xmax - p.x, p.y - _ymin, _ymax - p.y, p.z - _zmin, _zmax - p.z};
    int nearest = -1;
    for (int face = 0; face < 6 && nearest < 0; ++face) {
        bool smallest = true;
        for (float other : distances) smallest = smallest && distances[face] <= other;
        if (smallest) nearest = face;
    }
    Vec3& d = particle->direction;
    float* across = nearest < 0 ? nullptr : (nearest < 2 ? &d.x : (nearest < 4 ? &d.y : &d.z));
    if (_collisionType == CT_BOUNCE) {
        if (across != nullptr) *across = -*across;
        d *= _bouncyness;
    } else if (_collisionType == CT_FLOW) {
        if (across != nullptr) *across = 0.f;
        d *= -_friction;
    }
}

// ---- sphere ----

float PUSphereCollider::scaledRadius() const {
    // A sphere has one radius, so the three scale factors are averaged: scale (1, 2, 3) roughly
    // doubles it.
    return _radius * ((_affectorScale.x + _affectorScale.y + _affectorScale.z) * 0.3333f);
}

void PUSphereCollider::preUpdate(float deltaTime) {
    PUBaseCollider::preUpdate(deltaTime);
    _centre = getDerivedPosition();
}

void PUSphereCollider::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    const Vec3 step = particle->direction * _velocityScale;
    const Vec3 predicted = particle->position + step;
    const Vec3 centre = _derivedPosition;
    const float radius = scaledRadius();
    Vec3 distance = particle->position - centre;
    float length = distance.length();
    bool collided = false;
    if (_intersectionType == IT_POINT) {
        // A particle exactly on the surface counts as inside, so it hits when _innerCollision is
        // false.
        if (_innerCollision == (length > radius)) {
            particle->position -= step;
            collided = true;
        } else {
            // Both values are overwritten with those of the predicted point, so the response works
            // from where the hit would occur.
            distance = predicted - centre;
            length = distance.length();
            collided = _innerCollision == (length > radius);
        }
    }
    // A particle box against the sphere is not tested: box intersection reports nothing.
    if (!collided) return;
    directionAfterCollision(particle, distance, length);
    calculateRotationSpeedAfterCollision(particle);
    particle->eventFlags |= PUParticle3D::PEF_COLLIDED;
}

// Bounce mirrors the unit direction about the radial normal, then restores the speed times
// _bouncyness: (0, -4, 0) on top of the sphere with 0.5 becomes (0, 2, 0). Flow leaves the
// direction alone and moves the particle radially onto the surface; at the very centre there is no
// radial direction, so it stays put.
void PUSphereCollider::directionAfterCollision(PUParticle3D* particle, Vec3 distance, float length) const {
    if (_collisionType == CT_BOUNCE) {
        const float speed = particle->direction.length();
        const Vec3 d = shapeColliderUnit(particle->direction);
        const Vec3 n = shapeColliderUnit(distance);
        const Vec3 reflected = d - n * (2.f * d.dot(n));
        particle->direction = reflected * speed * _bouncyness;
    } else if (_collisionType == CT_FLOW) {
        if (length > 0.f) particle->position = _derivedPosition + distance * (scaledRadius() / length);
    }
}

} // namespace tessera
