/*
 * Base class that lets an object receive input by overriding handlers instead of managing
 * listeners. A subclass switches a kind of input on through its setter, which registers a
 * listener, and that listener calls the matching virtual handler. The touch mode decides whether
 * the handlers for a vector of touches or those for a single touch are called, not both. The
 * destructor takes the listeners out of the dispatcher again.
 */
#pragma once
#include <vector>

#include "tessera/events/TSEventKeyboard.h"

namespace tessera {
// Declarations are enough for types used here only through pointers; KeyCode is nested in
// EventKeyboard and needs the full header.
class Acceleration;
class Event;
class EventListener;
class Touch;
} // namespace tessera

namespace studio {

// Touches, keys and the accelerometer through the director's dispatcher: each listener exists
// exactly while its flag is set, and calls the handlers below, which subclasses override.
class InputDelegate {
public:
    virtual ~InputDelegate();

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return _keypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    // 0: all touches at once; any other mode: one touch at a time, swallowed.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    virtual void onAcceleration(tessera::Acceleration* acceleration, tessera::Event* event);
    virtual void onKeyPressed(tessera::EventKeyboard::KeyCode keyCode, tessera::Event* event);
    virtual void onKeyReleased(tessera::EventKeyboard::KeyCode keyCode, tessera::Event* event);
    virtual bool onTouchBegan(tessera::Touch* touch, tessera::Event* event);
    virtual void onTouchMoved(tessera::Touch* touch, tessera::Event* event);
    virtual void onTouchEnded(tessera::Touch* touch, tessera::Event* event);
    virtual void onTouchCancelled(tessera::Touch* touch, tessera::Event* event);
    virtual void onTouchesBegan(const std::vector<tessera::Touch*>& touches, tessera::Event* event);
    virtual void onTouchesMoved(const std::vector<tessera::Touch*>& touches, tessera::Event* event);
    virtual void onTouchesEnded(const std::vector<tessera::Touch*>& touches, tessera::Event* event);
    virtual void onTouchesCancelled(const std::vector<tessera::Touch*>& touches, tessera::Event* event);

    // Null while touch is off. A change of mode or priority while touch is on replaces the
    // listener, so ask again instead of keeping the pointer.
    tessera::EventListener* getTouchListener() const { return _touchListener; }

protected:
    InputDelegate() = default;

private:
    void removeListener(tessera::EventListener*& listener);

    bool _touchEnabled = false;
    tessera::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    tessera::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    tessera::EventListener* _keyboardListener = nullptr;
    // Applies to the touch listener alone, from the next time it is added.
    int _touchPriority = -1;
    int _touchMode = 0;
};

} // namespace studio
