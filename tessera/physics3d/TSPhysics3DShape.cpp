/*
 * Builds Bullet collision shapes inside reference-counted objects and owns the memory those shapes
 * only point to. Each static creator passes a blank object and a matching init call to
 * physics3DShapeMake, which returns it autoreleased or drops it. An init first checks that no
 * Bullet shape exists yet, then sets the type and builds one. Triangle stores, height samples and
 * compound children must outlive the Bullet shape that uses them, which fixes the order of the
 * destructor.
 */
#include "tessera/physics3d/TSPhysics3DShape.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cstring>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/physics3d/TSPhysics3DObject.h"

namespace tessera {

namespace {

// Null when the init refuses what it was given (its log line says why).
template <typename Init>
Physics3DShape* physics3DShapeMake(Physics3DShape* shape, Init init) {
    // Null here means the non-throwing new in the creator failed.
    if (shape == nullptr) return nullptr;
    if (!init(shape)) {
        // Drops the creation reference, which destroys the refused shape; on success that
        // reference goes to the autorelease pool instead.
        shape->release();
        return nullptr;
    }
    shape->autorelease();
    return shape;
}

// Shapes are immutable once made: bodies and compounds built over one hold its Bullet shape.
bool physics3DShapeUnmade(const btCollisionShape* shape, const char* operation) {
    // Called before an init writes any member, so a refused second init leaves the existing type
    // and Bullet shape as they were.
    if (shape != nullptr) log("physics3d: Physics3DShape::%s refused: the shape is already made", operation);
    return shape == nullptr;
}

} // namespace

Physics3DShape::Physics3DShape()
    : _shapeType(ShapeType::UNKNOWN), _btShape(nullptr), _heightfieldData(nullptr), _heightfieldBytes(0) {}

Physics3DShape::~Physics3DShape() {
    // The mesh interface can only be reached through the Bullet shape, so it has to go before the
    // shape does. The cast holds because initMesh alone sets MESH, and the null check covers a
    // shape not yet built.
    if (_shapeType == ShapeType::MESH && _btShape != nullptr) {
        // The triangle store belongs to this shape alone: free it with the shape.
        delete static_cast<btBvhTriangleMeshShape*>(_btShape)->getMeshInterface();
    }
    // The Bullet shape goes before the height samples and the children, since it holds raw
    // pointers to both and owns neither.
    delete _btShape;
    delete[] _heightfieldData;
    for (Physics3DShape* child : _compoundChildShapes) child->release();
    _compoundChildShapes.clear();
}

Physics3DShape::ShapeType Physics3DShape::getShapeType() const { return _shapeType; }

Physics3DShape* Physics3DShape::createBox(const Vec3& extent) {
    return physics3DShapeMake(new (std::nothrow) Physics3DShape(),
                              [&](Physics3DShape* s) { return s->initBox(extent); });
}

Physics3DShape* Physics3DShape::createSphere(float radius) {
    return physics3DShapeMake(new (std::nothrow) Physics3DShape(),
                              [&](Physics3DShape* s) { return s->initSphere(radius); });
}

Physics3DShape* Physics3DShape::createCylinder(float diameter, float height) {
    return physics3DShapeMake(new (std::nothrow) Physics3DShape(),
                              [&](Physics3DShape* s) { return s->initCylinder(diameter, height); });
}

Physics3DShape* Physics3DShape::createCapsule(float radius, float height) {
    return physics3DShapeMake(new (std::nothrow) Physics3DShape(),
                              [&](Physics3DShape* s) { return s->initCapsule(radius, height); });
}

Physics3DShape* Physics3DShape::createConvexHull(const Vec3* points, int numPoints) {
    return physics3DShapeMake(new (std::nothrow) Physics3DShape(),
                              [&](Physics3DShape* s) { return s->initConvexHull(points, numPoints); });
}

Physics3DShape* Physics3DShape::createMesh(const Vec3* triangles, int numTriangles) {
    return physics3DShapeMake(new (std::nothrow) Physics3DShape(),
                              [&](Physics3DShape* s) { return s->initMesh(triangles, numTriangles); });
}

Physics3DShape* Physics3DShape::createHeightfield(int heightStickWidth, int heightStickLength,
                                                  const void* heightfieldData, float heightScale, float minHeight,
                                                  float maxHeight, bool useFloatDatam, bool flipQuadEdges,
                                                  bool useDiamondSubdivision) {
    return physics3DShapeMake(new (std::nothrow) Physics3DShape(), [&](Physics3DShape* s) {
        return s->initHeightfield(heightStickWidth, heightStickLength, heightfieldData, heightScale, minHeight,
                                  maxHeight, useFloatDatam, flipQuadEdges, useDiamondSubdivision);
    });
}

Physics3DShape* Physics3DShape::createCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes) {
    return physics3DShapeMake(new (std::nothrow) Physics3DShape(),
                              [&](Physics3DShape* s) { return s->initCompoundShape(shapes); });
}

bool Physics3DShape::initBox(const Vec3& ext) {
    if (!physics3DShapeUnmade(_btShape, __func__)) return false;
    _shapeType = ShapeType::BOX;
    // Bullet wants half extents measured from the centre: a box of (2, 4, 6) is passed as (1, 2,
    // 3).
    _btShape = new btBoxShape(convertVec3TobtVector3(ext * 0.5f));
    return true;
}

bool Physics3DShape::initSphere(float radius) {
    if (!physics3DShapeUnmade(_btShape, __func__)) return false;
    _shapeType = ShapeType::SPHERE;
    _btShape = new btSphereShape(radius);
    return true;
}

