/*
 * Wraps the Chipmunk physics library for the engine: it converts between the engine's float
 * vectors and the library's doubles, refuses unusable values and puts off changes that a locked
 * space forbids. Checked setters and factories pass their input through accept; a refusal is
 * logged and leaves the state as it was or returns null. Changes of a space's contents go through
 * whenUnlocked, which runs them at once or queues them in the space's SpaceData. Bodies carry a
 * BodyData that applyBodyType and velocityFunction read, so spaces and bodies have to be made and
 * freed by the functions here.
 */
#include "tessera/physics/TSChipmunkAdapter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <chipmunk/chipmunk_unsafe.h>

#include "tessera/core/TSLog.h"

namespace tessera {
namespace chipmunk {

namespace {

// Stands for no limit in the speed limits, and for a sleep threshold that is never reached.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

cpVect toCp(const Vec2& v) { return cpv(v.x, v.y); }
// Narrowing to float drops digits; bodyGetPositionExact is there for callers who need them.
Vec2 fromCp(const cpVect& v) { return Vec2(static_cast<float>(v.x), static_cast<float>(v.y)); }

bool finite(double v) { return std::isfinite(v); }
bool finite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Places, sizes and speeds in points: far beyond any screen, and small enough that features
// of kMinFeature stay apart in double precision wherever a body goes. Past them the
// library's collision code meets degenerate geometry and stops the process.
constexpr double kMaxExtent = 1e6;
// The shortest usable edge, in points. Near 1e6 neighbouring doubles lie about 1e-10 apart, so an
// edge of this length still spans millions of steps.
constexpr double kMinFeature = 1e-3;
// Masses below this make impulses throw bodies beyond every bound within a step.
constexpr double kMinMass = 1e-6;
// Forces and impulses: mass times speed at their largest.
constexpr double kMaxForce = 1e12;

// Both signs are allowed and the bound itself still passes; NaN and infinity fail the first test.
bool sane(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxExtent; }
bool sane(const Vec2& v) { return sane(v.x) && sane(v.y); }
// The same test as sane, with the wider bound that forces and impulses need.
bool saneForce(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.x) <= kMaxForce && std::fabs(v.y) <= kMaxForce;
}

// A segment or polygon edge long enough for the library's collision code.
bool longEnough(const Vec2& a, const Vec2& b) {
    // The subtraction is done in double, so that float rounding does not decide cases close to the
    // limit. A NaN fails the comparison and counts as too short.
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y) >= kMinFeature;
}

// Checks the points and the edges between them, but neither convexity nor winding. An empty list
// passes, so callers test for three points first.
bool usableOutline(const std::vector<Vec2>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        // The remainder closes the outline: with four points, the last edge runs from point 3 back
        // to point 0.
        if (!sane(points[i]) || !longEnough(points[i], points[(i + 1) % points.size()])) return false;
    }
    return true;
}

// Refuses a value the library would stop the process on.
bool accept(bool ok, const char* what) {
    // Hands the verdict back, so that a caller can test and log in one condition.
    if (!ok) log("physics: %s refused: the value is not usable", what);
    return ok;
}

// ---- deferred changes of a locked space ----

struct HandlerData {
    // A copy of the engine's callbacks; an empty one is replaced by a default in the callback
    // functions below.
    CollisionCallbacks callbacks;
    // Passed back to each engine callback as its last argument.
    void* data = nullptr;
};

// Kept as the space's user data, so that it lives exactly as long as the space.
struct SpaceData {
    // Changes waiting for the space to be unlocked, run in the order they were queued.
    std::vector<std::function<void()>> deferred;
    // The library keeps a pointer to this record, so it has to stay at one address while the space
    // lives.
    HandlerData handler;
};

// The cast is right only for spaces made by spaceNew, which stores a SpaceData there.
SpaceData* spaceData(cpSpace* space) { return static_cast<SpaceData*>(cpSpaceGetUserData(space)); }

// The post-step callback that empties the queue. The unnamed arguments are the key and data given
// at registration, and neither is needed.
void runDeferred(cpSpace* space, void*, void*) {
    SpaceData* data = spaceData(space);
    if (data == nullptr) return;
    // Each pass may queue more only while the space is locked, which it is not here.
    std::vector<std::function<void()>> work;
    // The queue is emptied before the work starts, so a change that queues another cannot disturb
    // the loop over this list.
    work.swap(data->deferred);
    for (auto& op : work) op();
}

// Runs `op` now, or at the end of the step or query that holds the space locked.
void whenUnlocked(cpSpace* space, std::function<void()> op) {
    // Without a space there is nothing locked, so objects that are in no world change at once.
    if (space == nullptr || !cpSpaceIsLocked(space)) {
        op();
        return;
    }
    SpaceData* data = spaceData(space);
    // The queued work holds plain pointers and runs later, so the callers' lambdas ask again
    // whether the object is still in the space.
    data->deferred.push_back(std::move(op));
    // One callback per space drains the whole queue; a second registration is refused.
    cpSpaceAddPostStepCallback(space, runDeferred, data, nullptr);
}

// ---- per-body state the library no longer keeps ----

struct BodyData {
    // The engine object given to bodyNew; null for bodies made by bodyNewStatic.
    void* owner = nullptr;
    // Takes precedence over the mass when applyBodyType chooses the library type.
    bool isStatic = false;
    bool gravity = true;
    // Held here as well, because the library gives static and kinematic bodies an infinite mass.
    // An infinite value here makes the body kinematic.
    double mass = 1.0;
    double moment = 1.0;
    // Infinity means no limit, as the clamp in velocityFunction then never bites.
    double velocityLimit = kInfinity;
    double angularVelocityLimit = kInfinity;
};

// Valid for bodies made by bodyNew or bodyNewStatic; the functions that use the result do not test
// it for null.
BodyData* bodyData(const cpBody* body) { return static_cast<BodyData*>(cpBodyGetUserData(body)); }

// The library resets force and torque after every integration and has no limits: keep the
// force until it is reset, integrate with the body's own gravity switch, then clamp.
void velocityFunction(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    BodyData* data = bodyData(body);
    // Saved first, because cpBodyUpdateVelocity sets both to zero. Putting them back is what lets
    // a force act on every step until bodyResetForces.
    const cpVect force = body->f;
    const cpFloat torque = body->t;
    cpBodyUpdateVelocity(body, data->gravity ? gravity : cpvzero, damping, dt);
    body->f = force;
    body->t = torque;
    const double speed = cpvlength(body->v);
    // Scales the vector and so keeps its direction: with a limit of 100, a velocity of (300, 400)
    // has speed 500 and becomes (60, 80). A speed of 0 never exceeds the limit, so nothing is
    // divided by zero.
    if (speed > data->velocityLimit) body->v = cpvmult(body->v, data->velocityLimit / speed);
    body->w = cpfclamp(body->w, -data->angularVelocityLimit, data->angularVelocityLimit);
}

// Moves a body's shapes in their space's index after the body was placed by hand: the
// library itself updates them only while it steps, so queries and static bodies would
// otherwise see them where they were.
void reindexShapes(cpBody* body) {
    // The shape is looked up in the space again when the work runs, since it may have been removed
    // while the change was waiting.
    cpBodyEachShape(body, [](cpBody*, cpShape* shape, void*) {
        cpSpace* space = cpShapeGetSpace(shape);
        if (space == nullptr) return;
        whenUnlocked(space, [space, shape] {
            if (cpSpaceContainsShape(space, shape)) cpSpaceReindexShape(space, shape);
        });
    }, nullptr);
}

