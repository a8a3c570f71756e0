/*
 * Turns each particle's orientation by a small step per call, about one axis shared by the whole
 * affector or about a random axis the particle got when it was emitted. Emission has to come
 * first, because it stores that axis on the particle and, with own speeds switched on, the speed
 * that the later steps read back. Without own speeds, every step works the speed out again from
 * the attribute and the particle's time fraction. The translator fills the affector from script
 * properties and blocks.
 */
#include "tessera/particle3d/TSPUGeometryRotator.h"

#include <cstdlib>
#include <new>

#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUParticle3D.h"

namespace tessera {

namespace {
// With a RAND_MAX of 2147483647 the result runs from 0 to about 1, so 2 * draw - 1 covers about -1
// to 1.
float puRotatorDraw() { return static_cast<float>(std::rand()) * 4.656613e-10f; }
} // namespace

PUGeometryRotator* PUGeometryRotator::create() { return autoreleased(new (std::nothrow) PUGeometryRotator()); }

PUGeometryRotator::PUGeometryRotator() {
    // Must come from new: the destructor and setRotationSpeed both delete the held attribute.
    auto* fixed = new PUDynamicAttributeFixed();
    fixed->setValue(10.f);
    _dynRotationSpeed = fixed;
}

PUGeometryRotator::~PUGeometryRotator() { delete _dynRotationSpeed; }

void PUGeometryRotator::setRotationAxis(const Vec3& axis) {
    _rotationAxis = axis;
    _rotationAxisSet = true;
}

void PUGeometryRotator::setRotationSpeed(PUDynamicAttribute* attribute) {
    // Without this test, passing the attribute already held would delete it and then keep a
    // dangling pointer.
    if (attribute == _dynRotationSpeed) return;
    delete _dynRotationSpeed;
    _dynRotationSpeed = attribute;
}

void PUGeometryRotator::initEmittedParticle(PUParticle3D* particle) {
    // With a shared axis the orientation is left as it was; the random start applies only to
    // particles that get their own axis.
    if (!_rotationAxisSet) {
        const float x = 2.f * puRotatorDraw() - 1.f;
        const float y = 2.f * puRotatorDraw() - 1.f;
        const float z = 2.f * puRotatorDraw() - 1.f;
        const float w = 2.f * puRotatorDraw() - 1.f;
        particle->orientation = Quaternion(x, y, z, w);
        particle->orientation.normalize();
        // These draws are not shifted below 0, so a random axis has no negative component.
        const float ax = puRotatorDraw();
        const float ay = puRotatorDraw();
        const float az = puRotatorDraw();
        particle->rotationAxis = Vec3(ax, ay, az);
        particle->rotationAxis.normalize();
    }
    // Evaluated once, at emission; applyToParticle then reuses the stored value.
    if (_useOwnRotationSpeed) {
        particle->rotationSpeed =
            PUDynamicAttributeHelper::calculateDynamicValue(_dynRotationSpeed, particle->timeFraction);
    }
}

void PUGeometryRotator::applyToParticle(PUParticle3D* particle, float deltaTime) {
    const float speed = _useOwnRotationSpeed
                            ? particle->rotationSpeed
                            : PUDynamicAttributeHelper::calculateDynamicValue(_dynRotationSpeed,
                                                                              particle->timeFraction);
    // At the default speed of 10 and a deltaTime of 0.02 the step is an angle of 0.2. This member
    // and _q are scratch values, overwritten for each particle.
    _scaledRotationSpeed = speed * deltaTime;
    Quaternion::createFromAxisAngle(_rotationAxisSet ? _rotationAxis : particle->rotationAxis, _scaledRotationSpeed,
                                    &_q);
    particle->orientation = _q * particle->orientation;
}

void PUGeometryRotator::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = dynamic_cast<PUGeometryRotator*>(affector);
    if (target == nullptr) return;
    // Cloned because each rotator deletes its own attribute; a shared pointer would be deleted
    // twice.
    target->setRotationSpeed(_dynRotationSpeed != nullptr ? _dynRotationSpeed->clone() : nullptr);
    target->_useOwnRotationSpeed = _useOwnRotationSpeed;
    // Copied field by field: setRotationAxis would mark the axis as set even when the source has
    // none.
    target->_rotationAxis = _rotationAxis;
    target->_rotationAxisSet = _rotationAxisSet;
}

bool PUGeometryRotatorTranslator::translateTypeProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    auto* rotator = ownerOf<PUGeometryRotator>(node);
    if (rotator == nullptr) return false;
    if (nameIs(property->name, "use_own_rotation", "geom_rot_use_own_rotation")) {
        bool flag = false;
        if (!readBool(compiler, property, &flag)) return false;
        rotator->setUseOwnRotationSpeed(flag);
        return true;
    }
    if (nameIs(property->name, "rotation_speed", "geom_rot_rotation_speed")) {
        PUDynamicAttribute* attribute = readFixedAttribute(compiler, property);
        if (attribute == nullptr) return false;
        rotator->setRotationSpeed(attribute);
        return true;
    }
    if (nameIs(property->name, "rotation_axis", "geom_rot_axis")) {
        Vec3 axis;
        if (!readVector3(compiler, property, &axis)) return false;
        rotator->setRotationAxis(axis);
        return true;
    }
    return false;
}

bool PUGeometryRotatorTranslator::translateTypeObject(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* block = static_cast<PUObjectAbstractNode*>(node);
    auto* rotator = ownerOf<PUGeometryRotator>(node);
    if (rotator == nullptr || !nameIs(block->cls, "rotation_speed", "geom_rot_rotation_speed")) return false;
    rotator->setRotationSpeed(translateAttributeBlock(compiler, block));
    return true;
}

} // namespace tessera
