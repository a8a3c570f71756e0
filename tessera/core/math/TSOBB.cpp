/*
 * Fits oriented boxes to axis-aligned boxes or point sets, and tests them against points and one
 * another. Centre, unit axes and _extents are the source state; the three scaled extent vectors
 * derive from them, and the corners are built from those vectors. Code that changes an axis or
 * _extents therefore has to call updateExtentAxes before anything reads corners. Fitting runs from
 * covariance through eigenvectors to a min/max pass in the rotated frame, while the overlap test
 * goes from corners to candidate axes to projected intervals.
 */
#include "tessera/core/math/TSOBB.h"

#include <cfloat>
#include <cmath>

namespace tessera {

namespace {

// Element (row, column) of the 3×3 part of a column-major matrix.
float& at(Mat4& m, int row, int col) {
    return m.m[row + 4 * col];
}

// Each entry is mean(a·b) − mean(a)·mean(b), taken from running sums in one pass. For x values 0
// and 2, sxx = 4 and sx = 2, so the x variance is (4 − 2·2/2)/2 = 1. The count divides, so it must
// be above zero; the fitting constructor checks that first.
Mat4 covarianceMatrix(const Vec3* points, int count) {
    double sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    for (int i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        sx += p.x;
        sy += p.y;
        sz += p.z;
        // Products in single precision, sums in double.
        sxx += p.x * p.x;
        syy += p.y * p.y;
        szz += p.z * p.z;
        sxy += p.x * p.y;
        sxz += p.x * p.z;
        syz += p.y * p.z;
    }
    const float n = static_cast<float>(count);
    auto entry = [n](double sab, double sa, double sb) {
        return static_cast<float>(sab - sa * sb / n) / n;
    };
    Mat4 c;
    c.m[0] = entry(sxx, sx, sx);
    c.m[5] = entry(syy, sy, sy);
    c.m[10] = entry(szz, sz, sz);
    c.m[1] = c.m[4] = entry(sxy, sx, sy);
    c.m[2] = c.m[8] = entry(sxz, sx, sz);
    c.m[6] = c.m[9] = entry(syz, sy, sz);
    return c;
}

// (x, y) → (x − s·(y + x·τ), y + s·(x − y·τ)), in double, stored as float.
void rotatePair(float& x, float& y, double s, double tau) {
    const double g = x;
    const double h = y;
    // Because s·τ = 1 − c, this equals c·x − s·y and s·x + c·y, written as a correction to the old
    // values to lose less precision.
    x = static_cast<float>(g - s * (h + g * tau));
    y = static_cast<float>(h + s * (g - h * tau));
}

// Cyclic Jacobi on the symmetric 3×3 part of `a` (upper triangle only). The columns of
// the result are the eigenvectors.
Mat4 eigenvectors(Mat4 a) {
    // Gathers the product of all rotations, so it must start as the identity.
    Mat4 v;
    float d[3] = {a.m[0], a.m[5], a.m[10]};
    float b[3] = {d[0], d[1], d[2]};
    float z[3] = {0, 0, 0};

    for (int sweep = 0; sweep < 50; ++sweep) {
        const double sm = std::fabs(at(a, 0, 1)) + std::fabs(at(a, 0, 2)) + std::fabs(at(a, 1, 2));
        if (std::fabs(sm) < FLT_EPSILON) {
            break;
        }
        // The first three sweeps skip small entries: with sm = 0.9 the limit is 0.02. Later the
        // limit is 0, which still skips exact zeros, so the angle below is never worked out from
        // apq = 0.
        const double threshold = sweep < 3 ? 0.2 * sm / 9.0 : 0.0;

        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                const double apq = at(a, p, q);
                const double g = 100.0 * std::fabs(apq);
                // From the fifth sweep on, an entry too small to change either diagonal even at
                // 100 times its size is zeroed without a rotation.
                if (sweep > 3 && std::fabs(d[p]) + g == std::fabs(d[p]) &&
                    std::fabs(d[q]) + g == std::fabs(d[q])) {
                    at(a, p, q) = 0.0f;
                    continue;
                }
                if (std::fabs(apq) <= threshold) {
                    continue;
                }
                double h = static_cast<double>(d[q]) - d[p];
                double t;
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = apq / h;
                } else {
                    // t is the smaller root of t² + 2θt − 1 = 0, which keeps the rotation within
                    // 45°. With both diagonals 2 and apq = 1, θ = 0 and t = 1, so the diagonals
                    // become 1 and 3, the eigenvalues.
                    const double theta = 0.5 * h / apq;
                    t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                    if (theta < 0.0) {
                        t = -t;
                    }
                }
                const double c = 1.0 / std::sqrt(1.0 + t * t);
                const double s = t * c;
                const double tau = s / (1.0 + c);
                h = t * apq;
                z[p] = static_cast<float>(z[p] - h);
                z[q] = static_cast<float>(z[q] + h);
                d[p] = static_cast<float>(d[p] - h);
                d[q] = static_cast<float>(d[q] + h);
                at(a, p, q) = 0.0f;

                // Only the upper triangle is kept, so the entries paired with p and q are reached
                // in three ranges of j, swapping row and column to stay above the diagonal.
                for (int j = 0; j < p; ++j) {
                    rotatePair(at(a, j, p), at(a, j, q), s, tau);
                }
                for (int j = p + 1; j < q; ++j) {
                    rotatePair(at(a, p, j), at(a, j, q), s, tau);
                }
                for (int j = q + 1; j < 3; ++j) {
                    rotatePair(at(a, p, j), at(a, q, j), s, tau);
                }
                for (int j = 0; j < 3; ++j) {
                    rotatePair(at(v, j, p), at(v, j, q), s, tau);
                }
            }
        }
        // The diagonal is rebuilt from b plus the sweep's summed changes, not from the many small
        // updates to d, which keeps rounding error from building up.
        for (int i = 0; i < 3; ++i) {
            b[i] += z[i];
            d[i] = b[i];
            z[i] = 0.0f;
        }
    }
    return v;
}

} // namespace

