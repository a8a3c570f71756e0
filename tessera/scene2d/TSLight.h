#pragma once
// Lights for 3D meshes. A light takes its position and direction from its node
// transform and its colour from the node's displayed colour; while inside a scene it
// is listed in that scene's light array, which the meshes read when they draw.

#include "tessera/scene2d/TSNode.h"

namespace tessera {

enum class LightType {
    DIRECTIONAL = 0,
    POINT = 1,
    SPOT = 2,
    AMBIENT = 3,
};

// Bits of a light's flag; a mesh is lit only by lights whose flag shares a bit with
// its light mask.
enum class LightFlag : unsigned int {
    LIGHT0 = 1,
    LIGHT1 = 1 << 1,
    LIGHT2 = 1 << 2,
    LIGHT3 = 1 << 3,
    LIGHT4 = 1 << 4,
    LIGHT5 = 1 << 5,
    LIGHT6 = 1 << 6,
    LIGHT7 = 1 << 7,
    LIGHT8 = 1 << 8,
    LIGHT9 = 1 << 9,
    LIGHT10 = 1 << 10,
    LIGHT11 = 1 << 11,
    LIGHT12 = 1 << 12,
};

class BaseLight : public Node {
public:
    virtual LightType getLightType() const = 0;

    float getIntensity() const { return _intensity; }
    // Multiplies the light's colour; not clamped.
    void setIntensity(float intensity) { _intensity = intensity; }
    unsigned int getLightFlag() const { return _lightFlag; }
    void setLightFlag(unsigned int flag) { _lightFlag = flag; }
    // A disabled light stays listed in its scene; meshes skip it.
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // Joins and leaves the scene's light array.
    void onEnter() override;
    void onExit() override;

    // Turns the node so that its -Z axis points along `direction`; the length of
    // `direction` does not matter.
    void setRotationFromDirection(const Vec3& direction);

protected:
    BaseLight();
    ~BaseLight() override;

    float _intensity;
    unsigned int _lightFlag;
    bool _enabled;
};

// Shines along the node's -Z axis from infinitely far away.
class DirectionLight : public BaseLight {
public:
    static DirectionLight* create(const Vec3& direction, const Color3B& color);

    LightType getLightType() const override { return LightType::DIRECTIONAL; }

    void setDirection(const Vec3& dir);
    // The node's -Z axis in the parent's space; not normalised.
    Vec3 getDirection() const;
    // The node's -Z axis in world space; not normalised.
    Vec3 getDirectionInWorld() const;

protected:
    DirectionLight();
    ~DirectionLight() override;
};

class PointLight : public BaseLight {
public:
    static PointLight* create(const Vec3& position, const Color3B& color, float range);

    LightType getLightType() const override { return LightType::POINT; }

    float getRange() const { return _range; }
    // Consumers use 1 / range; zero is not rejected.
    void setRange(float range) { _range = range; }

protected:
    PointLight();
    ~PointLight() override;

    float _range;
};

// A cone along the node's -Z axis; angles in radians, neither ordered nor clamped.
class SpotLight : public BaseLight {
public:
    static SpotLight* create(const Vec3& direction, const Vec3& position, const Color3B& color, float innerAngle,
                             float outerAngle, float range);

    LightType getLightType() const override { return LightType::SPOT; }

    void setDirection(const Vec3& dir);
    Vec3 getDirection() const;
    Vec3 getDirectionInWorld() const;

    float getRange() const { return _range; }
    void setRange(float range) { _range = range; }
    void setInnerAngle(float angle);
    float getInnerAngle() const { return _innerAngle; }
    float getCosInnerAngle() const { return _cosInnerAngle; }
    void setOuterAngle(float angle);
    float getOuterAngle() const { return _outerAngle; }
    float getCosOuterAngle() const { return _cosOuterAngle; }

protected:
    SpotLight();
    ~SpotLight() override;

    float _range;
    float _innerAngle;
    float _cosInnerAngle;
    float _outerAngle;
    float _cosOuterAngle;
};

class AmbientLight : public BaseLight {
public:
    static AmbientLight* create(const Color3B& color);

    LightType getLightType() const override { return LightType::AMBIENT; }

protected:
    AmbientLight();
    ~AmbientLight() override;
};

} // namespace tessera
