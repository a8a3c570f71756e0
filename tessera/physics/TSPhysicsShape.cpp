/*
 * Wraps the physics library's collision shapes as solid circles, polygons and boxes, and as edges
 * built from segments. A creator builds an object, makes its library shapes on a shared static
 * body, registers them and then derives area, mass and moment; attaching to a body moves those
 * library shapes over to it. The geometry lives only in the library shapes, so getters, area and
 * scaling read it back from there. Scaling works from the last scale that was really applied to
 * the next one, so the recorded scale must change only when the geometry did. Edge shapes share
 * one path for building and scaling their segments and have infinite mass and moment when created.
 */
#include "tessera/physics/TSPhysicsShape.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <unordered_map>

#include "tessera/core/TSLog.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsBody.h"

namespace tessera {

const ShapeMaterial PHYSICSSHAPE_MATERIAL_DEFAULT(0.0f, 0.0f, 0.0f);
const ShapeMaterial PHYSICSBODY_MATERIAL_DEFAULT(0.1f, 0.5f, 0.5f);

namespace {

// Library shape -> the shape that owns it; the world's callbacks and queries read it.
std::unordered_map<const cpShape*, PhysicsShape*>& shapeRegistry() {
    // A function-local static is built on first use, so it exists whenever the first shape is
    // attached, whatever the order in which source files initialise.
    static std::unordered_map<const cpShape*, PhysicsShape*> registry;
    return registry;
}

// Library shapes of a shape that belongs to no body hang on this body; never freed.
cpBody* sharedStaticBody() {
    static cpBody* body = chipmunk::bodyNewStatic();
    return body;
}

// Creators share this: construct, initialise, autorelease; null (and the object deleted)
// when initialisation fails.
template <typename T, typename Init>
T* createShape(T* shape, Init init) {
    // A failed init may already have attached some library shapes; the delete below releases them
    // through the destructor. When the allocation itself failed, shape is null and the delete does
    // nothing.
    if (shape != nullptr && init(shape)) return autoreleased(shape);
    delete shape;
    return nullptr;
}

bool allFinite(const Vec2* points, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    }
    return true;
}

// Every turn is to the right: a convex polygon wound clockwise (y up).
bool isClockwiseConvex(const std::vector<Vec2>& p) {
    // Takes each corner with its two successors, wrapping at the end. For (-1,-1), (-1,1), (1,1)
    // the steps are (0,2) and (2,0), so cross is 0*0 - 2*2 = -4, a right turn. Three points in a
    // line or a repeated point give 0 and fail. The products are taken in double to lose less
    // precision on float coordinates.
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = p[i];
        const Vec2& b = p[(i + 1) % n];
        const Vec2& c = p[(i + 2) % n];
        const double cross = (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
        // Written as a negation so that a NaN cross product fails too.
        if (!(cross < 0.0)) return false;
    }
    return true;
}

} // namespace

// ---- PhysicsShape ------------------------------------------------------------------------------------

PhysicsShape::PhysicsShape()
    : _body(nullptr),
      _type(Type::UNKNOWN),
      _area(0.0f),
      _mass(0.0f),
      _moment(0.0f),
      _sensor(false),
      _scaleX(1.0f),
      _scaleY(1.0f),
      _newScaleX(1.0f),
      _newScaleY(1.0f),
      _tag(0),
      _categoryBitmask(-1),
      _collisionBitmask(-1),
      _contactTestBitmask(0),
      _group(0) {
    // The first shape constructed makes the shared body.
    sharedStaticBody();
}

PhysicsShape::~PhysicsShape() {
    for (cpShape* shape : _libraryShapes) {
        // The registry entry goes before the library shape is freed, so a lookup can't lead from a
        // freed pointer to this object.
        shapeRegistry().erase(shape);
        chipmunk::shapeFree(shape);
    }
}

PhysicsShape* PhysicsShape::fromLibraryShape(const cpShape* shape) {
    // Gives null for a library shape that is not registered, so callers must test the result.
    auto it = shapeRegistry().find(shape);
    return it == shapeRegistry().end() ? nullptr : it->second;
}