OBB::OBB() {
    reset();
}

OBB::OBB(const AABB& aabb) {
    reset();
    _center = (aabb._min + aabb._max) * 0.5f;
    _xAxis = Vec3::UNIT_X;
    _yAxis = Vec3::UNIT_Y;
    _zAxis = Vec3::UNIT_Z;
    _extents = (aabb._max - aabb._min) * 0.5f;
    updateExtentAxes();
}

OBB::OBB(const Vec3* verts, int num) {
    reset();
    // Without points there is nothing to fit; reading verts[0] here would read past
    // the caller's array.
    if (!verts || num <= 0) {
        return;
    }

    // The eigenvector columns become the box axes. They are orthonormal, so the transpose is the
    // inverse and turns each point into box coordinates.
    const Mat4 r = eigenvectors(covarianceMatrix(verts, num));
    Mat4 rt = r;
    rt.transpose();

    Vec3 vmin;
    Vec3 vmax;
    for (int i = 0; i < num; ++i) {
        Vec3 p;
        rt.transformVector(verts[i], &p);
        // The first point seeds both bounds; starting from zero would stretch the box to the
        // origin.
        if (i == 0) {
            vmin = vmax = p;
            continue;
        }
        vmin.set(std::fmin(vmin.x, p.x), std::fmin(vmin.y, p.y), std::fmin(vmin.z, p.z));
        vmax.set(std::fmax(vmax.x, p.x), std::fmax(vmax.y, p.y), std::fmax(vmax.z, p.z));
    }

    _xAxis.set(r.m[0], r.m[1], r.m[2]);
    _yAxis.set(r.m[4], r.m[5], r.m[6]);
    _zAxis.set(r.m[8], r.m[9], r.m[10]);

    r.transformVector((vmax + vmin) * 0.5f, &_center);

    _xAxis.normalize();
    _yAxis.normalize();
    _zAxis.normalize();

    _extents = (vmax - vmin) * 0.5f;
    updateExtentAxes();
}

void OBB::reset() {
    _center = _xAxis = _yAxis = _zAxis = Vec3::ZERO;
    _extentX = _extentY = _extentZ = Vec3::ZERO;
    _extents = Vec3::ZERO;
}

void OBB::set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents) {
    _center = center;
    _xAxis = xAxis;
    _yAxis = yAxis;
    _zAxis = zAxis;
    _extents = extents;
    updateExtentAxes();
}

void OBB::updateExtentAxes() {
    _extentX = _xAxis * _extents.x;
    _extentY = _yAxis * _extents.y;
    _extentZ = _zAxis * _extents.z;
}

bool OBB::containPoint(const Vec3& point) const {
    const Vec3 d = point - _center;
    const Vec3* axes[3] = {&_xAxis, &_yAxis, &_zAxis};
    const float ext[3] = {_extents.x, _extents.y, _extents.z};
    for (int i = 0; i < 3; ++i) {
        // The axes have unit length, so e is a distance that compares directly with the half-size.
        const float e = d.dot(*axes[i]);
        if (e > ext[i] || e < -ext[i]) {
            return false;
        }
    }
    return true;
}

