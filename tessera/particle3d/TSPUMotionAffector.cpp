// Per-particle work of the affectors that move or turn particles: vortex, velocity
// scale, path follower, particle follower and alignment.

#include <algorithm>
#include <new>

#include "tessera/core/math/TSMat4.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPUSettingsAffector.h"

namespace tessera {

namespace {
// Vectors of almost no length stay as they are, since normalizing them would divide by nearly
// zero. PUAlignAffector relies on this when a particle is compared with itself.
void motionNormalize(Vec3& v) {
    if (v.length() >= 2e-37f) v.normalize();
}

// Gives 0 when the affector has no system of this type, so time-driven attributes are then read at
// their starting point.
float motionSystemTime(const PUAffector* affector) {
    auto* system = dynamic_cast<PUParticleSystem3D*>(affector->getParticleSystem());
    return system != nullptr ? system->getTimeElapsedSinceStart() : 0.f;
}
} // namespace

// ---- vortex ----

PUVortexAffector::PUVortexAffector() {
    // The affector owns its speed attribute from the start; this default turns particles by one
    // radian per second.
    auto* speed = new PUDynamicAttributeFixed();
    speed->setValue(1.f);
    _rotationSpeed = speed;
}

PUVortexAffector::~PUVortexAffector() { delete _rotationSpeed; }

PUVortexAffector* PUVortexAffector::create() {
    PUVortexAffector* affector = autoreleased(new (std::nothrow) PUVortexAffector());
    if (affector != nullptr) affector->setAffectorType("Vortex");
    return affector;
}

// Takes ownership and deletes the former attribute. Passing the current one again must do nothing,
// or it would be deleted while still in use.
void PUVortexAffector::setRotationSpeed(PUDynamicAttribute* attribute) {
    if (attribute == _rotationSpeed) return;
    delete _rotationSpeed;
    _rotationSpeed = attribute;
}

void PUVortexAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUVortexAffector*>(affector);
    if (target == nullptr) return;
    target->_rotation = _rotation;
    target->_rotationVector = _rotationVector;
    // Cloned because both affectors delete their attribute; sharing one pointer would free it
    // twice.
    target->setRotationSpeed(_rotationSpeed != nullptr ? _rotationSpeed->clone() : nullptr);
}

// Works out one rotation per frame that applyToParticle then uses for each particle, so it has to
// run first. The axis is turned by the system's orientation, which makes it follow the system.
void PUVortexAffector::preUpdate(float deltaTime) {
    auto* system = dynamic_cast<PUParticleSystem3D*>(_particleSystem);
    const float speed = PUDynamicAttributeHelper::calculateDynamicValue(_rotationSpeed, motionSystemTime(this));
    Vec3 axis = _rotationVector;
    if (system != nullptr) {
        Mat4 turn;
        Mat4::createRotation(system->getDerivedOrientation(), &turn);
        turn.transformVector(&axis);
    }
    motionNormalize(axis);
    // A quaternion holds half the angle: speed 2 over 0.5 seconds is 1 radian, so half is 0.5, w
    // is cos 0.5 = 0.878 and the axis is scaled by sin 0.5 = 0.479.
    const float half = speed * deltaTime * 0.5f;
    const float s = std::sin(half);
    _rotation = Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    // The result is dropped: applyToParticle reads the _derivedPosition field directly, and this
    // call is there to bring it up to date.
    getDerivedPosition();
}

void PUVortexAffector::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (particle->freezed) return;
    Mat4 turn;
    Mat4::createRotation(_rotation, &turn);
    // The rotation is about the affector's position, so the particle is moved into that frame,
    // turned and moved back. The direction is a free vector and is turned without an offset.
    Vec3 offset = particle->position - _derivedPosition;
    turn.transformVector(&offset);
    particle->position = _derivedPosition + offset;
    turn.transformVector(&particle->direction);
    particle->orientation = _rotation * particle->orientation;
}

// ---- scale velocity ----

void PUScaleVelocityAffector::applyToParticle(PUParticle3D* particle, float deltaTime) {
    const float x = sinceStartSystem ? motionSystemTime(this) : particle->timeFraction;
    // The attribute is a change of speed per second, not a factor. With a value of 3, a frame of
    // 0.1 seconds and a direction of length 2, ds is 0.3 and the new length 2.3.
    const float ds = PUDynamicAttributeHelper::calculateDynamicValue(_dynScaleVelocity, x) * deltaTime;
    const float length = particle->direction.length();
    // A particle at rest has no direction to lengthen.
    if (length <= 0.f) return;
    const Vec3& d = particle->direction;
    const Vec3 candidate = d + d * (ds / length);
    // A strong negative change can reverse the direction: length 2 with ds = -3 gives a factor of
    // -0.5. The whole step is then dropped and the old direction kept. Landing exactly on zero is
    // no flip, and the particle then stays at rest because of the length check above.
    if (stopAtFlip) {
        auto flips = [](float before, float after) { return (before < 0.f && after > 0.f) || (before > 0.f && after < 0.f); };
        if (flips(d.x, candidate.x) || flips(d.y, candidate.y) || flips(d.z, candidate.z)) return;
    }
    particle->direction = candidate;
}

