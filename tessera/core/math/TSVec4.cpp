/*
 * Unpacks packed colours and limits vectors component by component.
 */
#include "tessera/core/math/TSVec4.h"

namespace tessera {

Vec4 Vec4::fromColor(unsigned int color) {
    // The top byte becomes x: 0xFF800040 gives about (1.0, 0.502, 0.0, 0.251).
    return Vec4(static_cast<float>((color >> 24) & 0xFF) / 255.0f,
                static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                static_cast<float>(color & 0xFF) / 255.0f);
}

void Vec4::clamp(const Vec4& min, const Vec4& max) {
    float* c[4] = {&x, &y, &z, &w};
    const float lo[4] = {min.x, min.y, min.z, min.w};
    const float hi[4] = {max.x, max.y, max.z, max.w};
    for (int i = 0; i < 4; ++i) {
        // A NaN component fails both tests and stays NaN.
        if (*c[i] < lo[i]) {
            *c[i] = lo[i];
        }
        if (*c[i] > hi[i]) {
            *c[i] = hi[i];
        }
    }
}

} // namespace tessera
