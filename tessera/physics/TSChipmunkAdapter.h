#pragma once
// The one door to the physics library (Chipmunk 7, double precision). The physics classes
// are written against the library's older interface; this adapter maps what changed and
// keeps the library's fatal checks out of reach:
// - engine values are single precision and cross here into the library's doubles;
// - polygons are handed in and read back in the engine's clockwise winding (the library
//   winds counter-clockwise internally) and built raw, never through its hull;
// - an infinite mass makes a dynamic body a kinematic library body until the mass is
//   finite again; static bodies take no mass or moment writes;
// - velocity limits (gone from the library) are kept here and applied by the velocity
//   functions, and forces and torque persist across steps until reset;
// - every change to a locked space (an add, a removal, a body type change, a reindex, a
//   free of something still in the space) waits for the end of the step or query;
// - non-finite values, negative material values, places and sizes out of reach, slivers
//   and other inputs the library would stop the process on are refused with a log line.
// Private to tessera/physics: no public header includes this one.

#include <functional>
#include <vector>

#include "tessera/core/math/TSVec2.h"

struct cpSpace;
struct cpBody;
struct cpShape;
struct cpConstraint;
struct cpArbiter;

namespace tessera {
namespace chipmunk {

// ---- space -------------------------------------------------------------------------------------

// The world's collision callbacks; `data` is the world.
struct CollisionCallbacks {
    bool (*begin)(cpArbiter*, void* data) = nullptr;
    bool (*preSolve)(cpArbiter*, void* data) = nullptr;
    void (*postSolve)(cpArbiter*, void* data) = nullptr;
    void (*separate)(cpArbiter*, void* data) = nullptr;
};

cpSpace* spaceNew();
// Removes nothing: empty the space first.
void spaceFree(cpSpace* space);
void spaceSetGravity(cpSpace* space, const Vec2& gravity);
// Installs the callbacks as the space's default collision handler.
void spaceSetCollisionCallbacks(cpSpace* space, const CollisionCallbacks& callbacks, void* data);
void spaceStep(cpSpace* space, double dt);
bool spaceIsLocked(const cpSpace* space);

bool spaceContainsBody(cpSpace* space, cpBody* body);
void spaceAddBody(cpSpace* space, cpBody* body);
void spaceRemoveBody(cpSpace* space, cpBody* body);
bool spaceContainsShape(cpSpace* space, cpShape* shape);
void spaceAddShape(cpSpace* space, cpShape* shape);
void spaceRemoveShape(cpSpace* space, cpShape* shape);
bool spaceContainsConstraint(cpSpace* space, cpConstraint* constraint);
void spaceAddConstraint(cpSpace* space, cpConstraint* constraint);
void spaceRemoveConstraint(cpSpace* space, cpConstraint* constraint);

// Queries over every shape (all categories, no group). The callbacks get the library's
// reports in its order.
void spaceSegmentQuery(cpSpace* space, const Vec2& start, const Vec2& end,
                       const std::function<void(cpShape*, const Vec2& normal, double fraction)>& report);
void spaceBoxQuery(cpSpace* space, const Vec2& lower, const Vec2& upper, const std::function<void(cpShape*)>& report);
// Shapes that contain the point (distance 0).
void spacePointQuery(cpSpace* space, const Vec2& point, const std::function<void(cpShape*)>& report);
cpShape* spacePointQueryNearest(cpSpace* space, const Vec2& point);

// ---- bodies ------------------------------------------------------------------------------------

// A dynamic body (kinematic while the mass is infinite) with the standard velocity
// function and no limits; owner is what bodyGetOwner gives back.
cpBody* bodyNew(float mass, float moment, void* owner);
cpBody* bodyNewStatic();
void bodyFree(cpBody* body);
void* bodyGetOwner(const cpBody* body);
cpSpace* bodyGetSpace(const cpBody* body);

// The body as the engine sees it: static, or dynamic with its mass and moment (a library
// kinematic body while the mass is infinite). Deferred while the body's space is locked.
void bodySetStatic(cpBody* body);
void bodySetDynamic(cpBody* body, float mass, float moment);
// Ignored for static bodies (kept for the next switch to dynamic) and for values the
// library refuses (zero, negative or NaN).
void bodySetMass(cpBody* body, float mass);
void bodySetMoment(cpBody* body, float moment);
double bodyGetMass(const cpBody* body);
double bodyGetMoment(const cpBody* body);
bool bodyIsStatic(const cpBody* body);

Vec2 bodyGetPosition(const cpBody* body);
// The position in double precision, for local/world conversions.
void bodyGetPositionExact(const cpBody* body, double* x, double* y);
void bodySetPosition(cpBody* body, const Vec2& position);
// Radians, counter-clockwise.
double bodyGetAngle(const cpBody* body);
void bodySetAngle(cpBody* body, double angle);
Vec2 bodyLocalToWorld(const cpBody* body, const Vec2& point);
Vec2 bodyWorldToLocal(const cpBody* body, const Vec2& point);

Vec2 bodyGetVelocity(const cpBody* body);
void bodySetVelocity(cpBody* body, const Vec2& velocity);
double bodyGetAngularVelocity(const cpBody* body);
void bodySetAngularVelocity(cpBody* body, double velocity);
Vec2 bodyGetVelocityAtLocalPoint(const cpBody* body, const Vec2& point);
Vec2 bodyGetVelocityAtWorldPoint(const cpBody* body, const Vec2& point);
double bodyGetVelocityLimit(const cpBody* body);
void bodySetVelocityLimit(cpBody* body, double limit);
double bodyGetAngularVelocityLimit(const cpBody* body);
void bodySetAngularVelocityLimit(cpBody* body, double limit);
// With gravity off the velocity function integrates with zero gravity.
void bodySetGravityEnabled(cpBody* body, bool enabled);

// Adds to the force that persists until bodyResetForces; offset relative to the body's
// position, in world orientation.
void bodyApplyForce(cpBody* body, const Vec2& force, const Vec2& offset);
void bodyApplyImpulse(cpBody* body, const Vec2& impulse, const Vec2& offset);
void bodyResetForces(cpBody* body);
void bodySetTorque(cpBody* body, double torque);

void bodyActivate(cpBody* body);
bool bodyIsSleeping(const cpBody* body);
// False (and a log line) when the library cannot put the body to sleep: no space, a
// locked space, sleeping not enabled on the space, or a body that is not dynamic.
bool bodySleep(cpBody* body);

// ---- shapes ------------------------------------------------------------------------------------

cpShape* circleNew(cpBody* body, double radius, const Vec2& offset);
cpShape* segmentNew(cpBody* body, const Vec2& a, const Vec2& b, double radius);
// Points in the engine's winding (clockwise), convex: the caller checks.
cpShape* polygonNew(cpBody* body, const std::vector<Vec2>& clockwisePoints);
// Deferred while the shape is in a locked space.
void shapeFree(cpShape* shape);
cpBody* shapeGetBody(const cpShape* shape);
// Deferred while the shape is in a locked space (the shape must not be in a space otherwise).
void shapeSetBody(cpShape* shape, cpBody* body);
cpSpace* shapeGetSpace(const cpShape* shape);
// Negative groups only: the library skips pairs of one group; 0 clears it.
void shapeSetGroup(cpShape* shape, int group);
int shapeGetLibraryGroup(const cpShape* shape);
void shapeSetSensor(cpShape* shape, bool sensor);
// Negative or NaN values are refused.
void shapeSetElasticity(cpShape* shape, double elasticity);
void shapeSetFriction(cpShape* shape, double friction);
bool shapeContainsPoint(const cpShape* shape, const Vec2& point);

enum class ShapeKind { CIRCLE, SEGMENT, POLYGON };
ShapeKind shapeKind(const cpShape* shape);

double circleGetRadius(const cpShape* shape);
Vec2 circleGetOffset(const cpShape* shape);
// False (nothing changed) for geometry the library cannot use.
bool circleSetRadiusAndOffset(cpShape* shape, double radius, const Vec2& offset);
Vec2 segmentGetA(const cpShape* shape);
Vec2 segmentGetB(const cpShape* shape);
double segmentGetRadius(const cpShape* shape);
// End points in world coordinates as the library last transformed them.
Vec2 segmentGetTransformedA(const cpShape* shape);
Vec2 segmentGetTransformedB(const cpShape* shape);
// Finite, within reach and not shorter than the smallest feature the library keeps apart.
bool segmentEndpointsUsable(const Vec2& a, const Vec2& b);
void segmentSetEndpoints(cpShape* shape, const Vec2& a, const Vec2& b);
int polygonGetCount(const cpShape* shape);
// Vertex i in the engine's winding; i must be in range.
Vec2 polygonGetVertex(const cpShape* shape, int i);
std::vector<Vec2> polygonGetVertices(const cpShape* shape);
// False (nothing changed) for an outline the library cannot use.
bool polygonSetVertices(cpShape* shape, const std::vector<Vec2>& clockwisePoints);
// Three or more points within reach whose edges are all long enough.
bool polygonOutlineUsable(const std::vector<Vec2>& clockwisePoints);

// ---- geometry helpers --------------------------------------------------------------------------

double areaForCircle(double radius);
double momentForCircle(double mass, double radius, const Vec2& offset);
// Positive for the engine's clockwise winding.
double areaForPolygon(const Vec2* points, int count);
double momentForPolygon(double mass, const Vec2* points, int count, const Vec2& offset);
// (0, 0) for no points.
Vec2 centroidForPolygon(const Vec2* points, int count);
// Moves the points so that their centroid is at the origin.
void recenterPolygon(Vec2* points, int count);
// The convex hull of the points in the engine's winding; empty for fewer than 3 points.
std::vector<Vec2> convexHull(const Vec2* points, int count);

// ---- constraints -------------------------------------------------------------------------------

enum class ConstraintKind { PIN, SLIDE, PIVOT, GROOVE, DAMPED_SPRING, DAMPED_ROTARY_SPRING, ROTARY_LIMIT, RATCHET,
                            GEAR, SIMPLE_MOTOR, OTHER };

cpConstraint* pivotJointNew(cpBody* a, cpBody* b, const Vec2& worldPivot);
cpConstraint* pivotJointNew2(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB);
cpConstraint* pinJointNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB);
cpConstraint* slideJointNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB, double min, double max);
cpConstraint* grooveJointNew(cpBody* a, cpBody* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchorB);
cpConstraint* dampedSpringNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB, double restLength,
                              double stiffness, double damping);
