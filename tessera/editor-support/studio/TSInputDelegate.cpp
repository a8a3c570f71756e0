/*
 * Connects the touch, keyboard and accelerometer events of the engine's dispatcher to virtual
 * handlers on the delegate. Each enabling setter compares the new flag with the stored one, then
 * adds a listener or removes the one it holds. The listeners' lambdas capture this and forward to
 * the handlers, so a subclass override is what runs. Changing the touch mode or priority while
 * touch is on rebuilds the touch listener, since both values are read only when it is made. The
 * handlers at the end are defaults that do nothing, apart from onTouchBegan, which returns true.
 */
#include "tessera/editor-support/studio/TSInputDelegate.h"

#include "tessera/core/TSEngineServices.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerAcceleration.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/platform/TSDevice.h"

namespace studio {

namespace {
tessera::EventDispatcher* inputDelegateDispatcher() { return tessera::EngineServices::getInstance()->getEventDispatcher(); }
} // namespace

// The lambdas hold a bare this, so the listeners must leave the dispatcher before the object is
// gone, or an event would call into a destroyed delegate. They are removed directly and not
// through the virtual setters, because an override no longer runs from a base destructor.
InputDelegate::~InputDelegate()
{
    removeListener(_touchListener);
    removeListener(_keyboardListener);
    removeListener(_accelerometerListener);
    tessera::Device::setAccelerometerEnabled(false);
}

// Takes the member by reference so that it can reset it: afterwards the field is null and a second
// call does nothing. That lets callers use it without testing the pointer first.
void InputDelegate::removeListener(tessera::EventListener*& listener)
{
    if (listener != nullptr) inputDelegateDispatcher()->removeEventListener(listener);
    listener = nullptr;
}

void InputDelegate::setTouchEnabled(bool enabled)
{
    // Without this test a second enabling would overwrite _touchListener and lose the pointer
    // needed to remove the first listener.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        removeListener(_touchListener);
        return;
    }
    if (_touchMode == 0) {
        auto* listener = tessera::EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<tessera::Touch*>& t, tessera::Event* e) { onTouchesBegan(t, e); };
        listener->onTouchesMoved = [this](const std::vector<tessera::Touch*>& t, tessera::Event* e) { onTouchesMoved(t, e); };
        listener->onTouchesEnded = [this](const std::vector<tessera::Touch*>& t, tessera::Event* e) { onTouchesEnded(t, e); };
        listener->onTouchesCancelled = [this](const std::vector<tessera::Touch*>& t, tessera::Event* e) {
            onTouchesCancelled(t, e);
        };
        _touchListener = listener;
    } else {
        auto* listener = tessera::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // The handler's bool is the listener's answer, so this lambda must return it; the other
        // touch lambdas return nothing.
        listener->onTouchBegan = [this](tessera::Touch* t, tessera::Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](tessera::Touch* t, tessera::Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](tessera::Touch* t, tessera::Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](tessera::Touch* t, tessera::Event* e) { onTouchCancelled(t, e); };
        _touchListener = listener;
    }
    inputDelegateDispatcher()->addEventListenerWithFixedPriority(_touchListener, _touchPriority);
}

void InputDelegate::setAccelerometerEnabled(bool enabled)
{
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    // When enabling there is nothing to remove, as the field is null while the flag is off; when
    // disabling this is the removal itself.
    removeListener(_accelerometerListener);
    tessera::Device::setAccelerometerEnabled(enabled);
    if (!enabled) return;
    _accelerometerListener = tessera::EventListenerAcceleration::create(
        [this](tessera::Acceleration* acceleration, tessera::Event* event) { onAcceleration(acceleration, event); });
    // The priority is always -1 here; _touchPriority does not apply.
    inputDelegateDispatcher()->addEventListenerWithFixedPriority(_accelerometerListener, -1);
}

void InputDelegate::setKeypadEnabled(bool enabled)
{
    if (enabled == _keypadEnabled) return;
    _keypadEnabled = enabled;
    removeListener(_keyboardListener);
    if (!enabled) return;
    auto* listener = tessera::EventListenerKeyboard::create();
    listener->onKeyPressed = [this](tessera::EventKeyboard::KeyCode key, tessera::Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](tessera::EventKeyboard::KeyCode key, tessera::Event* event) {
        onKeyReleased(key, event);
    };
    _keyboardListener = listener;
    inputDelegateDispatcher()->addEventListenerWithFixedPriority(listener, -1);
}

void InputDelegate::setTouchMode(int mode)
{
    if (mode == _touchMode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        // The flag has to go false first: setTouchEnabled(true) alone would return at its equality
        // test and the listener of the old mode would stay. Both calls are virtual, so an override
        // sees the off and the on.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setTouchPriority(int priority)
{
    if (priority == _touchPriority) return;
    _touchPriority = priority;
    // The dispatcher is given the priority only when the listener is added, hence the same off and
    // on as in setTouchMode. While touch is off, storing the value is enough.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::onAcceleration(tessera::Acceleration*, tessera::Event*) {}
void InputDelegate::onKeyPressed(tessera::EventKeyboard::KeyCode, tessera::Event*) {}
void InputDelegate::onKeyReleased(tessera::EventKeyboard::KeyCode, tessera::Event*) {}
bool InputDelegate::onTouchBegan(tessera::Touch*, tessera::Event*) { return true; }
void InputDelegate::onTouchMoved(tessera::Touch*, tessera::Event*) {}
void InputDelegate::onTouchEnded(tessera::Touch*, tessera::Event*) {}
void InputDelegate::onTouchCancelled(tessera::Touch*, tessera::Event*) {}
void InputDelegate::onTouchesBegan(const std::vector<tessera::Touch*>&, tessera::Event*) {}
void InputDelegate::onTouchesMoved(const std::vector<tessera::Touch*>&, tessera::Event*) {}
void InputDelegate::onTouchesEnded(const std::vector<tessera::Touch*>&, tessera::Event*) {}
void InputDelegate::onTouchesCancelled(const std::vector<tessera::Touch*>&, tessera::Event*) {}

} // namespace studio