// Takes ownership: the destructor frees what is added here. Shapes are kept in the order they are
// attached, and the edge classes rely on that to give their points back in order.
void PhysicsShape::attachLibraryShape(cpShape* shape) {
    if (shape == nullptr) return;
    chipmunk::shapeSetGroup(shape, _group);
    _libraryShapes.push_back(shape);
    shapeRegistry()[shape] = this;
}

// The library shape must be attached before this runs, because computeArea and
// calculateDefaultMoment read its geometry. The order inside matters as well: mass needs the area,
// and the moment needs the mass.
void PhysicsShape::finishSolid(Type type, const ShapeMaterial& material) {
    _type = type;
    _area = computeArea();
    // Infinity is tested first because infinity times a zero area would be NaN.
    _mass = std::isinf(material.density) ? PHYSICS_INFINITY : material.density * _area;
    _moment = calculateDefaultMoment();
    setMaterial(material);
}

// The area stays at 0, so the setDensity call inside setMaterial skips its mass update for a
// finite density and the infinite mass set here survives.
void PhysicsShape::finishEdge(Type type, const ShapeMaterial& material) {
    _type = type;
    _mass = PHYSICS_INFINITY;
    _moment = PHYSICS_INFINITY;
    setMaterial(material);
}

void PhysicsShape::attachToBody(PhysicsBody* body) {
    // Attaching to the present body again changes nothing. Null does not stop here, even with no
    // body set: it goes on and puts the library shapes on the shared static body.
    if (body != nullptr && body == _body) return;
    // The old body lets go first, while _body still names it; the new owner is recorded only after
    // the library shapes have moved.
    if (_body != nullptr) _body->removeShape(this);
    cpBody* target = body != nullptr ? body->getCPBody() : sharedStaticBody();
    for (cpShape* shape : _libraryShapes) chipmunk::shapeSetBody(shape, target);
    _body = body;
}

void PhysicsShape::setMass(float mass) {
    // NaN needs its own test because it compares false with everything, so mass < 0 would let it
    // through.
    if (mass < 0 || std::isnan(mass)) return;
    if (_body != nullptr) {
        // The shape's old share is taken out and the new one put in. One call with the difference
        // would pass NaN when both masses are infinite, since infinity minus infinity is NaN.
        _body->addMass(-_mass);
        _body->addMass(mass);
    }
    _mass = mass;
}

void PhysicsShape::setMoment(float moment) {
    if (moment < 0 || std::isnan(moment)) return;
    if (_body != nullptr) {
        // Same exchange as in setMass: old share out, new share in, never a single difference.
        _body->addMoment(-_moment);
        _body->addMoment(moment);
    }
    _moment = moment;
}

// Mass follows density through setMass, so an attached body hears of it. With no area, a finite
// density is stored but the mass stays as it was. Density 2 on an area of 3 gives mass 6.
void PhysicsShape::setDensity(float density) {
    if (density < 0 || std::isnan(density)) return;
    _material.density = density;
    if (std::isinf(density)) {
        setMass(PHYSICS_INFINITY);
    } else if (_area > 0) {
        setMass(density * _area);
    }
}

void PhysicsShape::setRestitution(float restitution) {
    _material.restitution = restitution;
    for (cpShape* shape : _libraryShapes) chipmunk::shapeSetElasticity(shape, restitution);
}

void PhysicsShape::setFriction(float friction) {
    _material.friction = friction;
    for (cpShape* shape : _libraryShapes) chipmunk::shapeSetFriction(shape, friction);
}

void PhysicsShape::setMaterial(const ShapeMaterial& material) {
    // A negative or NaN density is dropped by setDensity and the old one stays, while restitution
    // and friction are still applied.
    setDensity(material.density);
    setRestitution(material.restitution);
    setFriction(material.friction);
}

void PhysicsShape::setSensor(bool sensor) {
    if (sensor != _sensor) {
        for (cpShape* shape : _libraryShapes) chipmunk::shapeSetSensor(shape, sensor);
    }
    _sensor = sensor;
}

