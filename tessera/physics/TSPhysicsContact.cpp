/*
 * Carries the contact callbacks of a shape pair as one reusable event object and routes them to
 * listeners. A dispatcher sets the event code and arbiter on the contact and sends it out by name.
 * Each listener's onEvent asks hitTest whether the pair matters, refreshes the contact points,
 * runs the callback for the current code and, for begin and pre-solve, stores a verdict on the
 * contact. takeResult then hands that verdict back and resets it. The listener kinds differ just
 * in their hitTest and in the filter values that their create and clone carry along.
 */
#include "tessera/physics/TSPhysicsContact.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSScriptSupport.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsBody.h"
#include "tessera/physics/TSPhysicsShape.h"

namespace tessera {

const char* const PhysicsContact::PHYSICSCONTACT_EVENT_NAME = "PhysicsContactEvent";

// ---- PhysicsContact ------------------------------------------------------------------------------------

PhysicsContact::PhysicsContact(PhysicsShape* a, PhysicsShape* b)
    : EventCustom(PHYSICSCONTACT_EVENT_NAME),
      _world(nullptr),
      _shapeA(a),
      _shapeB(b),
      _eventCode(EventCode::NONE),
      _notificationEnable(true),
      _result(true),
      _data(nullptr),
      _arbiter(nullptr),
      _contactData(nullptr),
      _preContactData(nullptr) {
    // Both pointers are used unchecked here, so createForShapes is where null has to be turned
    // away.
    _shapeA->retain();
    _shapeB->retain();
}

PhysicsContact::~PhysicsContact() {
    _shapeA->release();
    _shapeB->release();
    // The two point sets are never the same object, because fillContactPoints moves the pointer
    // from one field to the other instead of copying it. Either may still be null, which delete
    // accepts.
    delete _contactData;
    delete _preContactData;
    ScriptEngineManager::removePlainObject(this);
}

// The contact is not autoreleased, so whoever calls this owns it and has to delete it. A failed
// allocation gives null too.
PhysicsContact* PhysicsContact::createForShapes(PhysicsShape* a, PhysicsShape* b) {
    if (a == nullptr || b == nullptr) return nullptr;
    return new (std::nothrow) PhysicsContact(a, b);
}

// Shifts the sets by one: the current points become the previous ones and a new set is read from
// the arbiter. After the first call the previous set is still null; after the second it holds what
// the first call read. A pointer obtained from getContactData therefore survives one more call and
// is deleted by the one after that. Without an arbiter both sets stay as they are.
void PhysicsContact::fillContactPoints() {
    if (_arbiter == nullptr) return;
    delete _preContactData;
    _preContactData = _contactData;
    _contactData = new PhysicsContactPoints();
    const int count = chipmunk::arbiterGetCount(_arbiter);
    _contactData->count = count;
    // Copying stops at the array's size while count keeps the library's number: with a count of 6,
    // points 0 to 3 are filled and count still says 6. Code that walks the points needs the same
    // bound.
    for (int i = 0; i < std::min(count, PhysicsContactPoints::POINT_MAX); ++i) {
        _contactData->points[i] = chipmunk::arbiterGetPoint(_arbiter, i);
    }
    // With no points there is no meaningful direction, so the normal is set to zero and the
    // arbiter is not asked.
    _contactData->normal = count > 0 ? chipmunk::arbiterGetNormal(_arbiter) : Vec2::ZERO;
}

// Reading resets the verdict, so a veto counts once. After a begin callback returned false this
// gives false, and if no listener writes a verdict for the next event, the next call gives true.
bool PhysicsContact::takeResult() {
    const bool result = _result;
    _result = true;
    return result;
}

// ---- solve records -------------------------------------------------------------------------------------

float PhysicsContactPreSolve::getRestitution() const {
    // The solve records cache nothing: each getter asks the arbiter again, so a value written
    // through a setter is what a later listener reads. The record itself is a temporary of onEvent
    // and must not be kept after the callback returns.
    return static_cast<float>(chipmunk::arbiterGetRestitution(_arbiter));
}
float PhysicsContactPreSolve::getFriction() const { return static_cast<float>(chipmunk::arbiterGetFriction(_arbiter)); }
Vec2 PhysicsContactPreSolve::getSurfaceVelocity() const { return chipmunk::arbiterGetSurfaceVelocity(_arbiter); }
void PhysicsContactPreSolve::setRestitution(float restitution) {
    chipmunk::arbiterSetRestitution(_arbiter, restitution);
}
void PhysicsContactPreSolve::setFriction(float friction) { chipmunk::arbiterSetFriction(_arbiter, friction); }
void PhysicsContactPreSolve::setSurfaceVelocity(const Vec2& velocity) {
    chipmunk::arbiterSetSurfaceVelocity(_arbiter, velocity);
}
void PhysicsContactPreSolve::ignore() { chipmunk::arbiterIgnore(_arbiter); }

// This record has getters alone, since the pair has already been solved for this step when it is
// handed out.
float PhysicsContactPostSolve::getRestitution() const {
    return static_cast<float>(chipmunk::arbiterGetRestitution(_arbiter));
}
float PhysicsContactPostSolve::getFriction() const {
    return static_cast<float>(chipmunk::arbiterGetFriction(_arbiter));
}
Vec2 PhysicsContactPostSolve::getSurfaceVelocity() const { return chipmunk::arbiterGetSurfaceVelocity(_arbiter); }

// ---- listeners -----------------------------------------------------------------------------------------

EventListenerPhysicsContact::EventListenerPhysicsContact() {}

EventListenerPhysicsContact::~EventListenerPhysicsContact() {}

bool EventListenerPhysicsContact::init() {
    // The callback captures this as a plain pointer, so it must not be called once the listener is
    // gone. It is also why clone builds a fresh listener through create: the copy's callback then
    // points at the copy.
    return EventListenerCustom::init(PhysicsContact::PHYSICSCONTACT_EVENT_NAME,
                                     [this](EventCustom* event) { onEvent(event); });
}

EventListenerPhysicsContact* EventListenerPhysicsContact::create() {
    auto* listener = new (std::nothrow) EventListenerPhysicsContact();
    if (listener != nullptr && listener->init()) return autoreleased(listener);
    // Reached both when allocation failed, where deleting null does nothing, and when init
    // refused, where the listener is not yet in the autorelease pool and has to be deleted by
    // hand.
    delete listener;
    return nullptr;
}

bool EventListenerPhysicsContact::checkAvailable() {
    return onContactBegin || onContactPreSolve || onContactPostSolve || onContactSeparate;
}

// The unfiltered listener accepts every pair; the derived kinds narrow this.
bool EventListenerPhysicsContact::hitTest(PhysicsShape*, PhysicsShape*) { return true; }

// Copies just the four callbacks. The body, shape or group filter is not included, so a derived
// clone has to pass it to its own create.
void EventListenerPhysicsContact::copyCallbacksTo(EventListenerPhysicsContact* other) const {
    other->onContactBegin = onContactBegin;
    other->onContactPreSolve = onContactPreSolve;
    other->onContactPostSolve = onContactPostSolve;
    other->onContactSeparate = onContactSeparate;
}

EventListenerPhysicsContact* EventListenerPhysicsContact::clone() {
    EventListenerPhysicsContact* copy = create();
    if (copy != nullptr) copyCallbacksTo(copy);
    return copy;
}

// Every listener reached writes the verdict of begin and pre-solve, true when it has no
// callback for it or the pair is not its concern: the listener called last decides.
void EventListenerPhysicsContact::onEvent(EventCustom* event) {
    // Listeners are matched by event name, and an event of another type could be sent under the
    // same name; the cast makes such an event a no-op.
    auto* contact = dynamic_cast<PhysicsContact*>(event);
    if (contact == nullptr) return;
    // Virtual, so the derived kinds filter here. It runs for each contact event, even when no
    // callback is set for the code.
    const bool hit = hitTest(contact->getShapeA(), contact->getShapeB());
    switch (contact->getEventCode()) {
    case PhysicsContact::EventCode::BEGIN: {
        bool verdict = true;
        if (onContactBegin && hit) {
            // Filled before the callback so that it sees the points of this event, and skipped
            // when nobody will look at them.
            contact->fillContactPoints();
            verdict = onContactBegin(*contact);
        }
        contact->setResult(verdict);
        break;
    }
    case PhysicsContact::EventCode::PRESOLVE: {
        bool verdict = true;
        if (onContactPreSolve && hit) {
            PhysicsContactPreSolve solve(contact->getArbiter());
            // At a pair's first pre-solve the previous set can hold the points read at begin;
            // later it holds those of the preceding fill.
            contact->fillContactPoints();
            verdict = onContactPreSolve(*contact, solve);
        }
        contact->setResult(verdict);
        break;
    }
    case PhysicsContact::EventCode::POSTSOLVE:
        // No verdict and no refill here: the contact data is still what the last begin or
        // pre-solve fill left.
        if (onContactPostSolve && hit) onContactPostSolve(*contact, PhysicsContactPostSolve(contact->getArbiter()));
        break;
    case PhysicsContact::EventCode::SEPARATE:
        if (onContactSeparate && hit) onContactSeparate(*contact);
        break;
    // NONE, the code of a contact that has not been given a phase, reaches no callback.
    default: break;
    }
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::create(PhysicsBody* bodyA,
                                                                                     PhysicsBody* bodyB) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithBodies();
    if (listener == nullptr || !listener->init()) {
        delete listener;
        return nullptr;
    }
    // Stored without retaining. The pointers serve as identities to compare in hitTest and are not
    // dereferenced here.
    listener->_a = bodyA;
    listener->_b = bodyB;
    return autoreleased(listener);
}

bool EventListenerPhysicsContactWithBodies::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    PhysicsBody* a = shapeA->getBody();
    PhysicsBody* b = shapeB->getBody();
    // The pair can arrive in either order, so both are tried. A listener for bodies P and Q
    // accepts (P, Q) and (Q, P) but not (P, R).
    return (a == _a && b == _b) || (a == _b && b == _a);
}