// Finds the space whose lock matters for a body. A body that was not added itself may still have
// shapes in a space; the first one found counts. Null means that no space is involved.
cpSpace* spaceOfBodyShapes(cpBody* body) {
    cpSpace* found = cpBodyGetSpace(body);
    if (found != nullptr) return found;
    cpBodyEachShape(body, [](cpBody*, cpShape* shape, void* out) {
        if (*static_cast<cpSpace**>(out) == nullptr) *static_cast<cpSpace**>(out) = cpShapeGetSpace(shape);
    }, &found);
    return found;
}

// Puts the library body in line with the engine's view: static, kinematic while the mass
// is infinite, else dynamic with the mass and moment.
void applyBodyType(cpBody* body) {
    BodyData* data = bodyData(body);
    // A static body with mass 5 stays static; without the switch, an infinite mass gives a
    // kinematic body and a mass of 5 a dynamic one.
    cpBodyType want = data->isStatic ? CP_BODY_TYPE_STATIC
                      : std::isinf(data->mass) ? CP_BODY_TYPE_KINEMATIC
                                               : CP_BODY_TYPE_DYNAMIC;
    auto apply = [body, want] {
        // Mass and moment are read when the change runs, so values set while it waited are taken
        // up.
        BodyData* d = bodyData(body);
        if (cpBodyGetType(body) != want) cpBodySetType(body, want);
        if (want == CP_BODY_TYPE_DYNAMIC) {
            // Has to follow the change of type, because the library resets mass and moment when a
            // body turns dynamic.
            cpBodySetMass(body, d->mass);
            cpBodySetMoment(body, d->moment);
        }
    };
    // With the type unchanged only mass and moment are written, which the library allows in a
    // locked space. A change of type moves the body between the space's lists and has to wait.
    if (cpBodyGetType(body) == want) {
        apply();
        return;
    }
    whenUnlocked(spaceOfBodyShapes(body), apply);
}

// Engine polygons wind clockwise; the library's counter-clockwise.
std::vector<cpVect> libraryWinding(const std::vector<Vec2>& clockwise) {
    // Reversing the order flips the winding: points 0, 1, 2 become 2, 1, 0. The polygon getters
    // below undo it with count - 1 - i.
    std::vector<cpVect> out(clockwise.size());
    for (size_t i = 0; i < clockwise.size(); ++i) out[clockwise.size() - 1 - i] = toCp(clockwise[i]);
    return out;
}

// Keeps the order of the points, unlike libraryWinding. A null pointer or a count of zero or less
// gives an empty list, which the geometry helpers test for.
std::vector<cpVect> toCpList(const Vec2* points, int count) {
    std::vector<cpVect> out;
    if (points == nullptr || count <= 0) return out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(toCp(points[i]));
    return out;
}

// Queries with this filter skip no shape because of its group or categories.
cpShapeFilter filterAll() { return CP_SHAPE_FILTER_ALL; }

} // namespace

// ---- space ---------------------------------------------------------------------------------------

cpSpace* spaceNew() {
    // The SpaceData is attached at once, because whenUnlocked and spaceSetCollisionCallbacks rely
    // on it without a test.
    cpSpace* space = cpSpaceNew();
    if (space != nullptr) cpSpaceSetUserData(space, new SpaceData());
    return space;
}

// Drops changes that are still queued, together with the SpaceData. Bodies, shapes and constraints
// in the space are not freed and remain the caller's to free.
void spaceFree(cpSpace* space) {
    if (space == nullptr) return;
    delete spaceData(space);
    // Cleared before the library's own clean-up, so that it holds no pointer to the deleted
    // record.
    cpSpaceSetUserData(space, nullptr);
    cpSpaceFree(space);
}

void spaceSetGravity(cpSpace* space, const Vec2& gravity) {
    if (accept(sane(gravity), "gravity")) cpSpaceSetGravity(space, toCp(gravity));
}

namespace {
// The library's C callbacks start here; data is the HandlerData registered below. Without an
// engine callback the answer is true, so the collision goes on as usual. False makes the library
// ignore the pair until the shapes separate.
cpBool beginCallback(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* h = static_cast<HandlerData*>(data);
    return h->callbacks.begin ? h->callbacks.begin(arbiter, h->data) : cpTrue;
}
// Asked in each step while the shapes touch; false skips the collision response for that step
// alone.
cpBool preSolveCallback(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* h = static_cast<HandlerData*>(data);
    return h->callbacks.preSolve ? h->callbacks.preSolve(arbiter, h->data) : cpTrue;
}
void postSolveCallback(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* h = static_cast<HandlerData*>(data);
    if (h->callbacks.postSolve) h->callbacks.postSolve(arbiter, h->data);
}
void separateCallback(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    auto* h = static_cast<HandlerData*>(data);
    if (h->callbacks.separate) h->callbacks.separate(arbiter, h->data);
}
} // namespace

// Installs the space's default handler, which serves pairs without a more specific one. A second
// call overwrites the same record and so replaces the earlier callbacks. The space has to come
// from spaceNew.
void spaceSetCollisionCallbacks(cpSpace* space, const CollisionCallbacks& callbacks, void* data) {
    HandlerData* record = &spaceData(space)->handler;
    record->callbacks = callbacks;
    record->data = data;
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(space);
    handler->beginFunc = beginCallback;
    handler->preSolveFunc = preSolveCallback;
    handler->postSolveFunc = postSolveCallback;
    handler->separateFunc = separateCallback;
    handler->userData = record;
}

// Accepts 0 to 10 seconds; NaN fails the test. Changes queued by callbacks during the step have
// run by the time this returns, since the library calls runDeferred as it unlocks.
void spaceStep(cpSpace* space, double dt) {
    if (accept(finite(dt) && dt >= 0 && dt <= 10, "time step")) cpSpaceStep(space, dt);
}

// Reads the lock counter itself, because the library's accessor takes a space that is not const. A
// null space counts as unlocked.
bool spaceIsLocked(const cpSpace* space) { return space != nullptr && space->locked != 0; }