bool Physics3DShape::initCylinder(float diameter, float height) {
    if (!physics3DShapeUnmade(_btShape, __func__)) return false;
    _shapeType = ShapeType::CYLINDER;
    // Also half extents, with the axis along y: diameter 2 and height 6 become (1, 3, 1).
    _btShape = new btCylinderShape(convertVec3TobtVector3(Vec3(diameter, height, diameter) * 0.5f));
    return true;
}

// height is the distance between the centres of the two end spheres, not the full length: radius 1
// and height 2 make a capsule 4 tall.
bool Physics3DShape::initCapsule(float radius, float height) {
    if (!physics3DShapeUnmade(_btShape, __func__)) return false;
    _shapeType = ShapeType::CAPSULE;
    _btShape = new btCapsuleShape(radius, height);
    return true;
}

bool Physics3DShape::initConvexHull(const Vec3* points, int numPoints) {
    if (!physics3DShapeUnmade(_btShape, __func__)) return false;
    _shapeType = ShapeType::CONVEX;
    // A null array or a negative count becomes an empty hull instead of a refusal.
    const int count = (points != nullptr && numPoints > 0) ? numPoints : 0;
    // Bullet reads three floats at every sizeof(Vec3) bytes and copies them, so the caller may
    // free the points afterwards.
    _btShape = new btConvexHullShape(count > 0 ? &points[0].x : nullptr, count, sizeof(Vec3));
    return true;
}

// Expects numTriangles * 3 points, three in a row for each triangle; triangle 1 uses points 3, 4
// and 5. The points are copied into the mesh. A refusal comes before any member is set, so the
// object stays blank.
bool Physics3DShape::initMesh(const Vec3* triangles, int numTriangles) {
    if (!physics3DShapeUnmade(_btShape, __func__)) return false;
    // Bullet's tree over a mesh wants at least one triangle: an empty one is read past its end.
    if (triangles == nullptr || numTriangles <= 0) {
        log("physics3d: Physics3DShape::initMesh refused: a mesh of %d triangles",
            triangles == nullptr ? 0 : numTriangles);
        return false;
    }
    _shapeType = ShapeType::MESH;
    // 32-bit indices: a mesh past 65,536 vertices keeps its triangles.
    auto* mesh = new btTriangleMesh(true, true);
    for (int i = 0; i < numTriangles; ++i) {
        mesh->addTriangle(convertVec3TobtVector3(triangles[i * 3]), convertVec3TobtVector3(triangles[i * 3 + 1]),
                          convertVec3TobtVector3(triangles[i * 3 + 2]));
    }
    // The constructor builds its tree from the triangles already present, so it must follow the
    // loop. It keeps the mesh pointer, which the destructor frees.
    _btShape = new btBvhTriangleMeshShape(mesh, true, true);
    return true;
}

bool Physics3DShape::initHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData,
                                     float heightScale, float minHeight, float maxHeight, bool useFloatDatam,
                                     bool flipQuadEdges, bool useDiamondSubdivision) {
    if (!physics3DShapeUnmade(_btShape, __func__)) return false;
    _shapeType = ShapeType::HEIGHT_FIELD;
    const int width = heightStickWidth > 0 ? heightStickWidth : 0;
    const int length = heightStickLength > 0 ? heightStickLength : 0;
    // Bytes for the whole grid, at 4 per float sample or 1 per unsigned char: 3 by 2 floats take
    // 24. Widening to size_t before multiplying keeps a large grid from overflowing int.
    _heightfieldBytes = static_cast<size_t>(width) * static_cast<size_t>(length) * (useFloatDatam ? 4u : 1u);
    // The trailing () zeroes the block, so a null source gives samples of 0.
    _heightfieldData = new unsigned char[_heightfieldBytes > 0 ? _heightfieldBytes : 1]();
    if (heightfieldData != nullptr && _heightfieldBytes > 0) std::memcpy(_heightfieldData, heightfieldData, _heightfieldBytes);
    // Bullet keeps the pointer it is given, hence the private copy. The 1 makes y the up axis.
    // Bullet centres the field between minHeight and maxHeight, so with 0 and 10 a height of 10
    // lies at local y = 5.
    auto* field = new btHeightfieldTerrainShape(width, length, _heightfieldData, heightScale, minHeight, maxHeight, 1,
                                                useFloatDatam ? PHY_FLOAT : PHY_UCHAR, flipQuadEdges);
    field->setUseDiamondSubdivision(useDiamondSubdivision);
    _btShape = field;
    return true;
}

bool Physics3DShape::initCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes) {
    if (!physics3DShapeUnmade(_btShape, __func__)) return false;
    _shapeType = ShapeType::COMPOUND;
    auto* compound = new btCompoundShape(true);
    // Skipped entries leave no gap: of three entries with a null second one, the third becomes
    // child 1. If all are skipped, the result is an empty compound, not a failure.
    for (const auto& entry : shapes) {
        // A child made by new() alone has no Bullet shape to add.
        if (entry.first == nullptr || entry.first->getbtShape() == nullptr) continue;
        compound->addChildShape(convertMat4TobtTransform(entry.second), entry.first->getbtShape());
        // One reference per entry, since btCompoundShape doesn't own its children. A shape listed
        // twice is retained twice here and released twice in the destructor.
        entry.first->retain();
        _compoundChildShapes.push_back(entry.first);
    }
    _btShape = compound;
    return true;
}

} // namespace tessera
