/*
 * Keeps a scene node and a 3D physics object at matching poses, with a fixed offset between them.
 * On entering a scene, the component puts its object into that scene's physics world and itself
 * into the world's component list. Around a step, preSimulate carries the node pose into the body
 * and postSimulate carries the result back, each subject to its bit in the sync flag. Both
 * directions share the offset matrix and its cached inverse, and act on rigid bodies only. The
 * sprite class builds a model, a body and a component together, then forwards to the component.
 */
#include "tessera/physics3d/TSPhysics3DComponent.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "tessera/physics3d/TSPhysics3DObject.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {

// Normalises the three axis columns in place, so a column (0, 3, 0) becomes (0, 1, 0). Translation
// in m[12] to m[14] is untouched, and a negative scale survives as a flipped axis.
void physics3DComponentRemoveScale(Mat4& mat) {
    for (int column = 0; column < 3; ++column) {
        float* c = &mat.m[column * 4];
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        // A zero-length axis has no direction to keep; dividing by it would spread NaN through the
        // matrix.
        if (length == 0.0f) continue;
        const float inverse = 1.0f / length;
        c[0] *= inverse;
        c[1] *= inverse;
        c[2] *= inverse;
    }
}

} // namespace

// Flag 3 sets both sync bits, so a new component copies in both directions, with an identity
// offset.
Physics3DComponent::Physics3DComponent()
    : _transformInPhysics(Mat4::IDENTITY), _invTransformInPhysics(Mat4::IDENTITY), _physics3DObj(nullptr), _syncFlag(3) {}

Physics3DComponent::~Physics3DComponent() {
    if (_physics3DObj != nullptr) _physics3DObj->release();
}

const std::string& Physics3DComponent::getPhysics3DComponentName() {
    static const std::string name = "___Physics3DComponent___";
    return name;
}

// A null physics object is accepted: the component is still created, and its sync and world
// methods then do nothing.
Physics3DComponent* Physics3DComponent::create(Physics3DObject* physicsObj, const Vec3& translateInPhysics,
                                               const Quaternion& rotInPhsyics) {
    auto* component = new (std::nothrow) Physics3DComponent();
    if (component == nullptr) return nullptr;
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->setPhysics3DObject(physicsObj);
    component->setPhysicsOffset(translateInPhysics, rotInPhsyics);
    component->autorelease();
    return component;
}

bool Physics3DComponent::init() {
    setName(getPhysics3DComponentName());
    return Component::init();
}

void Physics3DComponent::setPhysics3DObject(Physics3DObject* physicsObj) {
    // Retaining before releasing keeps the object alive when the same pointer is set again and
    // this component holds the last reference.
    if (physicsObj != nullptr) physicsObj->retain();
    if (_physics3DObj != nullptr) _physics3DObj->release();
    _physics3DObj = physicsObj;
}

// The offset rotates first and then translates. Its inverse is recomputed here because
// syncNodeToPhysics uses the cached copy; changing one matrix alone would make the two directions
// disagree.
void Physics3DComponent::setPhysicsOffset(const Vec3& translateInPhysics, const Quaternion& rotInPhsyics) {
    Mat4::createRotation(rotInPhsyics, &_transformInPhysics);
    _transformInPhysics.m[12] = translateInPhysics.x;
    _transformInPhysics.m[13] = translateInPhysics.y;
    _transformInPhysics.m[14] = translateInPhysics.z;
    _invTransformInPhysics = _transformInPhysics.getInversed();
}

void Physics3DComponent::setEnabled(bool b) {
    const bool oldEnabled = _enabled;
    Component::setEnabled(b);
    // The flag is compared after the base call, so repeating the same value does not add or remove
    // the object twice. Without an object or a world, only the flag changes.
    if (_physics3DObj == nullptr || _physics3DObj->getPhysicsWorld() == nullptr || oldEnabled == _enabled) return;
    if (_enabled) {
        _physics3DObj->getPhysicsWorld()->addPhysics3DObject(_physics3DObj);
    } else {
        _physics3DObj->getPhysicsWorld()->removePhysics3DObject(_physics3DObj);
    }
}

void Physics3DComponent::onEnter() {
    Component::onEnter();
    // An object that already belongs to a world stays there and is not added to the scene's world.
    if (_physics3DObj == nullptr || _physics3DObj->getPhysicsWorld() != nullptr || _owner == nullptr) return;
    Scene* scene = _owner->getScene();
    if (scene != nullptr && scene->getPhysics3DWorld() != nullptr) addToPhysicsWorld(scene->getPhysics3DWorld());
}

void Physics3DComponent::onExit() {
    Component::onExit();
    // Disabling takes the object out of its world if the component was enabled. The world pointer
    // is read again afterwards, before this component's list entry is erased.
    setEnabled(false);
    if (_physics3DObj != nullptr && _physics3DObj->getPhysicsWorld() != nullptr) {
        auto& list = _physics3DObj->getPhysicsWorld()->getPhysicsComponents();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void Physics3DComponent::addToPhysicsWorld(Physics3DWorld* world) {
    if (_physics3DObj == nullptr || world == nullptr) return;
    _physics3DObj->setPhysicsWorld(world);
    world->addPhysics3DObject(_physics3DObj);
    auto& list = world->getPhysicsComponents();
    // A component already listed keeps its place, so repeated calls do not make it sync twice per
    // step.
    if (std::find(list.begin(), list.end(), this) != list.end()) return;
    // Children come before their ancestors, so a parent is synchronised after its children.
    for (Node* ancestor = _owner != nullptr ? _owner->getParent() : nullptr; ancestor != nullptr;
         ancestor = ancestor->getParent()) {
        // The search goes from the nearest ancestor outwards and inserts directly before the first
        // match. With a list of [B, A] and A on the parent node, the result is [B, this, A].
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->getOwner() == ancestor) {
                list.insert(it, this);
                return;
            }
        }
    }
    list.insert(list.begin(), this);
}

