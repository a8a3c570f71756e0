#pragma once
// The 2D rigid-body simulation of one scene: one library space, the bodies and joints that
// take part, the node transforms mirrored into the bodies before each step and back after
// it, contact events from the library's collision callbacks, ray, rectangle and point
// queries, and a debug overlay of shapes and joints. Owned by its scene (not reference
// counted); main thread only.

#include <functional>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/physics/TSPhysicsBody.h"
#include "tessera/physics/TSPhysicsShape.h"

struct cpSpace;
struct cpArbiter;

namespace tessera {

class DrawNode;
class EventDispatcher;
class Node;
class PhysicsContact;
class PhysicsJoint;
class PhysicsWorld;
class Scene;

struct PhysicsRayCastInfo {
    PhysicsShape* shape;
    Vec2 start;
    Vec2 end;
    Vec2 contact;
    Vec2 normal;
    float fraction;
    void* data;  // always null
};

// Each answers whether the query goes on.
using RayCastHandler = std::function<bool(PhysicsWorld& world, const PhysicsRayCastInfo& info, void* data)>;
using ShapeQueryHandler = std::function<bool(PhysicsWorld& world, PhysicsShape& shape, void* data)>;

// The world's debug overlay: a draw node (line width 2) on the director's running scene.
class PhysicsDebugDraw {
public:
    explicit PhysicsDebugDraw(PhysicsWorld& world);
    // Takes the draw node out of its scene.
    virtual ~PhysicsDebugDraw();

    // Clears the draw node; false when there is none.
    virtual bool beginFrame();
    virtual void endFrame() {}
    virtual void drawShape(PhysicsShape& shape);
    virtual void drawJoint(PhysicsJoint& joint);
    virtual void drawContact() {}

    DrawNode* getDrawNode() const { return _drawNode; }

protected:
    DrawNode* _drawNode;  // retained
    PhysicsWorld& _world;
};

class PhysicsWorld {
public:
    static const int DEBUGDRAW_NONE;      // 0
    static const int DEBUGDRAW_SHAPE;     // 1: the shapes of every enabled body
    static const int DEBUGDRAW_JOINT;     // 2: the constraints of every installed joint
    static const int DEBUGDRAW_CONTACT;   // 4: draws nothing
    static const int DEBUGDRAW_ALL;       // 7

    // A world with gravity (0, -98) whose contacts go to the scene's dispatcher; null when
    // the library cannot make a space.
    static PhysicsWorld* createWithScene(Scene& scene);

    // Removes every joint (destroying it) and every body, then frees the space and the
    // debug drawer; scripts that still hold the world get an error from then on.
    virtual ~PhysicsWorld();

    virtual void addJoint(PhysicsJoint* joint);
    virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    virtual void removeAllBodies();
    // Used by bodies: the body enters the space at the next flush.
    virtual void addBody(PhysicsBody* body);
    virtual void addShapeToSpace(PhysicsShape* shape);
    virtual void removeShapeFromSpace(PhysicsShape* shape);
    // One frame: flush, nodes into bodies, flush joints, step, debug draw, bodies into
    // nodes. delta in seconds. Ignored (with a log line) inside a step or query of this
    // world; the scene is held until the frame is done.
    virtual void update(float delta, bool manualStep = false);

    const Vec2& getGravity() const { return _gravity; }
    void setGravity(const Vec2& gravity);
    float getSpeed() const { return _speed; }
    // Values below 0 are ignored.
    void setSpeed(float speed);
    int getUpdateRate() const { return _updateRate; }
    // Frames gathered into one step group; values of 0 or less are ignored.
    void setUpdateRate(int rate);
    int getSubsteps() const { return _substeps; }
    // Library steps per step group; values of 0 or less are ignored, above 1 the update
    // rate goes back to 1.
    void setSubsteps(int steps);
    bool isAutoStep() const { return _autoStep; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    // One step of delta; only while auto-step is off.
    void step(float delta);
    int getDebugDrawMask() const { return _debugDrawMask; }
    // 0 also deletes the debug drawer and its draw node.
    void setDebugDrawMask(int mask);
    Scene& getScene() const { return *_scene; }

    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    PhysicsBody* getBody(int tag) const;
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }

    // The handler gets each hit while it answers true; empty handlers make no query.
    void rayCast(RayCastHandler handler, const Vec2& start, const Vec2& end, void* data);
    void queryRect(ShapeQueryHandler handler, const Rect& rect, void* data);
    void queryPoint(ShapeQueryHandler handler, const Vec2& point, void* data);
    // Every shape containing the point, in the library's order; pending bodies are not
    // flushed first.
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;

    // ---- used by bodies and joints ----
    void queueBodyAdd(PhysicsBody* body);
    void queueBodyRemove(PhysicsBody* body);
    virtual void addBodyToSpace(PhysicsBody* body);
    virtual void removeBodyFromSpace(PhysicsBody* body);
    // A joint of this world dies (with one of its bodies): every list lets go of it.
    void forgetJoint(PhysicsJoint* joint);
    cpSpace* getSpace() const { return _cpSpace; }
    bool isLocked() const;
    PhysicsDebugDraw* getDebugDraw() const { return _debugDraw; }

protected:
    PhysicsWorld(Scene& scene);
    bool init();

    virtual void debugDraw();
    virtual bool handleContactBegin(PhysicsContact& contact);
    virtual bool handleContactPreSolve(PhysicsContact& contact);
    virtual void handleContactPostSolve(PhysicsContact& contact);
    virtual void handleContactSeparate(PhysicsContact& contact);
    virtual void removeJointFromSpace(PhysicsJoint* joint);
    virtual void flushPendingBodies();
    virtual void flushPendingJoints();

    void dispatchContact(PhysicsContact& contact, int eventCode);
    // update's work, inside its hold on the scene.
    void updateFrame(float delta, bool manualStep);
    bool takesPart(const PhysicsContact& contact) const;
    // Deletes the contacts whose pairs separated; nothing while the space is locked.
    void deleteEndedContacts();
    void updateBodies(Node* node, const Mat4& parentToWorld, float scaleX, float scaleY, float rotation);
    void updateNodes(Node* node, const Mat4& parentToWorld, float parentRotation);

    // The library's collision callbacks.
    static bool collisionBegin(cpArbiter* arbiter, void* world);
    static bool collisionPreSolve(cpArbiter* arbiter, void* world);
    static void collisionPostSolve(cpArbiter* arbiter, void* world);
    static void collisionSeparate(cpArbiter* arbiter, void* world);

    Vec2 _gravity;
    float _speed;
    int _updateRate;
    int _updateRateCount;
    float _updateTime;
    int _substeps;
    cpSpace* _cpSpace;  // owned
    Vector<PhysicsBody*> _bodies;
    std::vector<PhysicsJoint*> _joints;  // installed, in order of installation
    Scene* _scene;  // not retained
    bool _stepping = false;  // inside update (StepGuard)
    bool _autoStep;
    PhysicsDebugDraw* _debugDraw;  // owned
    int _debugDrawMask;
    EventDispatcher* _eventDispatcher;  // not retained
    Vector<PhysicsBody*> _delayAddBodies;
    Vector<PhysicsBody*> _delayRemoveBodies;
    std::vector<PhysicsJoint*> _delayAddJoints;
    std::vector<PhysicsJoint*> _delayRemoveJoints;
    std::vector<PhysicsContact*> _endedContacts;  // owned, separated, deleted when unlocked
};

} // namespace tessera