bool spaceContainsBody(cpSpace* space, cpBody* body) { return cpSpaceContainsBody(space, body); }
void spaceAddBody(cpSpace* space, cpBody* body) {
    whenUnlocked(space, [space, body] {
        // Asked when the change runs: if the same body is queued twice in one step, the second add
        // finds it in a space and does nothing.
        if (cpBodyGetSpace(body) == nullptr) cpSpaceAddBody(space, body);
    });
}
void spaceRemoveBody(cpSpace* space, cpBody* body) {
    whenUnlocked(space, [space, body] {
        // A body that has left the space in the meantime, or that is in another one, is passed
        // over; the library would stop the process on it.
        if (cpSpaceContainsBody(space, body)) cpSpaceRemoveBody(space, body);
    });
}
bool spaceContainsShape(cpSpace* space, cpShape* shape) { return cpSpaceContainsShape(space, shape); }
void spaceAddShape(cpSpace* space, cpShape* shape) {
    whenUnlocked(space, [space, shape] {
        // As with bodies, a shape that is already in some space is left there, even if that is a
        // different space.
        if (cpShapeGetSpace(shape) == nullptr) cpSpaceAddShape(space, shape);
    });
}
void spaceRemoveShape(cpSpace* space, cpShape* shape) {
    whenUnlocked(space, [space, shape] {
        if (cpSpaceContainsShape(space, shape)) cpSpaceRemoveShape(space, shape);
    });
}
bool spaceContainsConstraint(cpSpace* space, cpConstraint* constraint) {
    return cpSpaceContainsConstraint(space, constraint);
}
void spaceAddConstraint(cpSpace* space, cpConstraint* constraint) {
    whenUnlocked(space, [space, constraint] {
        // A constraint belongs to one space at a time, so one that already has a space is not
        // added again.
        if (cpConstraintGetSpace(constraint) == nullptr) cpSpaceAddConstraint(space, constraint);
    });
}
void spaceRemoveConstraint(cpSpace* space, cpConstraint* constraint) {
    whenUnlocked(space, [space, constraint] {
        if (cpSpaceContainsConstraint(space, constraint)) cpSpaceRemoveConstraint(space, constraint);
    });
}

namespace {
using SegmentReport = std::function<void(cpShape*, const Vec2&, double)>;
using ShapeReport = std::function<void(cpShape*)>;
} // namespace

// Reports the shapes that the ray meets, in no promised order. The number is the fraction of the
// way from start to end: on a ray from (0, 0) to (10, 0), 0.3 means a hit at x = 3. The space is
// locked meanwhile, so changes made by the report wait until the query ends.
void spaceSegmentQuery(cpSpace* space, const Vec2& start, const Vec2& end, const SegmentReport& report) {
    if (!accept(finite(start) && finite(end), "ray")) return;
    // The library takes a plain function pointer, so the lambda captures nothing and the report
    // travels through the data pointer. The const_cast only fits that pointer's type; the lambda
    // restores the const.
    cpSpaceSegmentQuery(space, toCp(start), toCp(end), 0.0, filterAll(),
                        [](cpShape* shape, cpVect, cpVect normal, cpFloat alpha, void* data) {
                            (*static_cast<const SegmentReport*>(data))(shape, fromCp(normal), alpha);
                        },
                        const_cast<SegmentReport*>(&report));
}

// The library compares bounding boxes here, so a shape may be reported although only its box
// touches the rectangle. Lower has to be the left bottom corner and upper the right top one.
void spaceBoxQuery(cpSpace* space, const Vec2& lower, const Vec2& upper, const ShapeReport& report) {
    if (!accept(finite(lower) && finite(upper), "query rectangle")) return;
    cpSpaceBBQuery(space, cpBBNew(lower.x, lower.y, upper.x, upper.y), filterAll(),
                   [](cpShape* shape, void* data) { (*static_cast<const ShapeReport*>(data))(shape); },
                   const_cast<ShapeReport*>(&report));
}

// A reach of 0 limits the reports to shapes that have the point inside them. Changes to the space
// made by the report wait for the end of the query.
void spacePointQuery(cpSpace* space, const Vec2& point, const ShapeReport& report) {
    if (!accept(finite(point), "query point")) return;
    cpSpacePointQuery(space, toCp(point), 0.0, filterAll(),
                      [](cpShape* shape, cpVect, cpFloat, cpVect, void* data) {
                          (*static_cast<const ShapeReport*>(data))(shape);
                      },
                      const_cast<ShapeReport*>(&report));
}

// Among shapes over the point, the library picks the one whose edge distance is lowest, that is,
// the one the point lies deepest in. Null when there is none or the point is not finite.
cpShape* spacePointQueryNearest(cpSpace* space, const Vec2& point) {
    if (!accept(finite(point), "query point")) return nullptr;
    return cpSpacePointQueryNearest(space, toCp(point), 0.0, filterAll(), nullptr);
}

// ---- bodies --------------------------------------------------------------------------------------

cpBody* bodyNew(float mass, float moment, void* owner) {
    // The two ones are placeholders; applyBodyType writes the real values below.
    cpBody* body = cpBodyNew(1.0, 1.0);
    if (body == nullptr) return nullptr;
    auto* data = new BodyData();
    data->owner = owner;
    data->mass = mass >= kMinMass ? mass : 1.0;
    data->moment = moment >= kMinMass ? moment : 1.0;
    // Has to come before applyBodyType, which reads the data back from the body.
    cpBodySetUserData(body, data);
    cpBodySetVelocityUpdateFunc(body, velocityFunction);
    applyBodyType(body);
    return body;
}

// Needs no velocity function, since the library does not integrate static bodies.
cpBody* bodyNewStatic() {
    cpBody* body = cpBodyNewStatic();
    if (body == nullptr) return nullptr;
    auto* data = new BodyData();
    data->isStatic = true;
    cpBodySetUserData(body, data);
    return body;
}

// Takes the body out of its space before freeing it. In a locked space both wait, because the
// running step may still use the body and its BodyData. Shapes and constraints attached to the
// body are not freed here.
void bodyFree(cpBody* body) {
    if (body == nullptr) return;
    cpSpace* space = cpBodyGetSpace(body);
    whenUnlocked(space, [space, body] {
        if (space != nullptr && cpSpaceContainsBody(space, body)) cpSpaceRemoveBody(space, body);
        delete bodyData(body);
        cpBodyFree(body);
    });
}

void* bodyGetOwner(const cpBody* body) { return bodyData(body)->owner; }
cpSpace* bodyGetSpace(const cpBody* body) { return cpBodyGetSpace(body); }

// Mass and moment stay in the BodyData, ready for a later bodySetDynamic.
void bodySetStatic(cpBody* body) {
    bodyData(body)->isStatic = true;
    applyBodyType(body);
}

// A mass or moment below the minimum, or NaN, keeps the value held before. So bodySetDynamic(body,
// 0, 0) only lifts the static switch. An infinite mass, given or kept, still ends up kinematic.
void bodySetDynamic(cpBody* body, float mass, float moment) {
    BodyData* data = bodyData(body);
    data->isStatic = false;
    if (mass >= kMinMass) data->mass = mass;
    if (moment >= kMinMass) data->moment = moment;
    applyBodyType(body);
}

// May change the body's type: an infinite mass makes it kinematic and a finite one dynamic again.
// On a static body the value is only stored.
void bodySetMass(cpBody* body, float mass) {
    if (!accept(mass >= kMinMass, "body mass")) return;
    BodyData* data = bodyData(body);
    data->mass = mass;
    if (!data->isStatic) applyBodyType(body);
}

void bodySetMoment(cpBody* body, float moment) {
    if (!accept(moment >= kMinMass, "body moment")) return;
    BodyData* data = bodyData(body);
    data->moment = moment;
    // On a static or kinematic body the moment waits in the BodyData until applyBodyType makes the
    // body dynamic.
    if (!data->isStatic && cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC) cpBodySetMoment(body, moment);
}

// The library's value, which is infinite for a static or kinematic body, and not the mass stored
// in its BodyData.
double bodyGetMass(const cpBody* body) { return cpBodyGetMass(body); }
double bodyGetMoment(const cpBody* body) { return cpBodyGetMoment(body); }
bool bodyIsStatic(const cpBody* body) { return bodyData(body)->isStatic; }