void PhysicsShape::setGroup(int group) {
    if (group < 0) {
        for (cpShape* shape : _libraryShapes) chipmunk::shapeSetGroup(shape, group);
    }
    _group = group;
}

bool PhysicsShape::containsPoint(const Vec2& point) const {
    for (cpShape* shape : _libraryShapes) {
        if (chipmunk::shapeContainsPoint(shape, point)) return true;
    }
    return false;
}

void PhysicsShape::rescale(float scaleX, float scaleY) {
    // Compares with the scale the geometry really has. If applyScale refused an earlier change,
    // that scale was not recorded, so asking for the same one again makes a new attempt.
    if (std::fabs(_scaleX - scaleX) <= FLT_EPSILON && std::fabs(_scaleY - scaleY) <= FLT_EPSILON) return;
    // A zero scale would flatten the geometry for good (every later scale divides by it):
    // such a shape keeps its last size until its node has a usable scale again.
    if (scaleX == 0 || scaleY == 0 || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return;
    _newScaleX = scaleX;
    _newScaleY = scaleY;
    // The virtual call changes the geometry; area, mass and moment are then worked out from
    // whatever the library shapes hold, which is the old geometry if the change was refused.
    applyScale();
    _area = computeArea();
    // Written straight to the field rather than through setMass, so a body's totals are not
    // touched here. The moment comes after it because it depends on the mass.
    _mass = _material.density * _area;
    _moment = calculateDefaultMoment();
}

// Only records the scale. Overrides change their geometry first and call this on success, which
// keeps _scaleX and _scaleY true to the geometry; the next factor is computed from them.
void PhysicsShape::applyScale() {
    _scaleX = _newScaleX;
    _scaleY = _newScaleY;
}

// Changes the caller's array in place. The shift by center comes after the library's recentring,
// which would otherwise undo it.
void PhysicsShape::recenterPoints(Vec2* points, int count, const Vec2& center) {
    if (points == nullptr || count <= 0) return;
    chipmunk::recenterPolygon(points, count);
    if (center != Vec2::ZERO) {
        for (int i = 0; i < count; ++i) points[i] += center;
    }
}

Vec2 PhysicsShape::getPolyonCenter(const Vec2* points, int count) {
    return chipmunk::centroidForPolygon(points, count);
}

Vec2 PhysicsShape::centroidOf(const std::vector<Vec2>& points) {
    return chipmunk::centroidForPolygon(points.data(), static_cast<int>(points.size()));
}

bool PhysicsShape::initSegments(const Vec2* points, int count, const ShapeMaterial& material, float border,
                                bool closed, Type type) {
    if (count > 0 && points == nullptr) return false;
    // A closed outline has one segment per point, an open one has one fewer. Four points closed
    // give 4 segments, the last from points[3] back to points[0] through the modulo; open they
    // give 3. With a count of 0 the loop doesn't run, so the modulo never divides by zero, and the
    // shape is made with no segments.
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) {
        cpShape* segment = chipmunk::segmentNew(sharedStaticBody(), points[i], points[(i + 1) % count], border);
        // Segments attached so far stay in the list; createShape deletes the object and they are
        // freed with it.
        if (segment == nullptr) return false;
        attachLibraryShape(segment);
    }
    finishEdge(type, material);
    return true;
}

// Works in two passes: all new ends are computed and checked before the first segment is changed.
// One unusable segment therefore leaves the whole outline at its old size, and false tells the
// caller not to record the scale.
bool PhysicsShape::scaleSegments() {
    // The ends already carry the current scale, so only the ratio is applied: going from 2 to 3
    // multiplies by 1.5. The divisor can't be 0, because rescale turns zero scales away.
    const float fx = _newScaleX / _scaleX;
    const float fy = _newScaleY / _scaleY;
    std::vector<std::pair<Vec2, Vec2>> ends;
    for (cpShape* shape : _libraryShapes) {
        const Vec2 a = chipmunk::segmentGetA(shape);
        const Vec2 b = chipmunk::segmentGetB(shape);
        ends.emplace_back(Vec2(a.x * fx, a.y * fy), Vec2(b.x * fx, b.y * fy));
        if (!chipmunk::segmentEndpointsUsable(ends.back().first, ends.back().second)) return false;
    }
    for (size_t i = 0; i < ends.size(); ++i) {
        chipmunk::segmentSetEndpoints(_libraryShapes[i], ends[i].first, ends[i].second);
    }
    return true;
}