cpConstraint* dampedRotarySpringNew(cpBody* a, cpBody* b, double restAngle, double stiffness, double damping);
cpConstraint* rotaryLimitJointNew(cpBody* a, cpBody* b, double min, double max);
cpConstraint* ratchetJointNew(cpBody* a, cpBody* b, double phase, double ratchet);
cpConstraint* gearJointNew(cpBody* a, cpBody* b, double phase, double ratio);
cpConstraint* simpleMotorNew(cpBody* a, cpBody* b, double rate);
// Deferred while the constraint is in a locked space.
void constraintFree(cpConstraint* constraint);
ConstraintKind constraintKind(const cpConstraint* constraint);
cpBody* constraintGetBodyA(const cpConstraint* constraint);
cpBody* constraintGetBodyB(const cpConstraint* constraint);
cpSpace* constraintGetSpace(const cpConstraint* constraint);
double constraintGetMaxForce(const cpConstraint* constraint);
// Negative or NaN forces are refused.
void constraintSetMaxForce(cpConstraint* constraint, double force);
void constraintSetErrorBias(cpConstraint* constraint, double bias);

// A parameter of a constraint kind; reading or writing one the constraint's kind does not
// have gives 0 and writes nothing. Writes wake both bodies.
enum class Param { MIN, MAX, DISTANCE, REST_LENGTH, REST_ANGLE, STIFFNESS, DAMPING, ANGLE, PHASE, RATCHET, RATIO, RATE };
enum class Point { ANCHOR_A, ANCHOR_B, GROOVE_A, GROOVE_B };
double constraintGet(const cpConstraint* constraint, Param param);
void constraintSet(cpConstraint* constraint, Param param, double value);
Vec2 constraintGetPoint(const cpConstraint* constraint, Point point);
void constraintSetPoint(cpConstraint* constraint, Point point, const Vec2& value);

// ---- arbiters ----------------------------------------------------------------------------------

// The pair in the order the arbiter reports it (swapped when the library swapped it).
void arbiterGetShapes(const cpArbiter* arbiter, cpShape** a, cpShape** b);
void* arbiterGetUserData(const cpArbiter* arbiter);
void arbiterSetUserData(cpArbiter* arbiter, void* data);
int arbiterGetCount(const cpArbiter* arbiter);
// Contact point i: the middle of the two surface points.
Vec2 arbiterGetPoint(const cpArbiter* arbiter, int i);
Vec2 arbiterGetNormal(const cpArbiter* arbiter);
double arbiterGetRestitution(const cpArbiter* arbiter);
void arbiterSetRestitution(cpArbiter* arbiter, double restitution);
double arbiterGetFriction(const cpArbiter* arbiter);
void arbiterSetFriction(cpArbiter* arbiter, double friction);
Vec2 arbiterGetSurfaceVelocity(const cpArbiter* arbiter);
void arbiterSetSurfaceVelocity(cpArbiter* arbiter, const Vec2& velocity);
void arbiterIgnore(cpArbiter* arbiter);

} // namespace chipmunk
} // namespace tessera