Vec2 bodyGetPosition(const cpBody* body) { return fromCp(cpBodyGetPosition(body)); }

// Skips the narrowing to float: near 1e6 neighbouring floats are 0.0625 apart, which would hide
// small movements.
void bodyGetPositionExact(const cpBody* body, double* x, double* y) {
    cpVect p = cpBodyGetPosition(body);
    *x = p.x;
    *y = p.y;
}

// Places the body directly, without a sweep along the way, and leaves its velocity alone.
void bodySetPosition(cpBody* body, const Vec2& position) {
    if (!accept(sane(position), "body position")) return;
    cpVect p = toCp(position);
    // Setting the same place again does nothing. Otherwise it would wake a sleeping body and
    // reindex its shapes for no change.
    if (cpveql(p, cpBodyGetPosition(body))) return;
    cpBodySetPosition(body, p);
    reindexShapes(body);
}

double bodyGetAngle(const cpBody* body) { return cpBodyGetAngle(body); }

// In radians. Any finite angle is taken as it is, without wrapping it to one turn.
void bodySetAngle(cpBody* body, double angle) {
    if (!accept(finite(angle), "body angle")) return;
    if (angle == cpBodyGetAngle(body)) return;
    cpBodySetAngle(body, angle);
    reindexShapes(body);
}

Vec2 bodyLocalToWorld(const cpBody* body, const Vec2& point) { return fromCp(cpBodyLocalToWorld(body, toCp(point))); }
Vec2 bodyWorldToLocal(const cpBody* body, const Vec2& point) { return fromCp(cpBodyWorldToLocal(body, toCp(point))); }

Vec2 bodyGetVelocity(const cpBody* body) { return fromCp(cpBodyGetVelocity(body)); }
void bodySetVelocity(cpBody* body, const Vec2& velocity) {
    // Static bodies are passed over without a log line. Kinematic ones are allowed, since a
    // velocity is how they move.
    if (accept(sane(velocity), "velocity") && cpBodyGetType(body) != CP_BODY_TYPE_STATIC) {
        cpBodySetVelocity(body, toCp(velocity));
    }
}
double bodyGetAngularVelocity(const cpBody* body) { return cpBodyGetAngularVelocity(body); }
// In radians per second, with the same numeric bound that places and speeds have.
void bodySetAngularVelocity(cpBody* body, double velocity) {
    if (accept(sane(velocity), "angular velocity") && cpBodyGetType(body) != CP_BODY_TYPE_STATIC) {
        cpBodySetAngularVelocity(body, velocity);
    }
}
Vec2 bodyGetVelocityAtLocalPoint(const cpBody* body, const Vec2& point) {
    return fromCp(cpBodyGetVelocityAtLocalPoint(body, toCp(point)));
}
Vec2 bodyGetVelocityAtWorldPoint(const cpBody* body, const Vec2& point) {
    return fromCp(cpBodyGetVelocityAtWorldPoint(body, toCp(point)));
}
double bodyGetVelocityLimit(const cpBody* body) { return bodyData(body)->velocityLimit; }
// Zero is allowed and holds the body still; infinity lifts the limit; NaN is refused. The clamp
// works in velocityFunction, so the present velocity changes only with the next step.
void bodySetVelocityLimit(cpBody* body, double limit) {
    if (!accept(limit >= 0, "velocity limit")) return;
    // Wakes the body, because the library runs no velocity function for sleeping ones.
    cpBodyActivate(body);
    bodyData(body)->velocityLimit = limit;
}
double bodyGetAngularVelocityLimit(const cpBody* body) { return bodyData(body)->angularVelocityLimit; }
void bodySetAngularVelocityLimit(cpBody* body, double limit) {
    if (!accept(limit >= 0, "angular velocity limit")) return;
    // The clamp is symmetric, so one limit holds for both directions of turning.
    cpBodyActivate(body);
    bodyData(body)->angularVelocityLimit = limit;
}
// Works from the next step on, when velocityFunction passes on either the space's gravity or a
// zero vector.
void bodySetGravityEnabled(cpBody* body, bool enabled) { bodyData(body)->gravity = enabled; }

// The offset is measured from the body's position along the world's axes and does not turn with
// the body: at (100, 50) an offset of (0, 10) acts at (100, 60). Forces add up and stay, because
// velocityFunction restores them after each step.
void bodyApplyForce(cpBody* body, const Vec2& force, const Vec2& offset) {
    if (!accept(saneForce(force) && sane(offset), "force")) return;
    if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return;
    cpBodyApplyForceAtWorldPoint(body, toCp(force), cpvadd(cpBodyGetPosition(body), toCp(offset)));
}

// Changes the velocity at once and leaves nothing behind for later steps, unlike bodyApplyForce.
// The offset is measured in the same way.
void bodyApplyImpulse(cpBody* body, const Vec2& impulse, const Vec2& offset) {
    if (!accept(saneForce(impulse) && sane(offset), "impulse")) return;
    if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return;
    cpBodyApplyImpulseAtWorldPoint(body, toCp(impulse), cpvadd(cpBodyGetPosition(body), toCp(offset)));
}

// The one place here that ends forces and torque built up earlier; without it they would go on
// acting in each step.
void bodyResetForces(cpBody* body) {
    cpBodyActivate(body);
    body->f = cpvzero;
    body->t = 0.0;
}

// Replaces the torque instead of adding to it, including what off-centre forces have built up. It
// then acts in each step until it is set again or reset.
void bodySetTorque(cpBody* body, double torque) {
    if (!accept(std::isfinite(torque) && std::fabs(torque) <= kMaxForce, "torque")) return;
    if (cpBodyGetType(body) == CP_BODY_TYPE_STATIC) return;
    cpBodySetTorque(body, torque);
}

void bodyActivate(cpBody* body) { cpBodyActivate(body); }
bool bodyIsSleeping(const cpBody* body) { return cpBodyIsSleeping(body); }

// Tests beforehand the conditions on which cpBodySleep would stop the process, and reports the
// first that fails. The order matters: the space is known not to be null before the later tests
// use it.
bool bodySleep(cpBody* body) {
    cpSpace* space = cpBodyGetSpace(body);
    const char* reason = nullptr;
    if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) {
        reason = "it is not a simulated body";
    } else if (space == nullptr) {
        reason = "it is in no world";
    } else if (cpSpaceIsLocked(space)) {
        // The negated comparison covers NaN as well as infinity. Infinity is the library's default
        // threshold and means that bodies never fall asleep.
        reason = "the world is stepping or answering a query";
    } else if (!(cpSpaceGetSleepTimeThreshold(space) < kInfinity)) {
        reason = "sleeping is not enabled in its world";
    }
    if (reason != nullptr) {
        log("physics: a body cannot be put to rest: %s", reason);
        return false;
    }
    cpBodySleep(body);
    return true;
}

// ---- shapes --------------------------------------------------------------------------------------

cpShape* circleNew(cpBody* body, double radius, const Vec2& offset) {
    if (!accept(sane(radius) && radius >= 0 && sane(offset), "circle")) return nullptr;
    return cpCircleShapeNew(body, radius, toCp(offset));
}