// The flag is tested here and not in syncNodeToPhysics, so a direct call to that method copies the
// pose whatever the flag says.
void Physics3DComponent::preSimulate() {
    if ((_syncFlag & NODE_TO_PHYSICS) != 0 && _physics3DObj != nullptr && _owner != nullptr) syncNodeToPhysics();
}

void Physics3DComponent::postSimulate() {
    if ((_syncFlag & PHYSICS_TO_NODE) != 0 && _physics3DObj != nullptr && _owner != nullptr) syncPhysicsToNode();
}

void Physics3DComponent::syncNodeToPhysics() {
    if (_physics3DObj == nullptr || _owner == nullptr ||
        _physics3DObj->getObjType() != Physics3DObject::PhysicsObjType::RIGID_BODY) {
        return;
    }
    Mat4 mat = _owner->getNodeToWorldTransform();
    physics3DComponentRemoveScale(mat);
    // Node pose = physics pose x offset, so the physics pose is the node pose times the inverse
    // offset. With an unrotated node at y = 5 and an offset of y = 1, the body goes to y = 4.
    mat = mat * _invTransformInPhysics;
    btRigidBody* body = static_cast<Physics3DRigidBody*>(_physics3DObj)->getRigidBody();
    btMotionState* motionState = body->getMotionState();
    motionState->setWorldTransform(convertMat4TobtTransform(mat));
    // Setting the same motion state again makes Bullet read the transform from it into the body;
    // changing the motion state alone would not move the body at once.
    body->setMotionState(motionState);
}

void Physics3DComponent::syncPhysicsToNode() {
    if (_physics3DObj == nullptr || _owner == nullptr ||
        _physics3DObj->getObjType() != Physics3DObject::PhysicsObjType::RIGID_BODY) {
        return;
    }
    Node* parent = _owner->getParent();
    // The inverse parent transform turns the body's world pose into the parent's space, which is
    // what the node's setters expect. A node without a parent uses the world pose directly.
    Mat4 mat = parent != nullptr ? parent->getNodeToWorldTransform().getInversed() : Mat4::IDENTITY;
    mat = mat * _physics3DObj->getWorldTransform();
    // A parent scaled by 2 leaves axes of length 0.5 here, which would halve the offset applied
    // next. The position keeps the parent's units: a body at x = 10 gives a local x of 5.
    physics3DComponentRemoveScale(mat);
    mat = mat * _transformInPhysics;
    Vec3 scale;
    Vec3 translation;
    Quaternion rotation;
    // The decomposed scale is dropped, so the node keeps its own.
    mat.decompose(&scale, &rotation, &translation);
    _owner->setPosition3D(translation);
    rotation.normalize();
    _owner->setRotationQuat(rotation);
}

// ---- PhysicsSprite3D

PhysicsSprite3D::PhysicsSprite3D() : _physicsComponent(nullptr) {}

PhysicsSprite3D::~PhysicsSprite3D() = default;

// A null descriptor gives a sprite whose component has no body, so getPhysicsObj returns null and
// the sync calls do nothing. A model that fails to load returns null.
PhysicsSprite3D* PhysicsSprite3D::create(const std::string& modelPath, RigidBodyDescriptor* rigidDes,
                                         const Vec3& translateInPhysics, const Quaternion& rotInPhsyics) {
    auto* sprite = new (std::nothrow) PhysicsSprite3D();
    if (sprite == nullptr) return nullptr;
    if (!sprite->initWithFile(modelPath)) {
        delete sprite;
        return nullptr;
    }
    Physics3DRigidBody* body = rigidDes != nullptr ? Physics3DRigidBody::create(rigidDes) : nullptr;
    sprite->_physicsComponent = Physics3DComponent::create(body, translateInPhysics, rotInPhsyics);
    if (sprite->_physicsComponent != nullptr) sprite->addComponent(sprite->_physicsComponent);
    const AABB& box = sprite->getAABB();
    // The content size is the model box's width and height, without depth: x from -1 to 2 gives a
    // width of 3.
    sprite->setContentSize(Size(box._max.x - box._min.x, box._max.y - box._min.y));
    sprite->autorelease();
    return sprite;
}

Physics3DObject* PhysicsSprite3D::getPhysicsObj() const {
    return _physicsComponent != nullptr ? _physicsComponent->getPhysics3DObject() : nullptr;
}

void PhysicsSprite3D::setSyncFlag(int syncFlag) {
    if (_physicsComponent != nullptr) _physicsComponent->setSyncFlag(syncFlag);
}

void PhysicsSprite3D::syncNodeToPhysics() {
    if (_physicsComponent != nullptr) _physicsComponent->syncNodeToPhysics();
}

void PhysicsSprite3D::syncPhysicsToNode() {
    if (_physicsComponent != nullptr) _physicsComponent->syncPhysicsToNode();
}

} // namespace tessera
