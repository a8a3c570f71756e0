/*
 * Shows a node as if through a camera by giving it a look-at matrix as its additional transform.
 * The eye, center and up vectors are the shared state: the setters and the orbit change them, and
 * updateTransform rebuilds the matrix from all three. An orbit keeps its angles in degrees,
 * settles them and converts them to radians at the start, then derives a new eye on each update,
 * so it must be started before it is updated.
 */
#include "tessera/actions/TSActionCamera.h"

#include <cfloat>
#include <cmath>

#include "tessera/core/math/TSMat4.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

namespace {
// Degrees to radians and back, in single precision.
constexpr float kOrbitCameraRadiansPerDegree = 0.017453292f;
constexpr float kOrbitCameraDegreesPerRadian = 57.29578f;
} // namespace

// ActionCamera

ActionCamera::ActionCamera() : _center(0, 0, 0), _eye(0, 0, FLT_EPSILON), _up(0, 1, 0) {}

void ActionCamera::startWithTarget(Node* target) { ActionInterval::startWithTarget(target); }

ActionCamera* ActionCamera::clone() const { return autoreleased(new ActionCamera()); }

ActionInterval* ActionCamera::reverse() const { return ReverseTime::create(const_cast<ActionCamera*>(this)); }

void ActionCamera::setEye(const Vec3& eye) {
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) { setEye(Vec3(x, y, z)); }

void ActionCamera::setCenter(const Vec3& center) {
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up) {
    _up = up;
    updateTransform();
}

void ActionCamera::updateTransform() {
    // Without a target there is nothing to turn yet: the vector alone is kept.
    if (_target == nullptr) return;
    Mat4 lookAt;
    Mat4::createLookAt(_eye.x, _eye.y, _eye.z, _center.x, _center.y, _center.z, _up.x, _up.y, _up.z, &lookAt);

    // The turn pivots on the anchor point.
    const Vec2& anchor = _target->getAnchorPointInPoints();
    const bool pivoted = !(anchor.x == 0 && anchor.y == 0);
    Mat4 mv = Mat4::IDENTITY;
    // The look-at sits between a shift by the anchor and the opposite shift, which makes the
    // anchor the pivot and not the node's origin. At anchor (0, 0) both shifts would be
    // identities, so they are skipped.
    if (pivoted) {
        Mat4 t;
        Mat4::createTranslation(anchor.x, anchor.y, 0, &t);
        mv = mv * t;
    }
    mv = mv * lookAt;
    if (pivoted) {
        Mat4 t;
        Mat4::createTranslation(-anchor.x, -anchor.y, 0, &t);
        mv = mv * t;
    }
    _target->setAdditionalTransform(&mv);
}

// OrbitCamera

OrbitCamera::OrbitCamera()
    : _radius(0),
      _deltaRadius(0),
      _angleZ(0),
      _deltaAngleZ(0),
      _angleX(0),
      _deltaAngleX(0),
      _radZ(0),
      _radDeltaZ(0),
      _radX(0),
      _radDeltaX(0) {}

OrbitCamera* OrbitCamera::create(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
    auto* ret = new OrbitCamera();
    if (!ret->initWithDuration(t, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool OrbitCamera::initWithDuration(float t, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX) {
    if (!ActionInterval::initWithDuration(t)) return false;
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // Only the deltas are converted here; the starting angles may still be NaN and wait for
    // startWithTarget.
    _radDeltaZ = _deltaAngleZ * kOrbitCameraRadiansPerDegree;
    _radDeltaX = _deltaAngleX * kOrbitCameraRadiansPerDegree;
    return true;
}

OrbitCamera* OrbitCamera::clone() const {
    return OrbitCamera::create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionCamera::startWithTarget(target);

    float r, zenith, azimuth;
    // Measured from the eye as it stands, before any update of this run moves it.
    sphericalRadius(&r, &zenith, &azimuth);
    // Stored, so a NaN is replaced once, at the first start.
    if (std::isnan(_radius)) _radius = r;
    if (std::isnan(_angleZ)) _angleZ = zenith * kOrbitCameraDegreesPerRadian;
    if (std::isnan(_angleX)) _angleX = azimuth * kOrbitCameraDegreesPerRadian;

    // Done after the NaN replacement, since update reads only the radian values.
    _radZ = _angleZ * kOrbitCameraRadiansPerDegree;
    _radX = _angleX * kOrbitCameraRadiansPerDegree;
}

void OrbitCamera::update(float dt) {
    // Radius 2 with a delta of 1 is 2.5 units at the halfway point.
    const float r = (_radius + _deltaRadius * dt) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * dt;
    const float xa = _radX + _radDeltaX * dt;

    // Zenith 0 puts the eye straight along +z from the center; zenith 90 degrees with azimuth 0
    // puts it along +x.
    _eye = Vec3(_center.x + r * std::sin(za) * std::cos(xa), _center.y + r * std::sin(za) * std::sin(xa),
                _center.z + r * std::cos(za));
    updateTransform();
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) {
    const Vec3 d = _eye - _center;
    float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float s = std::sqrt(d.x * d.x + d.y * d.y);
    // Both lengths are divisors below, so zero is replaced. The default eye gives radius 1, zenith
    // 0 and azimuth 0. Because asin covers only -90 to 90 degrees, a negative x is mirrored:
    // direction (-1, 0) gives an azimuth of pi.
    if (s == 0.0f) s = FLT_EPSILON;
    if (r == 0.0f) r = FLT_EPSILON;

    *zenith = std::acos(d.z / r);
    *azimuth = d.x < 0 ? float(M_PI) - std::asin(d.y / s) : std::asin(d.y / s);
    // r / FLT_EPSILON.
    *newRadius = r * 8388608.0f;
}

} // namespace tessera
