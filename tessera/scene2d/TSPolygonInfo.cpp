/*
 * Manages mesh arrays that are either borrowed or owned, with isVertsOwner deciding whether they
 * are freed. setQuad and setTriangles borrow the caller's arrays, while copying allocates new
 * ones, even when the source only borrows. All three clear the old mesh through
 * releaseVertsAndIndices before storing new pointers.
 */
#include "tessera/scene2d/TSPolygonInfo.h"

#include <cstring>

namespace tessera {

namespace {
// Shared by every quad view; never written.
unsigned short s_quadIndices[] = {0, 1, 2, 3, 2, 1};
} // namespace

PolygonInfo::PolygonInfo() : rect(Rect::ZERO), isVertsOwner(true) {}

PolygonInfo::PolygonInfo(const PolygonInfo& other) : rect(Rect::ZERO), isVertsOwner(true) {
    *this = other;
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other) {
    if (this == &other) {
        return *this;
    }
    // The source may view our own arrays only if it is us; copy first, free after.
    V3F_C4B_T2F* verts = nullptr;
    unsigned short* indices = nullptr;
    if (other.triangles.vertCount > 0 && other.triangles.verts != nullptr) {
        verts = new V3F_C4B_T2F[other.triangles.vertCount]();
        std::memcpy(verts, other.triangles.verts, sizeof(V3F_C4B_T2F) * other.triangles.vertCount);
    }
    if (other.triangles.indexCount > 0 && other.triangles.indices != nullptr) {
        indices = new unsigned short[other.triangles.indexCount];
        std::memcpy(indices, other.triangles.indices, sizeof(unsigned short) * other.triangles.indexCount);
    }
    releaseVertsAndIndices();
    filename = other.filename;
    rect = other.rect;
    triangles.verts = verts;
    triangles.indices = indices;
    // A count stays zero when its array was not copied, so it never describes a null pointer.
    triangles.vertCount = verts != nullptr ? other.triangles.vertCount : 0;
    triangles.indexCount = indices != nullptr ? other.triangles.indexCount : 0;
    isVertsOwner = true;
    return *this;
}

PolygonInfo::~PolygonInfo() { releaseVertsAndIndices(); }

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad) {
    // Release must come before the flag changes, or owned arrays would leak.
    releaseVertsAndIndices();
    isVertsOwner = false;
    triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quad);
    triangles.indices = s_quadIndices;
    triangles.vertCount = 4;
    triangles.indexCount = 6;
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& other) {
    releaseVertsAndIndices();
    isVertsOwner = false;
    triangles = other;
}

// Sums half the cross product of each triangle, so opposite windings cancel out. A quad 4 wide and
// 2 high, with y pointing up, gives 4 + 4 = 8.
float PolygonInfo::getArea() const {
    float area = 0.0f;
    if (triangles.verts == nullptr || triangles.indices == nullptr) {
        return area;
    }
    // Stops before an incomplete triple: with 7 indices, only those at 0 to 5 are read.
    for (ssize_t i = 0; i + 2 < triangles.indexCount; i += 3) {
        const Vec3& a = triangles.verts[triangles.indices[i]].vertices;
        const Vec3& b = triangles.verts[triangles.indices[i + 1]].vertices;
        const Vec3& c = triangles.verts[triangles.indices[i + 2]].vertices;
        area += (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y)) * 0.5f;
    }
    return area;
}

// Leaves isVertsOwner as it was, so callers set it for the arrays they store next. Nulling the
// pointers makes a repeated call harmless.
void PolygonInfo::releaseVertsAndIndices() {
    if (isVertsOwner) {
        delete[] triangles.verts;
        delete[] triangles.indices;
    }
    triangles.verts = nullptr;
    triangles.indices = nullptr;
    triangles.vertCount = 0;
    triangles.indexCount = 0;
}

} // namespace tessera
