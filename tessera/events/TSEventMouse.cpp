/*
 * Records cursor positions in view coordinates and converts them to GL coordinates only when the
 * getLocation family is called.
 */
#include "tessera/events/TSEventMouse.h"

#include "tessera/events/TSEventCoordinates.h"

namespace tessera {

EventMouse::EventMouse(MouseEventType mouseEventCode)
    : Event(Type::MOUSE),
      _mouseEventType(mouseEventCode),
      _mouseButton(BUTTON_UNSET),
      _x(0.0f),
      _y(0.0f),
      _scrollX(0.0f),
      _scrollY(0.0f),
      _startPointCaptured(false) {}

void EventMouse::setCursorPosition(float x, float y) {
    _x = x;
    _y = y;
    // Saved before _point is overwritten: after calls with (10, 20) and (13, 24), the previous
    // point is (10, 20), the current one (13, 24) and the start still (10, 20).
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const { return convertViewPointToGL(_point); }

Vec2 EventMouse::getPreviousLocation() const { return convertViewPointToGL(_prevPoint); }

Vec2 EventMouse::getStartLocation() const { return convertViewPointToGL(_startPoint); }

Vec2 EventMouse::getDelta() const { return getLocation() - getPreviousLocation(); }

} // namespace tessera
