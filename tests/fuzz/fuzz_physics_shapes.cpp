// libFuzzer target: shapes and bodies built from arbitrary numbers, as scripts can hand them
// over (point arrays, sizes, radii, materials, masses, velocities, placements and scales,
// NaN and infinity included), put into a space and stepped. Nothing may stop the process.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsBody.h"
#include "tessera/physics/TSPhysicsShape.h"

namespace {

using namespace tessera;

// Turns the input bytes into a small physics space. One reader is passed by reference through the
// gravity, shape and body reads, so what a value becomes depends on how many bytes were taken
// before it. The entry point queries each shape, attaches it to a body of its own, and steps the
// space only once the bodies are set up. Reads past the end give zero instead of failing, so a
// short input still yields complete calls.
class FuzzPhysicsReader {
public:
    FuzzPhysicsReader(const uint8_t* data, size_t size) : _data(data), _size(size) {}
    bool more() const { return _at < _size; }
    uint8_t byte() { return _at < _size ? _data[_at++] : 0; }
    float number() {
        float value = 0;
        if (_at + sizeof(value) <= _size) std::memcpy(&value, _data + _at, sizeof(value));
        // Advances even when fewer than four bytes are left: with 6 bytes, the second call returns
        // 0 and moves _at to 8, so more() turns false and the last two bytes are dropped.
        _at += sizeof(value);
        return value;
    }
    Vec2 point() {
        // A named local fixes x as the first read, since C++ leaves the evaluation order of
        // arguments open.
        const float x = number();
        return Vec2(x, number());
    }

private:
    const uint8_t* _data;
    size_t _size;
    size_t _at = 0;
};

PhysicsShape* fuzzShape(FuzzPhysicsReader& in) {
    const int kind = in.byte() % 7;
    // 0 to 9 points, read for every kind, even those that ignore them: a byte of 23 gives 3 points
    // and takes 24 more bytes.
    std::vector<Vec2> points(in.byte() % 10);
    for (Vec2& p : points) p = in.point();
    const int count = static_cast<int>(points.size());
    const ShapeMaterial material(in.number(), in.number(), in.number());
    switch (kind) {
    case 0: return PhysicsShapePolygon::create(points.data(), count, material, in.point());
    case 1: return PhysicsShapeEdgeChain::create(points.data(), count, material, in.number());
    case 2: return PhysicsShapeEdgePolygon::create(points.data(), count, material, in.number());
    case 3: return PhysicsShapeCircle::create(in.number(), material, in.point());
    case 4: {
        const float w = in.number();
        return PhysicsShapeBox::create(Size(w, in.number()), material, in.point());
    }
    case 5: {
        const Vec2 a = in.point();
        return PhysicsShapeEdgeSegment::create(a, in.point(), material, in.number());
    }
    default: {
        const float w = in.number();
        return PhysicsShapeEdgeBox::create(Size(w, in.number()), material, in.number(), in.point());
    }
    }
}

void readShape(PhysicsShape* shape, FuzzPhysicsReader& in) {
    shape->getCenter();
    shape->getOffset();
    shape->containsPoint(in.point());
    if (auto* polygon = dynamic_cast<PhysicsShapePolygon*>(shape)) {
        std::vector<Vec2> points(static_cast<size_t>(polygon->getPointsCount()));
        polygon->getPoints(points.data());
        // The index runs from -2 to 253, so it can fall on either side of the valid range.
        polygon->getPoint(in.byte() - 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool("fuzz physics");
    FuzzPhysicsReader in(data, size);
    cpSpace* space = chipmunk::spaceNew();
    chipmunk::spaceSetGravity(space, in.point());
    std::vector<PhysicsBody*> bodies;
    // Each round takes at least one byte, so the loop ends even if every shape comes back null.
    while (in.more() && bodies.size() < 6) {
        PhysicsShape* shape = fuzzShape(in);
        if (shape == nullptr) continue;
        readShape(shape, in);
        PhysicsBody* body = PhysicsBody::create();
        body->addShape(shape);
        body->setMass(in.number());
        body->setMoment(in.number());
        body->setBodyPosition(in.number(), in.number());
        body->setBodyRotation(in.number());
        const float sx = in.number();
        body->setBodyScale(sx, in.number());
        body->setVelocity(in.point());
        body->applyImpulse(in.point(), in.point());
        body->setVelocityLimit(in.number());
        if (in.byte() & 1) body->setDynamic(false);
        // Into the space as a world puts bodies there.
        if (body->isDynamic()) chipmunk::spaceAddBody(space, body->getCPBody());
        // Done for non-dynamic bodies too, whose shapes enter the space although the body was not
        // added above.
        for (cpShape* libraryShape : shape->getLibraryShapes()) chipmunk::spaceAddShape(space, libraryShape);
        bodies.push_back(body);
    }
    for (int i = 0; i < 8; ++i) chipmunk::spaceStep(space, 1.0 / 60);
    for (PhysicsBody* body : bodies) {
        for (PhysicsShape* shape : body->getShapes()) {
            // Library shapes leave the space ahead of their body, and before the space is freed.
            for (cpShape* libraryShape : shape->getLibraryShapes()) chipmunk::spaceRemoveShape(space, libraryShape);
        }
        chipmunk::spaceRemoveBody(space, body->getCPBody());
    }
    chipmunk::spaceFree(space);
    return 0;
}
