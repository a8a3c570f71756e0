#pragma once
// Collision shapes of a physics body: circles, boxes, convex polygons and edge figures made
// of segments. A shape owns its library shapes, computes its area, mass and moment from its
// geometry and material, carries the contact-filter values the world reads at each contact,
// and rescales its geometry when the scale of its node changes. Polygons are given and
// reported clockwise (y up).

#include <limits>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/TSGeometry.h"

struct cpShape;

namespace tessera {

class PhysicsBody;

// Stands for infinite mass, moment and density.
constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

struct ShapeMaterial {
    float density;
    float restitution;
    float friction;

    ShapeMaterial() : density(0.0f), restitution(0.0f), friction(0.0f) {}
    ShapeMaterial(float aDensity, float aRestitution, float aFriction)
        : density(aDensity), restitution(aRestitution), friction(aFriction) {}
};

// The default materials of the shape creators and of the body creators.
extern const ShapeMaterial PHYSICSSHAPE_MATERIAL_DEFAULT;  // (0, 0, 0)
extern const ShapeMaterial PHYSICSBODY_MATERIAL_DEFAULT;   // (0.1, 0.5, 0.5)

class PhysicsShape : public Ref {
public:
    enum class Type {
        UNKNOWN = 0,
        CIRCLE = 1,
        BOX = 2,
        POLYGON = 3,
        EDGESEGMENT = 4,
        EDGEBOX = 5,
        EDGEPOLYGON = 6,
        EDGECHAIN = 7,
    };

    ~PhysicsShape() override = 0;
    virtual float calculateDefaultMoment() { return 0.0f; }
    // In the body's coordinates.
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }
    virtual float computeArea() { return 0.0f; }
    // Scale relative to the geometry at creation; nothing below FLT_EPSILON of a change.
    // The body keeps its own mass bookkeeping around this call.
    virtual void rescale(float scaleX, float scaleY);
    virtual void applyScale();

    Type getType() const { return _type; }
    PhysicsBody* getBody() const { return _body; }
    float getArea() const { return _area; }
    float getMass() const { return _mass; }
    float getMoment() const { return _moment; }
    float getDensity() const { return _material.density; }
    float getRestitution() const { return _material.restitution; }
    float getFriction() const { return _material.friction; }
    const ShapeMaterial& getMaterial() const { return _material; }
    bool isSensor() const { return _sensor; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    int getGroup() const { return _group; }

    // Negative values are ignored; a shape on a body moves the body's bookkeeping along.
    void setMass(float mass);
    void setMoment(float moment);
    void setDensity(float density);
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setMaterial(const ShapeMaterial& material);
    void setSensor(bool sensor);
    // Only negative groups reach the library (pairs of one negative group never meet);
    // positive ones act through the world's contact filter.
    void setGroup(int group);

    // True when any library shape contains the point (world coordinates).
    bool containsPoint(const Vec2& point) const;

    // Moves the points so that their centroid is at the origin, then by `center`.
    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolyonCenter(const Vec2* points, int count);

    // Used by bodies: the library shapes move onto the body's library body (onto the
    // shared static body for null); a previous body lets go of the shape first.
    void attachToBody(PhysicsBody* body);
    const std::vector<cpShape*>& getLibraryShapes() const { return _libraryShapes; }
    // The shape owning a library shape, or null.
    static PhysicsShape* fromLibraryShape(const cpShape* shape);

protected:
    friend class PhysicsBody;

    PhysicsShape();

    // Registers the library shape (null is ignored) and gives it the shape's group.
    void attachLibraryShape(cpShape* shape);
    // The end of every creation: area, mass and moment from the geometry, then the material.
    void finishSolid(Type type, const ShapeMaterial& material);
    void finishEdge(Type type, const ShapeMaterial& material);
    // Edge figures: a segment between neighbouring points (and, when `closed`, from the
    // last back to the first), each with radius `border`; fails as a whole.
    bool initSegments(const Vec2* points, int count, const ShapeMaterial& material, float border, bool closed,
                      Type type);
    // Every segment's end points times the change of scale; false (nothing changed) when a
    // segment would become unusable.
    bool scaleSegments();
    // The library centroid of `points`, (0, 0) without points.
    static Vec2 centroidOf(const std::vector<Vec2>& points);

    PhysicsBody* _body;  // not retained
    std::vector<cpShape*> _libraryShapes;  // owned
    Type _type;
    float _area;
    float _mass;
    float _moment;
    bool _sensor;
    float _scaleX;
    float _scaleY;
    float _newScaleX;
    float _newScaleY;
    ShapeMaterial _material;
    int _tag;
    int _categoryBitmask;
    int _collisionBitmask;
    int _contactTestBitmask;
    int _group;
};

class PhysicsShapeCircle : public PhysicsShape {
public:
    static PhysicsShapeCircle* create(float radius, const ShapeMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    Vec2 getOffset() override;
    float computeArea() override;
    // An uneven scale leaves a circle as it is.
    void rescale(float scaleX, float scaleY) override;
    void applyScale() override;

    float getRadius() const;

protected:
    PhysicsShapeCircle() = default;
    bool init(float radius, const ShapeMaterial& material, const Vec2& offset);
};

class PhysicsShapePolygon : public PhysicsShape {
public:
    // A convex clockwise polygon is used as given; fewer than three points, points that are
    // not finite or no area give null; other point sets become their convex hull (logged).
    static PhysicsShapePolygon* create(const Vec2* points, int count,
                                       const ShapeMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO);
    static float calculateArea(const Vec2* points, int count);
    static float calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    Vec2 getCenter() override;
    float computeArea() override;
    void applyScale() override;

