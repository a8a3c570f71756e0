// The world's debug overlay: shapes in translucent red with red outlines, joints as blue
// lines between green anchor dots, all in world coordinates on one draw node.

#include <cmath>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsJoint.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {

const Color4F kShapeFill(1.0f, 0.0f, 0.0f, 0.3f);
const Color4F kShapeOutline(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F kJointLine(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F kJointPoint(0.0f, 1.0f, 0.0f, 1.0f);
// Twelve corners put one every 30 degrees.
constexpr int kCircleCorners = 12;

// Constraint points are stored relative to one of the two bodies, so onBodyA has to name the body
// that the point belongs to; with the wrong one the point would be turned and shifted by the other
// body's transform.
Vec2 worldPoint(const cpConstraint* constraint, chipmunk::Point point, bool onBodyA) {
    cpBody* body = onBodyA ? chipmunk::constraintGetBodyA(constraint) : chipmunk::constraintGetBodyB(constraint);
    return chipmunk::bodyLocalToWorld(body, chipmunk::constraintGetPoint(constraint, point));
}

} // namespace

// Takes its own reference to the node, so the pointer stays valid even if the scene lets go of it.
// The node joins the scene running at this moment; with none running it is kept unattached.
PhysicsDebugDraw::PhysicsDebugDraw(PhysicsWorld& world) : _drawNode(DrawNode::create(2)), _world(world) {
    if (_drawNode == nullptr) return;
    _drawNode->retain();
    Scene* running = EngineServices::getInstance()->getRunningScene();
    if (running != nullptr) running->addChild(_drawNode);
}

PhysicsDebugDraw::~PhysicsDebugDraw() {
    if (_drawNode == nullptr) return;
    // Detaching comes before the release, so the node is still held by this object while its
    // parent drops it.
    _drawNode->removeFromParent();
    _drawNode->release();
}

// Starts a frame by wiping the last one. False means that there is no node, and the caller must
// then skip drawShape and drawJoint, which use it unchecked.
bool PhysicsDebugDraw::beginFrame() {
    if (_drawNode == nullptr) return false;
    _drawNode->clear();
    return true;
}

void PhysicsDebugDraw::drawShape(PhysicsShape& shape) {
    // One engine shape may consist of several library shapes, each drawn by its own kind.
    for (cpShape* libraryShape : shape.getLibraryShapes()) {
        cpBody* body = chipmunk::shapeGetBody(libraryShape);
        switch (chipmunk::shapeKind(libraryShape)) {
        case chipmunk::ShapeKind::CIRCLE: {
            // The offset is relative to the body, so the circle's centre follows the body's
            // rotation as well as its position.
            const Vec2 centre = chipmunk::bodyLocalToWorld(body, chipmunk::circleGetOffset(libraryShape));
            const float radius = static_cast<float>(chipmunk::circleGetRadius(libraryShape));
            Vec2 corners[kCircleCorners];
            for (int i = 0; i < kCircleCorners; ++i) {
                // For i = 3 this is 3 * pi / 12 * 2 = pi / 2, the corner straight above the
                // centre. The last corner is at 330 degrees, so the first is not repeated.
                const float a = static_cast<float>(i * M_PI / kCircleCorners * 2);
                corners[i] = centre + Vec2(std::cos(a), std::sin(a)) * radius;
            }
            _drawNode->drawPolygon(corners, kCircleCorners, kShapeFill, 1, kShapeOutline);
            break;
        }
        case chipmunk::ShapeKind::SEGMENT: {
            const double radius = chipmunk::segmentGetRadius(libraryShape);
            // The transformed ends are already in world coordinates, unlike circle offsets and
            // polygon vertices, so no body transform is applied. A radius of exactly zero is drawn
            // as 1 to stay visible.
            _drawNode->drawSegment(chipmunk::segmentGetTransformedA(libraryShape),
                                   chipmunk::segmentGetTransformedB(libraryShape),
                                   radius == 0.0 ? 1.0f : static_cast<float>(radius), kShapeOutline);
            break;
        }
        case chipmunk::ShapeKind::POLYGON: {
            std::vector<Vec2> vertices = chipmunk::polygonGetVertices(libraryShape);
            // Changes the local vector in place; the library's own vertices stay relative to the
            // body.
            for (Vec2& v : vertices) v = chipmunk::bodyLocalToWorld(body, v);
            _drawNode->drawPolygon(vertices.data(), static_cast<int>(vertices.size()), kShapeFill, 1, kShapeOutline);
            break;
        }
        }
    }
}

void PhysicsDebugDraw::drawJoint(PhysicsJoint& joint) {
    using chipmunk::ConstraintKind;
    using chipmunk::Point;
    for (cpConstraint* constraint : joint.getConstraints()) {
        const ConstraintKind kind = chipmunk::constraintKind(constraint);
        // These three kinds act between two anchors, so a line joins them. Kinds that deal only
        // with angles, such as gears and motors, match no branch and draw nothing.
        if (kind == ConstraintKind::PIN || kind == ConstraintKind::SLIDE || kind == ConstraintKind::DAMPED_SPRING) {
            const Vec2 a = worldPoint(constraint, Point::ANCHOR_A, true);
            const Vec2 b = worldPoint(constraint, Point::ANCHOR_B, false);
            _drawNode->drawSegment(a, b, 1, kJointLine);
            _drawNode->drawDot(a, 2, kJointPoint);
            _drawNode->drawDot(b, 2, kJointPoint);
        } else if (kind == ConstraintKind::PIVOT) {
            // Both anchors of a pivot are drawn: the dots coincide while it holds and drift apart
            // when it is strained.
            _drawNode->drawDot(worldPoint(constraint, Point::ANCHOR_A, true), 2, kJointPoint);
            _drawNode->drawDot(worldPoint(constraint, Point::ANCHOR_B, false), 2, kJointPoint);
        } else if (kind == ConstraintKind::GROOVE) {
            // Both groove ends belong to body A, and the anchor sliding along it belongs to body
            // B.
            _drawNode->drawSegment(worldPoint(constraint, Point::GROOVE_A, true),
                                   worldPoint(constraint, Point::GROOVE_B, true), 1, kJointLine);
            _drawNode->drawDot(worldPoint(constraint, Point::ANCHOR_B, false), 2, kJointPoint);
        }
    }
}

} // namespace tessera
