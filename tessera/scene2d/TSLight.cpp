/*
 * Light nodes that list themselves with their scene while they are on stage. onEnter() adds a
 * light to the scene's list and onExit() takes it out. Directional and spot lights store no
 * direction: setting one turns the node, and reading it takes the -Z axis back from the node's
 * transform, so rotating the node or its parents also turns the light.
 */
#include "tessera/scene2d/TSLight.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// The node's -Z axis: the negated third column of a column-major matrix.
Vec3 minusZAxis(const Mat4& m) { return Vec3(-m.m[8], -m.m[9], -m.m[10]); }

} // namespace

// --- BaseLight -----------------------------------------------------------------------

BaseLight::BaseLight() : _intensity(1.0f), _lightFlag(static_cast<unsigned int>(LightFlag::LIGHT0)), _enabled(true) {}

BaseLight::~BaseLight() {}

void BaseLight::onEnter() {
    Scene* scene = getScene();
    if (scene != nullptr) {
        auto& lights = scene->_lights;
        // The search keeps a light from being listed twice, which matters because onExit() erases
        // a single entry.
        if (std::find(lights.begin(), lights.end(), this) == lights.end()) lights.push_back(this);
    }
    Node::onEnter();
}

void BaseLight::onExit() {
    Scene* scene = getScene();
    if (scene != nullptr) {
        auto& lights = scene->_lights;
        auto it = std::find(lights.begin(), lights.end(), this);
        // A light that is not in the list is passed over, as erasing end() would be undefined.
        if (it != lights.end()) lights.erase(it);
    }
    Node::onExit();
}

// Turns the node so that its -Z axis points along `direction`, replacing any earlier rotation. The
// length does not matter, since atan2 uses only ratios.
void BaseLight::setRotationFromDirection(const Vec3& direction) {
    const float x = direction.x;
    const float y = direction.y;
    const float z = direction.z;
    // Yaw is 0 along -Z; (1,0,0) gives -90 degrees.
    const float yaw = std::atan2(-x, -z);
    // The square root is the horizontal length, so (0,-1,-1) gives a pitch of 45 degrees, passed
    // on below as -45 about x. Roll is 0 because a direction does not define one.
    const float pitch = std::atan2(-y, std::sqrt(x * x + z * z));
    setRotation3D(Vec3(-pitch * kDegreesPerRadian, yaw * kDegreesPerRadian, 0.0f));
}

// --- DirectionLight ------------------------------------------------------------------

DirectionLight::DirectionLight() {}

DirectionLight::~DirectionLight() {}

DirectionLight* DirectionLight::create(const Vec3& direction, const Color3B& color) {
    DirectionLight* light = new (std::nothrow) DirectionLight();
    if (light == nullptr) return nullptr;
    light->setDirection(direction);
    light->setColor(color);
    return autoreleased(light);
}

void DirectionLight::setDirection(const Vec3& dir) { setRotationFromDirection(dir); }

// Relative to the parent, and not normalised here: a scaled node gives a vector of another length.
Vec3 DirectionLight::getDirection() const { return minusZAxis(getNodeToParentTransform()); }

// Includes the rotation of all parents, unlike getDirection().
Vec3 DirectionLight::getDirectionInWorld() const { return minusZAxis(getNodeToWorldTransform()); }

// --- PointLight ----------------------------------------------------------------------

PointLight::PointLight() : _range(0.0f) {}

PointLight::~PointLight() {}

PointLight* PointLight::create(const Vec3& position, const Color3B& color, float range) {
    PointLight* light = new (std::nothrow) PointLight();
    if (light == nullptr) return nullptr;
    light->setPosition3D(position);
    light->setColor(color);
    light->_range = range;
    return autoreleased(light);
}

// --- SpotLight -----------------------------------------------------------------------

SpotLight::SpotLight()
    : _range(0.0f), _innerAngle(0.0f), _cosInnerAngle(1.0f), _outerAngle(0.0f), _cosOuterAngle(1.0f) {}

SpotLight::~SpotLight() {}

SpotLight* SpotLight::create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range) {
    SpotLight* light = new (std::nothrow) SpotLight();
    if (light == nullptr) return nullptr;
    light->setDirection(direction);
    light->setPosition3D(position);
    light->setColor(color);
    // The setters are used here because they also fill the cosines; writing the angles directly
    // would leave those at 1.
    light->setInnerAngle(innerAngle);
    light->setOuterAngle(outerAngle);
    light->_range = range;
    return autoreleased(light);
}

void SpotLight::setDirection(const Vec3& dir) { setRotationFromDirection(dir); }

Vec3 SpotLight::getDirection() const { return minusZAxis(getNodeToParentTransform()); }

Vec3 SpotLight::getDirectionInWorld() const { return minusZAxis(getNodeToWorldTransform()); }

// The angle is in radians, as std::cos expects, and its cosine is stored beside it: 1.047 gives
// about 0.5. Between 0 and π a wider angle has a smaller cosine, so comparisons on cosines run the
// other way round.
void SpotLight::setInnerAngle(float angle) {
    _innerAngle = angle;
    _cosInnerAngle = std::cos(angle);
}

void SpotLight::setOuterAngle(float angle) {
    _outerAngle = angle;
    _cosOuterAngle = std::cos(angle);
}

// --- AmbientLight --------------------------------------------------------------------

AmbientLight::AmbientLight() {}

AmbientLight::~AmbientLight() {}

AmbientLight* AmbientLight::create(const Color3B& color) {
    AmbientLight* light = new (std::nothrow) AmbientLight();
    if (light == nullptr) return nullptr;
    light->setColor(color);
    return autoreleased(light);
}

} // namespace tessera