// ---- PhysicsShapeCircle --------------------------------------------------------------------------------

PhysicsShapeCircle* PhysicsShapeCircle::create(float radius, const ShapeMaterial& material, const Vec2& offset) {
    return createShape(new (std::nothrow) PhysicsShapeCircle(),
                       [&](PhysicsShapeCircle* shape) { return shape->init(radius, material, offset); });
}

bool PhysicsShapeCircle::init(float radius, const ShapeMaterial& material, const Vec2& offset) {
    cpShape* circle = chipmunk::circleNew(sharedStaticBody(), radius, offset);
    if (circle == nullptr) return false;
    attachLibraryShape(circle);
    finishSolid(Type::CIRCLE, material);
    return true;
}

float PhysicsShapeCircle::calculateArea(float radius) { return static_cast<float>(chipmunk::areaForCircle(radius)); }

float PhysicsShapeCircle::calculateMoment(float mass, float radius, const Vec2& offset) {
    // An infinite mass is answered without the library, whose arithmetic could turn infinity times
    // zero into NaN.
    if (std::isinf(mass)) return PHYSICS_INFINITY;
    return static_cast<float>(chipmunk::momentForCircle(mass, radius, offset));
}

float PhysicsShapeCircle::calculateDefaultMoment() {
    if (std::isinf(_mass)) return PHYSICS_INFINITY;
    cpShape* shape = _libraryShapes.front();
    // The offset is passed because the library keeps it apart from the radius; the polygon version
    // passes zero, as its vertices already contain the offset.
    return static_cast<float>(chipmunk::momentForCircle(_mass, chipmunk::circleGetRadius(shape),
                                                        chipmunk::circleGetOffset(shape)));
}

Vec2 PhysicsShapeCircle::getOffset() { return chipmunk::circleGetOffset(_libraryShapes.front()); }

float PhysicsShapeCircle::computeArea() {
    return static_cast<float>(chipmunk::areaForCircle(chipmunk::circleGetRadius(_libraryShapes.front())));
}

float PhysicsShapeCircle::getRadius() const {
    return static_cast<float>(chipmunk::circleGetRadius(_libraryShapes.front()));
}

void PhysicsShapeCircle::rescale(float scaleX, float scaleY) {
    // A circle can't become an ellipse, so unequal scales are ignored and the last size stays. The
    // comparison is exact.
    if (scaleX != scaleY) return;
    PhysicsShape::rescale(scaleX, scaleY);
}

void PhysicsShapeCircle::applyScale() {
    // The absolute value keeps the radius positive under a negative scale: going from 1 to -2
    // gives factor 2, so radius 5 becomes 10.
    const float factor = std::fabs(_newScaleX / _scaleX);
    cpShape* shape = _libraryShapes.front();
    if (chipmunk::circleSetRadiusAndOffset(shape, chipmunk::circleGetRadius(shape) * factor,
                                           chipmunk::circleGetOffset(shape) * factor)) {
        PhysicsShape::applyScale();
    }
}

// ---- PhysicsShapePolygon -------------------------------------------------------------------------------

