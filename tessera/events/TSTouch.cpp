/*
 * Keeps the start, previous and current points of one touch in view coordinates, updated together
 * by setTouchInfo and converted to GL coordinates on reading.
 */
#include "tessera/events/TSTouch.h"

#include "tessera/events/TSEventCoordinates.h"

namespace tessera {

Touch::Touch() : _id(0), _startPointCaptured(false), _curForce(0.0f), _maxForce(0.0f) {}

void Touch::setTouchInfo(int id, float x, float y) { setTouchInfo(id, x, y, 0.0f, 0.0f); }

void Touch::setTouchInfo(int id, float x, float y, float force, float maxForce) {
    _id = id;
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    _curForce = force;
    _maxForce = maxForce;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
        // Overrides the assignment above, which ran before there was an earlier point; with a
        // first call at (10, 20), previous and current are both (10, 20).
        _prevPoint = _point;
    }
}

Vec2 Touch::getLocation() const { return convertViewPointToGL(_point); }

Vec2 Touch::getPreviousLocation() const { return convertViewPointToGL(_prevPoint); }

Vec2 Touch::getStartLocation() const { return convertViewPointToGL(_startPoint); }

Vec2 Touch::getDelta() const { return getLocation() - getPreviousLocation(); }

} // namespace tessera