// axisDirection and faceNormal pick corners by number, so this order must not change without them.
void OBB::getCorners(Vec3* verts) const {
    const Vec3& c = _center;
    const Vec3& x = _extentX;
    const Vec3& y = _extentY;
    const Vec3& z = _extentZ;
    verts[0] = c - x + y + z; // left top front
    verts[1] = c - x - y + z; // left bottom front
    verts[2] = c + x - y + z; // right bottom front
    verts[3] = c + x + y + z; // right top front
    verts[4] = c + x + y - z; // right top back
    verts[5] = c + x - y - z; // right bottom back
    verts[6] = c - x - y - z; // left bottom back
    verts[7] = c - x + y - z; // left top back
}

Vec3 OBB::axisDirection(int index) const {
    if (index < 0 || index > 2) {
        return Vec3::ZERO;
    }
    Vec3 corners[8];
    getCorners(corners);
    // Corners 5, 7 and 1 each share one edge with corner 6, along x, y and z: corner 5 minus
    // corner 6 is twice _extentX.
    static const int kEdgeEnd[3] = {5, 7, 1};
    return (corners[kEdgeEnd[index]] - corners[6]).getNormalized();
}

Vec3 OBB::faceNormal(int index) const {
    if (index < 0 || index > 2) {
        return Vec3::ZERO;
    }
    Vec3 corners[8];
    getCorners(corners);
    Vec3 n;
    // With right-handed axes the cases give +z, +x and −y. Order and sign do not matter to
    // intersects, which projects both boxes on the same axis.
    switch (index) {
    case 0:
        Vec3::cross(corners[2] - corners[1], corners[0] - corners[1], &n);
        break;
    case 1:
        Vec3::cross(corners[5] - corners[2], corners[3] - corners[2], &n);
        break;
    default:
        Vec3::cross(corners[1] - corners[2], corners[5] - corners[2], &n);
        break;
    }
    n.normalize();
    return n;
}

void OBB::projectionInterval(const OBB& box, const Vec3& axis, float& min, float& max) {
    Vec3 corners[8];
    box.getCorners(corners);
    // The dot product already carries the length once, so an axis of length 0.5 scales both boxes'
    // intervals by 0.25, which leaves their comparison unchanged.
    const float length = axis.length();
    min = max = corners[0].dot(axis) * length;
    for (int i = 1; i < 8; ++i) {
        const float value = corners[i].dot(axis) * length;
        min = std::fmin(min, value);
        max = std::fmax(max, value);
    }
}

bool OBB::overlapsOn(const OBB& a, const OBB& b, const Vec3& axis) {
    float minA, maxA, minB, maxB;
    projectionInterval(a, axis, minA, maxA);
    projectionInterval(b, axis, minB, maxB);
    return !(maxA < minB || maxB < minA);
}

// Tries up to 15 axes: three face normals per box, then nine edge cross products for boxes
// separated only edge to edge. The first axis with a gap settles the answer.
bool OBB::intersects(const OBB& box) const {
    for (int i = 0; i < 3; ++i) {
        if (!overlapsOn(*this, box, faceNormal(i))) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!overlapsOn(*this, box, box.faceNormal(i))) {
            return false;
        }
    }
    // Edge pairs; parallel edges give a zero axis, on which both intervals are [0, 0].
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vec3 axis;
            Vec3::cross(axisDirection(i), box.axisDirection(j), &axis);
            if (!overlapsOn(*this, box, axis)) {
                return false;
            }
        }
    }
    return true;
}

void OBB::transform(const Mat4& mat) {
    Vec3 center;
    mat.transformPoint(_center, &center);
    _center = center;

    mat.transformVector(&_xAxis);
    mat.transformVector(&_yAxis);
    mat.transformVector(&_zAxis);
    _xAxis.normalize();
    _yAxis.normalize();
    _zAxis.normalize();

    // Normalising removed the matrix's scale from the axes, so it is read separately and applied
    // to the half-sizes; a scale of 2 turns 3 into 6.
    Vec3 scale;
    mat.decompose(&scale, nullptr, nullptr);
    _extents.x *= scale.x;
    _extents.y *= scale.y;
    _extents.z *= scale.z;
    updateExtentAxes();
}

} // namespace tessera