std::vector<Vec2> PhysicsShapePolygon::usablePolygon(const Vec2* points, int count, const Vec2& offset) {
    if (points == nullptr || count < 3) {
        log("physics: a polygon needs at least three points, got %d", points == nullptr ? 0 : count);
        return {};
    }
    // Done before any geometry test, since NaN or infinite coordinates would make the turn and
    // area results meaningless.
    if (!allFinite(points, count) || !std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        log("physics: a polygon point is not a finite number");
        return {};
    }
    std::vector<Vec2> moved(points, points + count);
    for (Vec2& p : moved) p += offset;
    // A good outline is returned in the caller's point order, which PhysicsShapeBox::getSize
    // depends on. Anything else, such as counter-clockwise or concave input, is replaced by its
    // hull, which may have fewer points in another order.
    if (isClockwiseConvex(moved) && chipmunk::polygonOutlineUsable(moved)) return moved;
    std::vector<Vec2> hull = chipmunk::convexHull(moved.data(), count);
    // The negated comparison also rejects an area that is NaN.
    if (hull.size() < 3 || !(chipmunk::areaForPolygon(hull.data(), static_cast<int>(hull.size())) > 0.0)) {
        log("physics: a polygon of %d points has no area or lies out of reach", count);
        return {};
    }
    if (!chipmunk::polygonOutlineUsable(hull)) {
        log("physics: a polygon of %d points is out of reach or too thin to collide", count);
        return {};
    }
    log("physics: %d points are not a clockwise convex polygon: using their convex hull of %d points", count,
        static_cast<int>(hull.size()));
    return hull;
}

PhysicsShapePolygon* PhysicsShapePolygon::create(const Vec2* points, int count, const ShapeMaterial& material,
                                                 const Vec2& offset) {
    return createShape(new (std::nothrow) PhysicsShapePolygon(), [&](PhysicsShapePolygon* shape) {
        return shape->init(points, count, material, offset, Type::POLYGON);
    });
}

bool PhysicsShapePolygon::init(const Vec2* points, int count, const ShapeMaterial& material, const Vec2& offset,
                               Type type) {
    std::vector<Vec2> polygon = usablePolygon(points, count, offset);
    if (polygon.empty()) return false;
    cpShape* shape = chipmunk::polygonNew(sharedStaticBody(), polygon);
    if (shape == nullptr) return false;
    attachLibraryShape(shape);
    finishSolid(type, material);
    return true;
}

float PhysicsShapePolygon::calculateArea(const Vec2* points, int count) {
    return static_cast<float>(chipmunk::areaForPolygon(points, count));
}

float PhysicsShapePolygon::calculateMoment(float mass, const Vec2* points, int count, const Vec2& offset) {
    if (std::isinf(mass)) return PHYSICS_INFINITY;
    return static_cast<float>(chipmunk::momentForPolygon(mass, points, count, offset));
}

float PhysicsShapePolygon::calculateDefaultMoment() {
    if (std::isinf(_mass)) return PHYSICS_INFINITY;
    std::vector<Vec2> vertices = chipmunk::polygonGetVertices(_libraryShapes.front());
    // The offset is zero because usablePolygon already added it to the vertices.
    return static_cast<float>(
        chipmunk::momentForPolygon(_mass, vertices.data(), static_cast<int>(vertices.size()), Vec2::ZERO));
}

Vec2 PhysicsShapePolygon::getCenter() { return centroidOf(chipmunk::polygonGetVertices(_libraryShapes.front())); }

float PhysicsShapePolygon::computeArea() {
    std::vector<Vec2> vertices = chipmunk::polygonGetVertices(_libraryShapes.front());
    return static_cast<float>(chipmunk::areaForPolygon(vertices.data(), static_cast<int>(vertices.size())));
}

void PhysicsShapePolygon::applyScale() {
    // Ratios from the applied scale to the new one. A change from (1,1) to (-1,1) gives a product
    // of -1, a mirror, and the order is reversed below. A change to (-1,-1) gives 1: that is a
    // half turn, which keeps the winding, so the order stays.
    const float fx = _newScaleX / _scaleX;
    const float fy = _newScaleY / _scaleY;
    cpShape* shape = _libraryShapes.front();
    std::vector<Vec2> vertices = chipmunk::polygonGetVertices(shape);
    for (Vec2& v : vertices) v = Vec2(v.x * fx, v.y * fy);
    // A mirror turns the winding around; reversing the order turns it back.
    if (fx * fy < 0 && vertices.size() >= 2) {
        for (size_t i = 0; i < vertices.size() / 2; ++i) std::swap(vertices[i], vertices[vertices.size() - 1 - i]);
    }
    // An outline the library could not use keeps the last one.
    if (chipmunk::polygonSetVertices(shape, vertices)) PhysicsShape::applyScale();
}

