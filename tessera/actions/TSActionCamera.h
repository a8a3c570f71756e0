#pragma once
// Camera actions: a look-at camera (eye, center, up) applied to the target as its
// additional transform, pivoting on the target's anchor point, and an orbit that moves
// the eye round the center on a sphere over time.

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

// Changes the node only through its setters; the last transform stays on the node after
// the action ends.
class ActionCamera : public ActionInterval {
public:
    // Each setter stores the vector and, when the action has a target, applies the
    // look-at transform to it at once.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    const Vec3& getEye() const { return _eye; }
    void setCenter(const Vec3& center);
    const Vec3& getCenter() const { return _center; }
    void setUp(const Vec3& up);
    const Vec3& getUp() const { return _up; }

    // The interval start alone: no transform is applied here.
    void startWithTarget(Node* target) override;
    // A default camera of duration 0: nothing of this one is copied.
    ActionCamera* clone() const override;
    // A ReverseTime over a clone.
    ActionInterval* reverse() const override;

protected:
    // Duration 0, eye (0, 0, FLT_EPSILON), center (0, 0, 0), up (0, 1, 0).
    ActionCamera();

    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

// Angles in degrees: angle Z is the zenith from +z, angle X the azimuth about z from +x
// towards +y. The eye lies radius × FLT_EPSILON from the center, so radius 1 is the
// default camera's distance. A NaN radius or angle is taken from the camera's current
// eye at the first start.
class OrbitCamera : public ActionCamera {
public:
    static OrbitCamera* create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);
    bool initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    // The current eye relative to the center: radius in FLT_EPSILON units, zenith and
    // azimuth in radians.
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth);

    // Same duration and current radius and angles (after a start, the NaNs replaced);
    // eye, center and up start from the defaults.
    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    OrbitCamera();

    float _radius;
    float _deltaRadius;
    float _angleZ;
    float _deltaAngleZ;
    float _angleX;
    float _deltaAngleX;
    float _radZ;
    float _radDeltaZ;
    float _radX;
    float _radDeltaX;
};

} // namespace tessera