// ---- path follower ----

PUPathFollower* PUPathFollower::create() {
    PUPathFollower* affector = autoreleased(new (std::nothrow) PUPathFollower());
    if (affector != nullptr) affector->setAffectorType("PathFollower");
    return affector;
}

void PUPathFollower::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUPathFollower*>(affector);
    if (target == nullptr) return;
    // Cleared first so that the target ends up with exactly these points, not with its own
    // followed by them.
    target->_spline.clear();
    for (unsigned short i = 0; i < _spline.getNumPoints(); ++i) target->_spline.addPoint(_spline.getPoint(i));
}

// Adds the stretch of path covered in this frame instead of setting a place on it, so particles
// follow the shape of the path from wherever they were emitted and other movement is kept.
void PUPathFollower::applyToParticle(PUParticle3D* particle, float deltaTime) {
    if (_spline.getNumPoints() == 0) return;
    const float total = particle->totalTimeToLive;
    const float age = total - particle->timeToLive;
    const float t0 = age / total;
    // Capped so the last frame does not run past the end of the path. With a lifetime of 4, an age
    // of 3.8 and a frame of 0.5, 4.3 / 4 becomes 1.
    const float t1 = std::min((age + deltaTime) / total, 1.f);
    const Vec3 step = _spline.interpolate(t1) - _spline.interpolate(t0);
    particle->position += Vec3(_affectorScale.x * step.x, _affectorScale.y * step.y, _affectorScale.z * step.z);
}

bool PUPathFollowerTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUPathFollower>(node);
    Vec3 point;
    // The checks run in this order so that the vector is read only for the right property; each
    // accepted property adds one point.
    if (affector == nullptr || property->name != "path_follower_point" || !readVector3(compiler, property, &point)) {
        return false;
    }
    affector->addPoint(point);
    return true;
}

// ---- particle follower ----

void PUParticleFollower::firstParticleUpdate(PUParticle3D* /*particle*/, float /*deltaTime*/) { _first = true; }

// Forms a chain in processing order: each particle is compared with the one handled just before
// it. The first of a frame has no predecessor and only leaves its position behind.
void PUParticleFollower::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (!_first) {
        const Vec3 behind = particle->position - _previousPosition;
        const float distance = behind.length();
        const float a = (_affectorScale.x + _affectorScale.y + _affectorScale.z) * 0.3333f;
        const float scaledMin = _minDistance * a;
        // Only gaps between the two limits are closed. With scale 1, a minimum of 10 and a maximum
        // of 40, a gap of 20 shrinks to about 10; one of 50 is left alone, so the chain breaks
        // there.
        if (distance > scaledMin && distance < a * _maxDistance) {
            particle->position = _previousPosition + behind * (scaledMin / distance);
        }
    }
    // Stored after the move, so the next particle follows the corrected position.
    _previousPosition = particle->position;
    _first = false;
}

// ---- align ----

void PUAlignAffector::firstParticleUpdate(PUParticle3D* particle, float /*deltaTime*/) {
    // Makes the first particle its own predecessor, which also drops the pointer kept from the
    // frame before.
    _previousParticle = particle;
}

void PUAlignAffector::applyToParticle(PUParticle3D* particle, float /*deltaTime*/) {
    PUParticle3D* previous = _previousParticle != nullptr ? _previousParticle : particle;
    Vec3 d = previous->position - particle->position;
    // The length must be taken before d is normalized, or it would be 1 for nearly every pair. For
    // the first particle it is 0.
    if (_resize) particle->setOwnDimensions(particle->width, d.length(), particle->depth);
    motionNormalize(d);
    // The orientation carries the unit direction to the predecessor in x, y and z; w keeps its
    // earlier value.
    particle->orientation.x = d.x;
    particle->orientation.y = d.y;
    particle->orientation.z = d.z;
    _previousParticle = particle;
}

// ---- vortex translator ----

bool PUVortexAffectorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* affector = ownerOf<PUVortexAffector>(node);
    if (affector == nullptr) return false;
    if (nameIs(property->name, "rotation_axis", "vortex_aff_vector")) {
        Vec3 axis;
        if (!readVector3(compiler, property, &axis)) return false;
        affector->setRotationVector(axis);
        return true;
    }
    if (nameIs(property->name, "rotation_speed", "vortex_aff_speed")) {
        // The new attribute passes into the affector's ownership; on null the current speed stays
        // and the property is reported as not handled.
        PUDynamicAttribute* speed = readFixedAttribute(compiler, property);
        if (speed == nullptr) return false;
        affector->setRotationSpeed(speed);
        return true;
    }
    return false;
}

// Handles the speed written as a block with its own content, where translateTypeProperty handles
// it as a plain value.
bool PUVortexAffectorTranslator::translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* block = static_cast<PUObjectAbstractNode*>(node);
    auto* affector = ownerOf<PUVortexAffector>(node);
    if (affector == nullptr || !nameIs(block->cls, "rotation_speed", "vortex_aff_speed")) return false;
    affector->setRotationSpeed(translateAttributeBlock(compiler, block));
    return true;
}

} // namespace tessera
