#pragma once
#include "tessera/core/math/TSAABB.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

// A box with its own orientation: a centre, three unit axes and a half-size along each.
class OBB {
public:
    // Every field zero.
    OBB();
    explicit OBB(const AABB& aabb);
    // Fitted to the points along the principal axes of their covariance. A null array
    // or a count below 1 gives the all-zero box.
    OBB(const Vec3* verts, int num);

    void reset();
    void set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents);

    // Faces count as inside.
    bool containPoint(const Vec3& point) const;
    // Separating-axis test; touching boxes intersect.
    bool intersects(const OBB& box) const;
    // Writes 8 corners.
    void getCorners(Vec3* verts) const;
    void transform(const Mat4& mat);

    Vec3 _center;
    Vec3 _xAxis;
    Vec3 _yAxis;
    Vec3 _zAxis;

protected:
    // Recomputes the extent vectors from the axes and _extents.
    void updateExtentAxes();
    // Edge directions and face normals from the corners, for index 0..2; zero otherwise.
    Vec3 axisDirection(int index) const;
    Vec3 faceNormal(int index) const;
    // The interval of the box's corners projected on the axis (scaled by its length).
    static void projectionInterval(const OBB& box, const Vec3& axis, float& min, float& max);
    static bool overlapsOn(const OBB& a, const OBB& b, const Vec3& axis);

    // Each axis times the half-size along it.
    Vec3 _extentX;
    Vec3 _extentY;
    Vec3 _extentZ;

public:
    Vec3 _extents;
};

} // namespace tessera