    // (0, 0) with a log line for an index out of range.
    Vec2 getPoint(int i) const;
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;

    // The points a polygon is built from: `points` moved by `offset` when they form a
    // clockwise convex polygon, else their hull; empty when none can be made.
    static std::vector<Vec2> usablePolygon(const Vec2* points, int count, const Vec2& offset);

protected:
    PhysicsShapePolygon() = default;
    bool init(const Vec2* points, int count, const ShapeMaterial& material, const Vec2& offset, Type type);
};

class PhysicsShapeBox : public PhysicsShapePolygon {
public:
    static PhysicsShapeBox* create(const Size& size, const ShapeMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);

    Vec2 getOffset() override { return getCenter(); }
    Size getSize() const;

protected:
    PhysicsShapeBox() = default;
};

class PhysicsShapeEdgeSegment : public PhysicsShape {
public:
    static PhysicsShapeEdgeSegment* create(const Vec2& a, const Vec2& b,
                                           const ShapeMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);

    Vec2 getCenter() override;
    void applyScale() override;

    // As the library last placed them in world coordinates.
    Vec2 getPointA() const;
    Vec2 getPointB() const;

protected:
    PhysicsShapeEdgeSegment() = default;
};

class PhysicsShapeEdgePolygon : public PhysicsShape {
public:
    // A closed outline: a segment from each point to the next, the last back to the first.
    static PhysicsShapeEdgePolygon* create(const Vec2* points, int count,
                                           const ShapeMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);

    // (0, 0) without segments.
    Vec2 getCenter() override;
    void applyScale() override;

    // The first end point of each segment.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;

protected:
    PhysicsShapeEdgePolygon() = default;
};

class PhysicsShapeEdgeBox : public PhysicsShapeEdgePolygon {
public:
    static PhysicsShapeEdgeBox* create(const Size& size, const ShapeMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 1.0f, const Vec2& offset = Vec2::ZERO);

    Vec2 getOffset() override { return getCenter(); }

protected:
    PhysicsShapeEdgeBox() = default;
};

class PhysicsShapeEdgeChain : public PhysicsShape {
public:
    // An open chain: a segment between each pair of neighbouring points.
    static PhysicsShapeEdgeChain* create(const Vec2* points, int count,
                                         const ShapeMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                         float border = 1.0f);

    // (0, 0) without segments.
    Vec2 getCenter() override;
    void applyScale() override;

    // The first end point of each segment, then the last segment's second; none without
    // segments.
    void getPoints(Vec2* outPoints) const;
    int getPointsCount() const;

protected:
    PhysicsShapeEdgeChain() = default;
};

} // namespace tessera