// The ends are in the body's own coordinates and the radius is half the thickness, so 0 gives a
// bare line.
cpShape* segmentNew(cpBody* body, const Vec2& a, const Vec2& b, double radius) {
    if (!accept(sane(a) && sane(b) && longEnough(a, b) && sane(radius) && radius >= 0, "segment")) return nullptr;
    return cpSegmentShapeNew(body, toCp(a), toCp(b), radius);
}

// Expects a convex, clockwise outline such as convexHull returns. Fewer than three points return
// null without a log line, because accept is then not reached.
cpShape* polygonNew(cpBody* body, const std::vector<Vec2>& clockwisePoints) {
    if (clockwisePoints.size() < 3 || !accept(usableOutline(clockwisePoints), "polygon")) return nullptr;
    std::vector<cpVect> verts = libraryWinding(clockwisePoints);
    // The raw variant takes the corners as they are and builds no hull, so their count and order
    // survive for polygonGetVertex.
    return cpPolyShapeNewRaw(body, static_cast<int>(verts.size()), verts.data(), 0.0);
}

// Removal and freeing travel as one change, so that a step in progress never meets a freed shape.
void shapeFree(cpShape* shape) {
    if (shape == nullptr) return;
    cpSpace* space = cpShapeGetSpace(shape);
    whenUnlocked(space, [space, shape] {
        if (space != nullptr && cpSpaceContainsShape(space, shape)) cpSpaceRemoveShape(space, shape);
        cpShapeFree(shape);
    });
}

cpBody* shapeGetBody(const cpShape* shape) { return cpShapeGetBody(shape); }

// The library refuses a new body for a shape that is in a space, so the shape is taken out first.
// It is not put back: the caller has to add it again.
void shapeSetBody(cpShape* shape, cpBody* body) {
    cpSpace* space = cpShapeGetSpace(shape);
    whenUnlocked(space, [shape, body] {
        // Asked again here, because a waiting change may have moved the shape since the call.
        cpSpace* now = cpShapeGetSpace(shape);
        if (now != nullptr) cpSpaceRemoveShape(now, shape);
        cpShapeSetBody(shape, body);
    });
}

cpSpace* shapeGetSpace(const cpShape* shape) { return cpShapeGetSpace(shape); }

// The library lets shapes of the same non-zero group pass through each other. Only negative groups
// are handed on; zero and positive ones become no group.
void shapeSetGroup(cpShape* shape, int group) {
    cpShapeFilter filter = cpShapeGetFilter(shape);
    // Goes through intptr_t so that the sign survives in the unsigned group type;
    // shapeGetLibraryGroup reverses it, and -3 comes back as -3.
    filter.group = group < 0 ? static_cast<cpGroup>(static_cast<intptr_t>(group)) : CP_NO_GROUP;
    cpShapeSetFilter(shape, filter);
}

// Gives 0 for a shape set to zero or a positive group, since shapeSetGroup does not pass those on.
int shapeGetLibraryGroup(const cpShape* shape) {
    return static_cast<int>(static_cast<intptr_t>(cpShapeGetFilter(shape).group));
}

void shapeSetSensor(cpShape* shape, bool sensor) { cpShapeSetSensor(shape, sensor ? cpTrue : cpFalse); }

// Zero is allowed, infinity is not. Written to the field directly, so a sleeping body is not
// woken.
void shapeSetElasticity(cpShape* shape, double elasticity) {
    if (accept(elasticity >= 0 && finite(elasticity), "restitution")) shape->e = elasticity;
}

void shapeSetFriction(cpShape* shape, double friction) {
    if (accept(friction >= 0 && finite(friction), "friction")) cpShapeSetFriction(shape, friction);
}

// The library returns a signed distance, negative inside, so a point on the edge counts as
// contained. A point that is not finite gives false without a log line.
bool shapeContainsPoint(const cpShape* shape, const Vec2& point) {
    if (!finite(point)) return false;
    cpPointQueryInfo info;
    return cpShapePointQuery(shape, toCp(point), &info) <= 0.0;
}

// Reads the class tag, which decides whether the circle, segment or polygon accessors may be used;
// the library stops the process on the wrong kind.
ShapeKind shapeKind(const cpShape* shape) {
    switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE: return ShapeKind::CIRCLE;
    case CP_SEGMENT_SHAPE: return ShapeKind::SEGMENT;
    default: return ShapeKind::POLYGON;
    }
}

double circleGetRadius(const cpShape* shape) { return cpCircleShapeGetRadius(shape); }
Vec2 circleGetOffset(const cpShape* shape) { return fromCp(cpCircleShapeGetOffset(shape)); }

// False leaves the circle as it was. After a change the shapes are indexed anew, since the old
// bounding box no longer fits.
bool circleSetRadiusAndOffset(cpShape* shape, double radius, const Vec2& offset) {
    if (!accept(sane(radius) && radius >= 0 && sane(offset), "circle scale")) return false;
    cpCircleShapeSetRadius(shape, radius);
    cpCircleShapeSetOffset(shape, toCp(offset));
    reindexShapes(cpShapeGetBody(shape));
    return true;
}

Vec2 segmentGetA(const cpShape* shape) { return fromCp(cpSegmentShapeGetA(shape)); }
Vec2 segmentGetB(const cpShape* shape) { return fromCp(cpSegmentShapeGetB(shape)); }
double segmentGetRadius(const cpShape* shape) { return cpSegmentShapeGetRadius(shape); }
// The ends in world coordinates as the library last cached them, in a step or on reindexing;
// segmentGetA gives the end in the body's coordinates.
Vec2 segmentGetTransformedA(const cpShape* shape) {
    return fromCp(reinterpret_cast<const cpSegmentShape*>(shape)->ta);
}
Vec2 segmentGetTransformedB(const cpShape* shape) {
    return fromCp(reinterpret_cast<const cpSegmentShape*>(shape)->tb);
}

// The test of segmentSetEndpoints without its log line, for asking beforehand.
bool segmentEndpointsUsable(const Vec2& a, const Vec2& b) { return sane(a) && sane(b) && longEnough(a, b); }

// Keeps the radius. If the ends are refused, the old ones stay.
void segmentSetEndpoints(cpShape* shape, const Vec2& a, const Vec2& b) {
    if (!accept(segmentEndpointsUsable(a, b), "segment scale")) return;
    cpSegmentShapeSetEndpoints(shape, toCp(a), toCp(b));
    reindexShapes(cpShapeGetBody(shape));
}

int polygonGetCount(const cpShape* shape) { return cpPolyShapeGetCount(shape); }

// Undoes the reversal of libraryWinding, so index i is the same corner as in the outline handed
// in: of four corners, index 0 reads the library's corner 3. The index has to lie between 0 and
// count - 1.
Vec2 polygonGetVertex(const cpShape* shape, int i) {
    const int count = cpPolyShapeGetCount(shape);
    return fromCp(cpPolyShapeGetVert(shape, count - 1 - i));
}

// The whole outline, clockwise again, ready to be changed and passed to polygonSetVertices.
std::vector<Vec2> polygonGetVertices(const cpShape* shape) {
    const int count = cpPolyShapeGetCount(shape);
    std::vector<Vec2> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = fromCp(cpPolyShapeGetVert(shape, count - 1 - i));
    return out;
}