EventListenerPhysicsContactWithBodies* EventListenerPhysicsContactWithBodies::clone() {
    auto* copy = create(_a, _b);
    if (copy != nullptr) copyCallbacksTo(copy);
    return copy;
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::create(PhysicsShape* shapeA,
                                                                                     PhysicsShape* shapeB) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithShapes();
    if (listener == nullptr || !listener->init()) {
        delete listener;
        return nullptr;
    }
    listener->_a = shapeA;
    listener->_b = shapeB;
    return autoreleased(listener);
}

// Narrower than the body filter: when a body has several shapes, contacts of its other shapes do
// not match.
bool EventListenerPhysicsContactWithShapes::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    return (shapeA == _a && shapeB == _b) || (shapeA == _b && shapeB == _a);
}

EventListenerPhysicsContactWithShapes* EventListenerPhysicsContactWithShapes::clone() {
    auto* copy = create(_a, _b);
    if (copy != nullptr) copyCallbacksTo(copy);
    return copy;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::create(int group) {
    auto* listener = new (std::nothrow) EventListenerPhysicsContactWithGroup();
    if (listener == nullptr || !listener->init()) {
        delete listener;
        return nullptr;
    }
    listener->_group = group;
    return autoreleased(listener);
}

bool EventListenerPhysicsContactWithGroup::hitTest(PhysicsShape* shapeA, PhysicsShape* shapeB) {
    // One side is enough: for group 3 a pair with groups 3 and 0 matches, while 1 and 2 does not.
    return shapeA->getGroup() == _group || shapeB->getGroup() == _group;
}

EventListenerPhysicsContactWithGroup* EventListenerPhysicsContactWithGroup::clone() {
    auto* copy = create(_group);
    if (copy != nullptr) copyCallbacksTo(copy);
    return copy;
}

} // namespace tessera
