#pragma once
#include <utility>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec3.h"

class btCollisionShape;

namespace tessera {

// One Bullet collision shape and its kind. Shapes are immutable once made: an init on a shape
// that has its Bullet shape refuses (false). Rigid bodies and compound shapes retain the shapes
// they are built over; one made by new() alone has no Bullet shape and serves neither.
class Physics3DShape : public Ref {
public:
    enum class ShapeType { UNKNOWN = 0, BOX, SPHERE, CYLINDER, CAPSULE, CONVEX, MESH, HEIGHT_FIELD, COMPOUND };

    virtual ShapeType getShapeType() const;
    btCollisionShape* getbtShape() const { return _btShape; }
    // Children of a compound shape, in the order given.
    const std::vector<Physics3DShape*>& getChildren() const { return _compoundChildShapes; }
    // The shape's own copy of a height field's samples (null for other kinds).
    const unsigned char* getHeightSamples() const { return _heightfieldData; }
    size_t getHeightSampleBytes() const { return _heightfieldBytes; }

    // extents: full size on each axis.
    static Physics3DShape* createBox(const Vec3& extent);
    static Physics3DShape* createSphere(float radius);
    static Physics3DShape* createCylinder(float diameter, float height);
    static Physics3DShape* createCapsule(float radius, float height);
    static Physics3DShape* createConvexHull(const Vec3* points, int numPoints);
    // triangleCount triangles from consecutive vertex triples.
    static Physics3DShape* createMesh(const Vec3* triangles, int numTriangles);
    static Physics3DShape* createHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData,
                                             float heightScale, float minHeight, float maxHeight, bool useFloatDatam,
                                             bool flipQuadEdges, bool useDiamondSubdivision = false);
    static Physics3DShape* createCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes);

    bool initBox(const Vec3& ext);
    bool initSphere(float radius);
    bool initCylinder(float diameter, float height);
    bool initCapsule(float radius, float height);
    bool initConvexHull(const Vec3* points, int numPoints);
    bool initMesh(const Vec3* triangles, int numTriangles);
    bool initHeightfield(int heightStickWidth, int heightStickLength, const void* heightfieldData, float heightScale,
                         float minHeight, float maxHeight, bool useFloatDatam, bool flipQuadEdges,
                         bool useDiamondSubdivision);
    bool initCompoundShape(const std::vector<std::pair<Physics3DShape*, Mat4>>& shapes);

protected:
    Physics3DShape();
    ~Physics3DShape() override;

    ShapeType _shapeType;
    btCollisionShape* _btShape;
    unsigned char* _heightfieldData;
    size_t _heightfieldBytes;
    std::vector<Physics3DShape*> _compoundChildShapes;
};

} // namespace tessera
