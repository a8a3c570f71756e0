#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

// One finger, from the began phase to the end of its ended or cancelled dispatch.
// Points are in view coordinates (origin top left, y down); the getLocation family
// converts them to GL coordinates through the director.
class Touch : public Ref {
public:
    Touch();

    // The first call for a touch also sets the start and previous points, so the first
    // delta is zero. The three-argument form records forces of 0.
    void setTouchInfo(int id, float x, float y);
    void setTouchInfo(int id, float x, float y, float force, float maxForce);

    int getID() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Movement since the previous update, in GL coordinates.
    Vec2 getDelta() const;

    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

private:
    int _id;                 // touch slot, 0 to 14
    bool _startPointCaptured;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce;
    float _maxForce;
};

} // namespace tessera