Vec2 PhysicsShapePolygon::getPoint(int i) const {
    cpShape* shape = _libraryShapes.front();
    // A bad index is logged and answered with the zero vector, which a caller can't tell from a
    // real vertex at the origin.
    if (i < 0 || i >= chipmunk::polygonGetCount(shape)) {
        log("physics: polygon point %d is out of range (%d points)", i, chipmunk::polygonGetCount(shape));
        return Vec2::ZERO;
    }
    return chipmunk::polygonGetVertex(shape, i);
}

// The caller's array must have room for getPointsCount() points; no size is passed or checked.
void PhysicsShapePolygon::getPoints(Vec2* outPoints) const {
    if (outPoints == nullptr) return;
    std::vector<Vec2> vertices = chipmunk::polygonGetVertices(_libraryShapes.front());
    for (size_t i = 0; i < vertices.size(); ++i) outPoints[i] = vertices[i];
}

int PhysicsShapePolygon::getPointsCount() const { return chipmunk::polygonGetCount(_libraryShapes.front()); }

// ---- PhysicsShapeBox -----------------------------------------------------------------------------------

PhysicsShapeBox* PhysicsShapeBox::create(const Size& size, const ShapeMaterial& material, const Vec2& offset) {
    const float w = size.width / 2;
    const float h = size.height / 2;
    // Clockwise from the lower left, so usablePolygon can take a box with positive sides as it is,
    // without going through the hull.
    const Vec2 corners[4] = {Vec2(-w, -h), Vec2(-w, h), Vec2(w, h), Vec2(w, -h)};
    return createShape(new (std::nothrow) PhysicsShapeBox(), [&](PhysicsShapeBox* shape) {
        return shape->init(corners, 4, material, offset, Type::BOX);
    });
}

Size PhysicsShapeBox::getSize() const {
    cpShape* shape = _libraryShapes.front();
    // Relies on the corner order set in create. A 4 by 2 box has corners 0 to 2 at (-2,-1),
    // (-2,1), (2,1): 1 to 2 measures 4, the width, and 0 to 1 measures 2, the height. The reversal
    // after a mirror keeps this true, because corners 1 and 2 then just change places.
    return Size(chipmunk::polygonGetVertex(shape, 1).distance(chipmunk::polygonGetVertex(shape, 2)),
                chipmunk::polygonGetVertex(shape, 0).distance(chipmunk::polygonGetVertex(shape, 1)));
}

// ---- edges ---------------------------------------------------------------------------------------------

PhysicsShapeEdgeSegment* PhysicsShapeEdgeSegment::create(const Vec2& a, const Vec2& b, const ShapeMaterial& material,
                                                         float border) {
    const Vec2 ends[2] = {a, b};
    return createShape(new (std::nothrow) PhysicsShapeEdgeSegment(), [&](PhysicsShapeEdgeSegment* shape) {
        return shape->initSegments(ends, 2, material, border, false, Type::EDGESEGMENT);
    });
}

Vec2 PhysicsShapeEdgeSegment::getCenter() {
    cpShape* shape = _libraryShapes.front();
    return (chipmunk::segmentGetA(shape) + chipmunk::segmentGetB(shape)) / 2;
}

void PhysicsShapeEdgeSegment::applyScale() {
    if (scaleSegments()) PhysicsShape::applyScale();
}

// Reads the transformed ends, while getCenter and scaleSegments use the untransformed ones, so the
// two kinds of result must not be mixed.
Vec2 PhysicsShapeEdgeSegment::getPointA() const { return chipmunk::segmentGetTransformedA(_libraryShapes.front()); }
Vec2 PhysicsShapeEdgeSegment::getPointB() const { return chipmunk::segmentGetTransformedB(_libraryShapes.front()); }