// Replaces the outline, which may have a different number of corners. False keeps the old one;
// fewer than three points fail without a log line.
bool polygonSetVertices(cpShape* shape, const std::vector<Vec2>& clockwisePoints) {
    if (clockwisePoints.size() < 3 || !accept(usableOutline(clockwisePoints), "polygon scale")) return false;
    std::vector<cpVect> verts = libraryWinding(clockwisePoints);
    cpPolyShapeSetVertsRaw(shape, static_cast<int>(verts.size()), verts.data());
    reindexShapes(cpShapeGetBody(shape));
    return true;
}

// Answers beforehand, and without logging, whether polygonSetVertices would take the outline.
bool polygonOutlineUsable(const std::vector<Vec2>& clockwisePoints) {
    return clockwisePoints.size() >= 3 && usableOutline(clockwisePoints);
}

// ---- geometry helpers ----------------------------------------------------------------------------

double areaForCircle(double radius) { return cpAreaForCircle(0.0, radius); }

// The 0.0 is an inner radius, so this is a solid disc. The offset adds mass times its squared
// length: mass 2, radius 3 and offset (4, 0) give 2 * (4.5 + 16) = 41.
double momentForCircle(double mass, double radius, const Vec2& offset) {
    return cpMomentForCircle(mass, 0.0, radius, toCp(offset));
}

// Positive for the engine's clockwise outlines and negative for the other winding: a clockwise
// square of side 10 gives 100.
double areaForPolygon(const Vec2* points, int count) {
    std::vector<cpVect> verts = toCpList(points, count);
    if (verts.empty()) return 0.0;
    // The library counts counter-clockwise area as positive.
    return -cpAreaForPoly(static_cast<int>(verts.size()), verts.data(), 0.0);
}

// The offset is added to the points before the moment about the origin is taken. Winding does not
// matter, because the signed areas cancel in the library's quotient. A centred square of side 10
// and mass 3 gives 3 * 200 / 12 = 50.
double momentForPolygon(double mass, const Vec2* points, int count, const Vec2& offset) {
    std::vector<cpVect> verts = toCpList(points, count);
    if (verts.empty()) return 0.0;
    return cpMomentForPoly(mass, static_cast<int>(verts.size()), verts.data(), toCp(offset), 0.0);
}

Vec2 centroidForPolygon(const Vec2* points, int count) {
    std::vector<cpVect> verts = toCpList(points, count);
    if (verts.empty()) return Vec2::ZERO;
    cpVect c = cpCentroidForPoly(static_cast<int>(verts.size()), verts.data());
    // An outline without area makes the library divide by zero; callers then get the origin
    // instead of NaN.
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return Vec2::ZERO;
    return fromCp(c);
}

// Moves the points in place so that their centroid lies at the origin: a square from (0, 0) to (2,
// 2) becomes one from (-1, -1) to (1, 1). Points without a finite centroid stay as they are.
void recenterPolygon(Vec2* points, int count) {
    std::vector<cpVect> verts = toCpList(points, count);
    if (verts.empty()) return;
    cpVect c = cpCentroidForPoly(static_cast<int>(verts.size()), verts.data());
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    for (int i = 0; i < count; ++i) points[i] = fromCp(cpvsub(verts[static_cast<size_t>(i)], c));
}

std::vector<Vec2> convexHull(const Vec2* points, int count) {
    // Our own hull (monotone chain, in doubles): the library's reads past its array on some
    // inputs of tiny coordinates. Points out of reach have no hull.
    if (points == nullptr || count < 3) return {};
    std::vector<cpVect> verts;
    verts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Has to come before the sort: a NaN would break the ordering that std::sort depends on.
        if (!sane(points[i])) return {};
        verts.push_back(toCp(points[i]));
    }
    std::sort(verts.begin(), verts.end(),
              [](const cpVect& a, const cpVect& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Twice the signed area of the triangle o, a, b: positive when the path turns left at a.
    // Popping at zero as well drops duplicates and points in the middle of an edge.
    auto turn = [](const cpVect& o, const cpVect& a, const cpVect& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Each of the two passes adds a point at most once, so twice the input is enough room.
    std::vector<cpVect> hull(2 * verts.size());
    size_t k = 0;
    for (size_t i = 0; i < verts.size(); ++i) {  // lower chain
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], verts[i]) <= 0) --k;
        hull[k++] = verts[i];
    }
    // Starts at the last point but one, because the last already ends the lower chain. The bound
    // in lower keeps this pass from popping that chain. For the square (0, 0) to (2, 2) with (1,
    // 1) inside, the hull is then (0, 0), (2, 0), (2, 2), (0, 2) and (0, 0) again.
    for (size_t i = verts.size() - 1, lower = k + 1; i-- > 0;) {  // upper chain
        while (k >= lower && turn(hull[k - 2], hull[k - 1], verts[i]) <= 0) --k;
        hull[k++] = verts[i];
    }
    if (k < 4) return {};  // fewer than three corners: no area
    hull.resize(k - 1);    // the last point repeats the first
    // Counter-clockwise as built; shapes take clockwise outlines.
    std::vector<Vec2> out;
    // The index counts down inside the condition, which keeps the unsigned value from wrapping
    // below 0. The square above comes out as (0, 2), (2, 2), (2, 0), (0, 0).
    for (size_t i = hull.size(); i-- > 0;) out.push_back(fromCp(hull[i]));
    return out;
}

// ---- constraints ---------------------------------------------------------------------------------

