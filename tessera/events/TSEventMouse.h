/*
 * Carries one mouse event: its type is fixed at construction, while cursor, scroll and button are
 * filled in through setters. Each setCursorPosition call moves the current point to the previous
 * one, and the first call also fixes the start.
 */
#pragma once
#include "tessera/events/TSEvent.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

// Points are view coordinates; the getLocation family converts through the director.
class EventMouse : public Event {
public:
    enum class MouseEventType : int {
        MOUSE_NONE = 0,
        MOUSE_DOWN = 1,
        MOUSE_UP = 2,
        MOUSE_MOVE = 3,
        MOUSE_SCROLL = 4,
    };

    // No button pressed.
    static const int BUTTON_UNSET = -1;

    explicit EventMouse(MouseEventType mouseEventCode);

    MouseEventType getMouseEventType() const { return _mouseEventType; }

    // Unlike Touch, capturing the start point does not reset the previous point.
    void setCursorPosition(float x, float y);
    // The same view coordinates as getLocationInView, as plain floats; 0 before the first
    // setCursorPosition.
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }

    // Replaces the stored amounts instead of adding to them; both are 0 on a new event.
    void setScrollData(float scrollX, float scrollY) { _scrollX = scrollX; _scrollY = scrollY; }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }

    void setMouseButton(int button) { _mouseButton = button; }
    int getMouseButton() const { return _mouseButton; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

private:
    MouseEventType _mouseEventType;
    int _mouseButton;
    float _x;
    float _y;
    float _scrollX;
    float _scrollY;
    // Set by the first setCursorPosition and not cleared again, so _startPoint keeps its first
    // value.
    bool _startPointCaptured;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace tessera