PhysicsShapeEdgePolygon* PhysicsShapeEdgePolygon::create(const Vec2* points, int count,
                                                         const ShapeMaterial& material, float border) {
    return createShape(new (std::nothrow) PhysicsShapeEdgePolygon(), [&](PhysicsShapeEdgePolygon* shape) {
        return shape->initSegments(points, count, material, border, true, Type::EDGEPOLYGON);
    });
}

Vec2 PhysicsShapeEdgePolygon::getCenter() {
    // Each segment starts where the one before it ended, so the start points alone make up the
    // full outline.
    std::vector<Vec2> starts(_libraryShapes.size());
    getPoints(starts.data());
    return centroidOf(starts);
}

void PhysicsShapeEdgePolygon::applyScale() {
    if (scaleSegments()) PhysicsShape::applyScale();
}

void PhysicsShapeEdgePolygon::getPoints(Vec2* outPoints) const {
    if (outPoints == nullptr) return;
    for (size_t i = 0; i < _libraryShapes.size(); ++i) outPoints[i] = chipmunk::segmentGetA(_libraryShapes[i]);
}

int PhysicsShapeEdgePolygon::getPointsCount() const { return static_cast<int>(_libraryShapes.size()); }

PhysicsShapeEdgeBox* PhysicsShapeEdgeBox::create(const Size& size, const ShapeMaterial& material, float border,
                                                 const Vec2& offset) {
    const float w = size.width / 2;
    const float h = size.height / 2;
    // The offset is added to the corners here because initSegments takes none. These run
    // counter-clockwise, unlike the solid box's, which does no harm as edges don't pass through
    // usablePolygon.
    const Vec2 corners[4] = {Vec2(offset.x - w, offset.y - h), Vec2(offset.x + w, offset.y - h),
                             Vec2(offset.x + w, offset.y + h), Vec2(offset.x - w, offset.y + h)};
    return createShape(new (std::nothrow) PhysicsShapeEdgeBox(), [&](PhysicsShapeEdgeBox* shape) {
        return shape->initSegments(corners, 4, material, border, true, Type::EDGEBOX);
    });
}

PhysicsShapeEdgeChain* PhysicsShapeEdgeChain::create(const Vec2* points, int count, const ShapeMaterial& material,
                                                     float border) {
    return createShape(new (std::nothrow) PhysicsShapeEdgeChain(), [&](PhysicsShapeEdgeChain* shape) {
        return shape->initSegments(points, count, material, border, false, Type::EDGECHAIN);
    });
}

Vec2 PhysicsShapeEdgeChain::getCenter() {
    // Sized by getPointsCount, one more than the number of segments, because getPoints also writes
    // the closing end.
    std::vector<Vec2> points(static_cast<size_t>(getPointsCount()));
    getPoints(points.data());
    return centroidOf(points);
}

void PhysicsShapeEdgeChain::applyScale() {
    if (scaleSegments()) PhysicsShape::applyScale();
}

void PhysicsShapeEdgeChain::getPoints(Vec2* outPoints) const {
    // An empty chain has no last segment, and back() on an empty vector is undefined.
    if (outPoints == nullptr || _libraryShapes.empty()) return;
    for (size_t i = 0; i < _libraryShapes.size(); ++i) outPoints[i] = chipmunk::segmentGetA(_libraryShapes[i]);
    // The starts cover all points but the last, which is only the end of the final segment: 3
    // segments give starts 0 to 2 and this line writes point 3.
    outPoints[_libraryShapes.size()] = chipmunk::segmentGetB(_libraryShapes.back());
}

int PhysicsShapeEdgeChain::getPointsCount() const {
    // An open chain has one more point than segments, but a chain without segments reports 0,
    // matching getPoints, which then writes nothing.
    return _libraryShapes.empty() ? 0 : static_cast<int>(_libraryShapes.size()) + 1;
}

} // namespace tessera