cpConstraint* pivotJointNew(cpBody* a, cpBody* b, const Vec2& worldPivot) {
    if (!accept(sane(worldPivot), "joint anchor")) return nullptr;
    return cpPivotJointNew(a, b, toCp(worldPivot));
}
// Here the anchors are in each body's own coordinates; the joint pulls them together if they lie
// apart.
cpConstraint* pivotJointNew2(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB) {
    if (!accept(sane(anchorA) && sane(anchorB), "joint anchor")) return nullptr;
    return cpPivotJointNew2(a, b, toCp(anchorA), toCp(anchorB));
}
// The distance to hold is measured between the anchors as the bodies stand now; constraintSet with
// DISTANCE changes it later.
cpConstraint* pinJointNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB) {
    if (!accept(sane(anchorA) && sane(anchorB), "joint anchor")) return nullptr;
    return cpPinJointNew(a, b, toCp(anchorA), toCp(anchorB));
}
// Infinite limits are allowed, so a joint can be open on one side; only NaN is refused.
cpConstraint* slideJointNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB, double min, double max) {
    if (!accept(sane(anchorA) && sane(anchorB) && !std::isnan(min) && !std::isnan(max), "limit joint")) {
        return nullptr;
    }
    return cpSlideJointNew(a, b, toCp(anchorA), toCp(anchorB), min, max);
}
// The groove runs between two points on body a, and the anchor on body b slides along it.
cpConstraint* grooveJointNew(cpBody* a, cpBody* b, const Vec2& grooveA, const Vec2& grooveB, const Vec2& anchorB) {
    if (!accept(sane(grooveA) && sane(grooveB) && sane(anchorB), "groove joint")) return nullptr;
    return cpGrooveJointNew(a, b, toCp(grooveA), toCp(grooveB), toCp(anchorB));
}
// Stiffness and damping are checked for being finite, not for their sign.
cpConstraint* dampedSpringNew(cpBody* a, cpBody* b, const Vec2& anchorA, const Vec2& anchorB, double restLength,
                              double stiffness, double damping) {
    if (!accept(sane(anchorA) && sane(anchorB) && finite(restLength) && finite(stiffness) && finite(damping),
                "spring joint")) {
        return nullptr;
    }
    return cpDampedSpringNew(a, b, toCp(anchorA), toCp(anchorB), restLength, stiffness, damping);
}
cpConstraint* dampedRotarySpringNew(cpBody* a, cpBody* b, double restAngle, double stiffness, double damping) {
    if (!accept(finite(restAngle) && finite(stiffness) && finite(damping), "rotary spring joint")) return nullptr;
    return cpDampedRotarySpringNew(a, b, restAngle, stiffness, damping);
}
// Limits in radians on the angle of b relative to a; an infinite one leaves that side free.
cpConstraint* rotaryLimitJointNew(cpBody* a, cpBody* b, double min, double max) {
    if (!accept(!std::isnan(min) && !std::isnan(max), "rotary limit joint")) return nullptr;
    return cpRotaryLimitJointNew(a, b, min, max);
}
cpConstraint* ratchetJointNew(cpBody* a, cpBody* b, double phase, double ratchet) {
    if (!accept(finite(phase) && finite(ratchet), "ratchet joint")) return nullptr;
    return cpRatchetJointNew(a, b, phase, ratchet);
}
// A ratio of 0 is refused because the library divides by it.
cpConstraint* gearJointNew(cpBody* a, cpBody* b, double phase, double ratio) {
    if (!accept(finite(phase) && finite(ratio) && ratio != 0.0, "gear joint")) return nullptr;
    return cpGearJointNew(a, b, phase, ratio);
}
// The rate is the relative turning speed the motor aims for, in radians per second.
cpConstraint* simpleMotorNew(cpBody* a, cpBody* b, double rate) {
    if (!accept(finite(rate), "motor joint")) return nullptr;
    return cpSimpleMotorNew(a, b, rate);
}

// Taken out of its space and freed in one change, as with bodies and shapes. The two joined bodies
// are not freed.
void constraintFree(cpConstraint* constraint) {
    if (constraint == nullptr) return;
    cpSpace* space = cpConstraintGetSpace(constraint);
    whenUnlocked(space, [space, constraint] {
        if (space != nullptr && cpSpaceContainsConstraint(space, constraint)) {
            cpSpaceRemoveConstraint(space, constraint);
        }
        cpConstraintFree(constraint);
    });
}

// Asks the library for the type, one kind after another. The getters and setters below branch on
// the answer, because the library's typed accessors stop the process on a constraint of the wrong
// kind.
ConstraintKind constraintKind(const cpConstraint* c) {
    if (cpConstraintIsPinJoint(c)) return ConstraintKind::PIN;
    if (cpConstraintIsSlideJoint(c)) return ConstraintKind::SLIDE;
    if (cpConstraintIsPivotJoint(c)) return ConstraintKind::PIVOT;
    if (cpConstraintIsGrooveJoint(c)) return ConstraintKind::GROOVE;
    if (cpConstraintIsDampedSpring(c)) return ConstraintKind::DAMPED_SPRING;
    if (cpConstraintIsDampedRotarySpring(c)) return ConstraintKind::DAMPED_ROTARY_SPRING;
    if (cpConstraintIsRotaryLimitJoint(c)) return ConstraintKind::ROTARY_LIMIT;
    if (cpConstraintIsRatchetJoint(c)) return ConstraintKind::RATCHET;
    if (cpConstraintIsGearJoint(c)) return ConstraintKind::GEAR;
    if (cpConstraintIsSimpleMotor(c)) return ConstraintKind::SIMPLE_MOTOR;
    return ConstraintKind::OTHER;
}

cpBody* constraintGetBodyA(const cpConstraint* c) { return cpConstraintGetBodyA(c); }
cpBody* constraintGetBodyB(const cpConstraint* c) { return cpConstraintGetBodyB(c); }
cpSpace* constraintGetSpace(const cpConstraint* c) { return cpConstraintGetSpace(c); }
double constraintGetMaxForce(const cpConstraint* c) { return cpConstraintGetMaxForce(c); }

void constraintSetMaxForce(cpConstraint* c, double force) {
    // Written as a field: the bodies are not woken.
    if (accept(force >= 0, "joint max force")) c->maxForce = force;
}

// Also written as a field, so sleeping bodies stay asleep. Infinity passes; NaN and negative
// values are refused.
void constraintSetErrorBias(cpConstraint* c, double bias) {
    if (accept(bias >= 0, "joint error bias")) c->errorBias = bias;
}

// Reads a parameter by kind. One that the kind does not have gives 0.0, which cannot be told from
// a stored 0.
double constraintGet(const cpConstraint* c, Param param) {
    switch (constraintKind(c)) {
    case ConstraintKind::SLIDE:
        if (param == Param::MIN) return cpSlideJointGetMin(c);
        if (param == Param::MAX) return cpSlideJointGetMax(c);
        break;
    case ConstraintKind::PIN:
        if (param == Param::DISTANCE) return cpPinJointGetDist(c);
        break;
    case ConstraintKind::DAMPED_SPRING:
        if (param == Param::REST_LENGTH) return cpDampedSpringGetRestLength(c);
        if (param == Param::STIFFNESS) return cpDampedSpringGetStiffness(c);
        if (param == Param::DAMPING) return cpDampedSpringGetDamping(c);
        break;
    case ConstraintKind::DAMPED_ROTARY_SPRING:
        if (param == Param::REST_ANGLE) return cpDampedRotarySpringGetRestAngle(c);
        if (param == Param::STIFFNESS) return cpDampedRotarySpringGetStiffness(c);
        if (param == Param::DAMPING) return cpDampedRotarySpringGetDamping(c);
        break;
    case ConstraintKind::ROTARY_LIMIT:
        if (param == Param::MIN) return cpRotaryLimitJointGetMin(c);
        if (param == Param::MAX) return cpRotaryLimitJointGetMax(c);
        break;
    case ConstraintKind::RATCHET:
        if (param == Param::ANGLE) return cpRatchetJointGetAngle(c);
        if (param == Param::PHASE) return cpRatchetJointGetPhase(c);
        if (param == Param::RATCHET) return cpRatchetJointGetRatchet(c);
        break;
    case ConstraintKind::GEAR:
        if (param == Param::PHASE) return cpGearJointGetPhase(c);
        if (param == Param::RATIO) return cpGearJointGetRatio(c);
        break;
    case ConstraintKind::SIMPLE_MOTOR:
        if (param == Param::RATE) return cpSimpleMotorGetRate(c);
        break;
    default: break;
    }
    return 0.0;
}

