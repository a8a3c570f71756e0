/*
 * Defines the shared 3D constants and the out-of-line vector operations, with cross products
 * handed to the raw float kernel.
 */
#include "tessera/core/math/TSVec3.h"

#include "tessera/core/math/TSMathUtil.h"

namespace tessera {

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::ONE(1.0f, 1.0f, 1.0f);
const Vec3 Vec3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vec3 Vec3::UNIT_Z(0.0f, 0.0f, 1.0f);

// x, y and z come from bits 16–23, 8–15 and 0–7, and higher bits are ignored: 0xFF8000 gives about
// (1, 0.502, 0).
Vec3 Vec3::fromColor(unsigned int color) {
    return Vec3(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                static_cast<float>(color & 0xFF) / 255.0f);
}

void Vec3::cross(const Vec3& v) {
    // Passing the address of x hands over x, y and z as one array, so they must stay adjacent and
    // in order; the kernel allows dst to alias an input.
    MathUtil::crossVec3(&x, &v.x, &x);
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst) {
    MathUtil::crossVec3(&a.x, &b.x, &dst->x);
}

void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
    dst->x = a.x - b.x;
    dst->y = a.y - b.y;
    dst->z = a.z - b.z;
}

float Vec3::distance(const Vec3& v) const {
    float dx = v.x - x;
    float dy = v.y - y;
    float dz = v.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Vec3::normalize() {
    float n = 0.0f;
    if (!unitLengthScale(x * x + y * y + z * z, MATH_TOLERANCE, &n)) {
        return;
    }
    x *= n;
    y *= n;
    z *= n;
}

Vec3 Vec3::getNormalized() const {
    Vec3 v(*this);
    v.normalize();
    return v;
}

} // namespace tessera
