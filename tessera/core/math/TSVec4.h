#pragma once

namespace tessera {

// A homogeneous point or a four-component value.
struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Reads four floats.
    explicit Vec4(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}

    // (red, green, blue, alpha) of a 0xRRGGBBAA value, each byte / 255.
    static Vec4 fromColor(unsigned int color);

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }

    void add(const Vec4& v) { x += v.x; y += v.y; z += v.z; w += v.w; }
    void subtract(const Vec4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; }
    void scale(float s) { x *= s; y *= s; z *= s; w *= s; }
    // Per component: raised to min, then lowered to max (so max wins when min > max).
    void clamp(const Vec4& min, const Vec4& max);

    Vec4 operator+(const Vec4& v) const { return Vec4(x + v.x, y + v.y, z + v.z, w + v.w); }
    Vec4 operator-(const Vec4& v) const { return Vec4(x - v.x, y - v.y, z - v.z, w - v.w); }
    Vec4 operator-() const { return Vec4(-x, -y, -z, -w); }
    Vec4 operator*(float s) const { return Vec4(x * s, y * s, z * s, w * s); }
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }
};

} // namespace tessera