// A parameter that the kind does not have is ignored without a log line, the counterpart of the
// 0.0 that constraintGet returns.
void constraintSet(cpConstraint* c, Param param, double value) {
    if (!accept(!std::isnan(value), "joint parameter")) return;
    // Only limits may be infinite.
    const bool limit = param == Param::MIN || param == Param::MAX;
    if (!accept(limit || finite(value), "joint parameter")) return;
    switch (constraintKind(c)) {
    case ConstraintKind::SLIDE:
        if (param == Param::MIN) cpSlideJointSetMin(c, value);
        if (param == Param::MAX) cpSlideJointSetMax(c, value);
        break;
    case ConstraintKind::PIN:
        if (param == Param::DISTANCE) cpPinJointSetDist(c, value);
        break;
    case ConstraintKind::DAMPED_SPRING:
        if (param == Param::REST_LENGTH) cpDampedSpringSetRestLength(c, value);
        if (param == Param::STIFFNESS) cpDampedSpringSetStiffness(c, value);
        if (param == Param::DAMPING) cpDampedSpringSetDamping(c, value);
        break;
    case ConstraintKind::DAMPED_ROTARY_SPRING:
        if (param == Param::REST_ANGLE) cpDampedRotarySpringSetRestAngle(c, value);
        if (param == Param::STIFFNESS) cpDampedRotarySpringSetStiffness(c, value);
        if (param == Param::DAMPING) cpDampedRotarySpringSetDamping(c, value);
        break;
    case ConstraintKind::ROTARY_LIMIT:
        if (param == Param::MIN) cpRotaryLimitJointSetMin(c, value);
        if (param == Param::MAX) cpRotaryLimitJointSetMax(c, value);
        break;
    case ConstraintKind::RATCHET:
        if (param == Param::ANGLE) cpRatchetJointSetAngle(c, value);
        if (param == Param::PHASE) cpRatchetJointSetPhase(c, value);
        if (param == Param::RATCHET) cpRatchetJointSetRatchet(c, value);
        break;
    case ConstraintKind::GEAR:
        if (param == Param::PHASE) cpGearJointSetPhase(c, value);
        // The zero test stands inside the condition, so it is made and logged for the ratio alone;
        // a phase of 0 is fine.
        if (param == Param::RATIO && accept(value != 0.0, "gear ratio")) cpGearJointSetRatio(c, value);
        break;
    case ConstraintKind::SIMPLE_MOTOR:
        if (param == Param::RATE) cpSimpleMotorSetRate(c, value);
        break;
    default: break;
    }
}

// For kinds with two anchors, anything other than ANCHOR_A gives the anchor on body b. A groove
// has its two ends and one anchor, which is also its default answer. Kinds without points give
// zero.
Vec2 constraintGetPoint(const cpConstraint* c, Point point) {
    switch (constraintKind(c)) {
    case ConstraintKind::PIN:
        return fromCp(point == Point::ANCHOR_A ? cpPinJointGetAnchorA(c) : cpPinJointGetAnchorB(c));
    case ConstraintKind::SLIDE:
        return fromCp(point == Point::ANCHOR_A ? cpSlideJointGetAnchorA(c) : cpSlideJointGetAnchorB(c));
    case ConstraintKind::PIVOT:
        return fromCp(point == Point::ANCHOR_A ? cpPivotJointGetAnchorA(c) : cpPivotJointGetAnchorB(c));
    case ConstraintKind::DAMPED_SPRING:
        return fromCp(point == Point::ANCHOR_A ? cpDampedSpringGetAnchorA(c) : cpDampedSpringGetAnchorB(c));
    case ConstraintKind::GROOVE:
        if (point == Point::GROOVE_A) return fromCp(cpGrooveJointGetGrooveA(c));
        if (point == Point::GROOVE_B) return fromCp(cpGrooveJointGetGrooveB(c));
        return fromCp(cpGrooveJointGetAnchorB(c));
    default: return Vec2::ZERO;
    }
}

// The value is in the coordinates of the body that carries the point. Kinds without a case here
// ignore the call.
void constraintSetPoint(cpConstraint* c, Point point, const Vec2& value) {
    if (!accept(sane(value), "joint anchor")) return;
    const cpVect v = toCp(value);
    switch (constraintKind(c)) {
    case ConstraintKind::SLIDE:
        if (point == Point::ANCHOR_A) cpSlideJointSetAnchorA(c, v);
        if (point == Point::ANCHOR_B) cpSlideJointSetAnchorB(c, v);
        break;
    case ConstraintKind::DAMPED_SPRING:
        if (point == Point::ANCHOR_A) cpDampedSpringSetAnchorA(c, v);
        if (point == Point::ANCHOR_B) cpDampedSpringSetAnchorB(c, v);
        break;
    case ConstraintKind::GROOVE:
        if (point == Point::GROOVE_A) cpGrooveJointSetGrooveA(c, v);
        if (point == Point::GROOVE_B) cpGrooveJointSetGrooveB(c, v);
        if (point == Point::ANCHOR_B) cpGrooveJointSetAnchorB(c, v);
        break;
    default: break;
    }
}

// ---- arbiters ------------------------------------------------------------------------------------

void arbiterGetShapes(const cpArbiter* arbiter, cpShape** a, cpShape** b) { cpArbiterGetShapes(arbiter, a, b); }
void* arbiterGetUserData(const cpArbiter* arbiter) { return cpArbiterGetUserData(arbiter); }
void arbiterSetUserData(cpArbiter* arbiter, void* data) { cpArbiterSetUserData(arbiter, data); }
int arbiterGetCount(const cpArbiter* arbiter) { return cpArbiterGetCount(arbiter); }

// The library holds one point on each shape's surface; the middle between them is returned, so (0,
// 0) and (0, 2) give (0, 1). An index outside the contact count gives zero.
Vec2 arbiterGetPoint(const cpArbiter* arbiter, int i) {
    if (i < 0 || i >= cpArbiterGetCount(arbiter)) return Vec2::ZERO;
    return fromCp(cpvlerp(cpArbiterGetPointA(arbiter, i), cpArbiterGetPointB(arbiter, i), 0.5));
}

Vec2 arbiterGetNormal(const cpArbiter* arbiter) { return fromCp(cpArbiterGetNormal(arbiter)); }
double arbiterGetRestitution(const cpArbiter* arbiter) { return cpArbiterGetRestitution(arbiter); }
// Holds for this contact in the current step, since the library works restitution, friction and
// surface velocity out again from the two shapes in each step.
void arbiterSetRestitution(cpArbiter* arbiter, double restitution) {
    if (accept(finite(restitution), "contact restitution")) cpArbiterSetRestitution(arbiter, restitution);
}
double arbiterGetFriction(const cpArbiter* arbiter) { return cpArbiterGetFriction(arbiter); }
void arbiterSetFriction(cpArbiter* arbiter, double friction) {
    if (accept(finite(friction), "contact friction")) cpArbiterSetFriction(arbiter, friction);
}
Vec2 arbiterGetSurfaceVelocity(const cpArbiter* arbiter) {
    // The library's getter takes an arbiter that is not const, though it only reads; hence the
    // cast.
    return fromCp(cpArbiterGetSurfaceVelocity(const_cast<cpArbiter*>(arbiter)));
}
void arbiterSetSurfaceVelocity(cpArbiter* arbiter, const Vec2& velocity) {
    if (accept(finite(velocity), "contact surface velocity")) cpArbiterSetSurfaceVelocity(arbiter, toCp(velocity));
}
// Makes the library ignore this pair until the shapes separate, as a false from the begin callback
// does.
void arbiterIgnore(cpArbiter* arbiter) { cpArbiterIgnore(arbiter); }

} // namespace chipmunk
} // namespace tessera
