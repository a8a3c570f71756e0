#pragma once
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"

namespace tessera {

struct Quaternion;

// A 4×4 matrix stored column-major: row r, column c is m[c * 4 + r]; an affine matrix
// keeps its translation in m[12..14]. Matrices act on column vectors (v' = M·v), so
// A × B applies B first.
struct Mat4 {
    float m[16];

    // Identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // The sixteen values row by row (m11 is row 1, column 1).
    Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
         float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    // Sixteen floats already in column-major order.
    explicit Mat4(const float* mat);

    void set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
             float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    void set(const float* mat);
    void set(const Mat4& mat);
    void setIdentity();

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                             float targetZ, float upX, float upY, float upZ, Mat4* dst);
    // fieldOfView in degrees. Leaves dst untouched when the half-angle is a multiple of π/2.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar,
                                  Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar, Mat4* dst);
    static void createScale(float x, float y, float z, Mat4* dst);
    // The quaternion is used as it is, not normalised.
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);

    // this = this × mat
    void multiply(const Mat4& mat);
    // dst = m1 × m2; dst may be either input.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);

    // this = this × rotation / scale / translation: applied before what this matrix does.
    void rotate(const Quaternion& q);
    void scale(float x, float y, float z);
    void scale(const Vec3& s);
    void translate(float x, float y, float z);
    void translate(const Vec3& t);

    void transpose();
    float determinant() const;
    // False, leaving the matrix unchanged, when the determinant is (near) zero.
    bool inverse();
    // An inverted copy, or an unchanged copy when the matrix is singular.
    Mat4 getInversed() const;

    // Any output may be null. False (rotation not written) when an axis is (near) zero.
    // A negative determinant is always reported as a negative Z scale.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const;

    // Directions (w = 0).
    void transformVector(Vec3* vector) const;
    void transformVector(const Vec3& vector, Vec3* dst) const;
    // No division by w.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    void transformVector(Vec4* vector) const;
    void transformVector(const Vec4& vector, Vec4* dst) const;
    // Points (w = 1).
    void transformPoint(Vec3* point) const;
    void transformPoint(const Vec3& point, Vec3* dst) const;

    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat);

    static const Mat4 IDENTITY;
};

} // namespace tessera
