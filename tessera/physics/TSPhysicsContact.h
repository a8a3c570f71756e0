#pragma once
// Contacts between two shapes of a world, as the custom event "PhysicsContactEvent", and
// the listeners that hear them. One contact lives from the pair's first touch to its
// separation; listeners may veto the collision at its beginning and before each step.

#include <functional>

#include "tessera/core/math/TSVec2.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/events/TSEventListenerCustom.h"

struct cpArbiter;

namespace tessera {

class PhysicsBody;
class PhysicsShape;
class PhysicsWorld;

struct PhysicsContactPoints {
    static constexpr int POINT_MAX = 4;
    Vec2 points[POINT_MAX];
    // The library's count, which may exceed POINT_MAX.
    int count;
    Vec2 normal;

    PhysicsContactPoints() : count(0) {}
};

// Not reference counted: made by the world at the pair's first touch and deleted after
// its separation, once the world's step or query is over; scripts that kept it get an
// error from then on.
class PhysicsContact : public EventCustom {
public:
    enum class EventCode { NONE = 0, BEGIN = 1, PRESOLVE = 2, POSTSOLVE = 3, SEPARATE = 4 };

    static const char* const PHYSICSCONTACT_EVENT_NAME;  // "PhysicsContactEvent"

    ~PhysicsContact() override;

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    EventCode getEventCode() const { return _eventCode; }
    // Filled by the begin and pre-solve callbacks that reach a listener; may be null.
    const PhysicsContactPoints* getContactData() const { return _contactData; }
    const PhysicsContactPoints* getPreContactData() const { return _preContactData; }

    // ---- used by the world ----
    // Null when either shape is null.
    static PhysicsContact* createForShapes(PhysicsShape* a, PhysicsShape* b);
    void setArbiter(cpArbiter* arbiter) { _arbiter = arbiter; }
    cpArbiter* getArbiter() const { return _arbiter; }
    void fillContactPoints();
    // The listeners' verdict, which goes back to true.
    bool takeResult();
    void setResult(bool result) { _result = result; }
    void setWorld(PhysicsWorld* world) { _world = world; }
    PhysicsWorld* getWorld() const { return _world; }
    void setEventCode(EventCode code) { _eventCode = code; }
    bool isNotificationEnabled() const { return _notificationEnable; }
    void setNotificationEnable(bool enable) { _notificationEnable = enable; }
    void* getData() const { return _data; }
    void setData(void* data) { _data = data; }

protected:
    PhysicsContact(PhysicsShape* a, PhysicsShape* b);

    PhysicsWorld* _world;
    // Retained: a handler may take a shape off its body, and the pair's later callbacks
    // still name it.
    PhysicsShape* _shapeA;
    PhysicsShape* _shapeB;
    EventCode _eventCode;
    bool _notificationEnable;
    bool _result;
    void* _data;
    cpArbiter* _arbiter;
    PhysicsContactPoints* _contactData;     // owned
    PhysicsContactPoints* _preContactData;  // owned
};

// The pair's values for the coming step, writable in a pre-solve callback.
class PhysicsContactPreSolve {
public:
    explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}

    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    // The library ignores the pair until it separates.
    void ignore();

private:
    cpArbiter* _arbiter;
};

class PhysicsContactPostSolve {
public:
    explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _arbiter(arbiter) {}

    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    cpArbiter* _arbiter;
};

class EventListenerPhysicsContact : public EventListenerCustom {
public:
    static EventListenerPhysicsContact* create();

    ~EventListenerPhysicsContact() override;
    // At least one callback is set.
    bool checkAvailable() override;
    EventListenerPhysicsContact* clone() override;
    // Whether the pair concerns this listener.
    virtual bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB);

    std::function<bool(PhysicsContact& contact)> onContactBegin;
    std::function<bool(PhysicsContact& contact, PhysicsContactPreSolve& solve)> onContactPreSolve;
    std::function<void(PhysicsContact& contact, const PhysicsContactPostSolve& solve)> onContactPostSolve;
    std::function<void(PhysicsContact& contact)> onContactSeparate;

protected:
    EventListenerPhysicsContact();
    bool init();
    void onEvent(EventCustom* event);
    void copyCallbacksTo(EventListenerPhysicsContact* other) const;
};

// Contacts between two given bodies, in either order.
class EventListenerPhysicsContactWithBodies : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithBodies* create(PhysicsBody* bodyA, PhysicsBody* bodyB);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithBodies* clone() override;

protected:
    EventListenerPhysicsContactWithBodies() = default;

    PhysicsBody* _a = nullptr;
    PhysicsBody* _b = nullptr;
};

// Contacts between two given shapes, in either order.
class EventListenerPhysicsContactWithShapes : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithShapes* create(PhysicsShape* shapeA, PhysicsShape* shapeB);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithShapes* clone() override;

protected:
    EventListenerPhysicsContactWithShapes() = default;

    PhysicsShape* _a = nullptr;
    PhysicsShape* _b = nullptr;
};

// Contacts in which either shape has the group.
class EventListenerPhysicsContactWithGroup : public EventListenerPhysicsContact {
public:
    static EventListenerPhysicsContactWithGroup* create(int group);

    bool hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) override;
    EventListenerPhysicsContactWithGroup* clone() override;

protected:
    EventListenerPhysicsContactWithGroup() = default;

    int _group = 0;
};

} // namespace tessera
