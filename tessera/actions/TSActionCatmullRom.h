#pragma once
// Moving a node along a cardinal spline through a list of control points: absolute points
// (CardinalSplineTo), points relative to where the node starts (CardinalSplineBy), and
// their Catmull-Rom forms with tension 0.5.

#include <vector>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"

namespace tessera {

// An owned list of control points. Every point is a separate heap copy: adding copies the
// given point, removing frees it, and clone and reverse copy every point afresh, so no
// two arrays ever share a point.
class PointArray : public Ref, public Clonable {
public:
    // The capacity is accepted and not used.
    static PointArray* create(ssize_t capacity);

    PointArray();
    ~PointArray() override;

    void addControlPoint(const Vec2& controlPoint);
    // Before `index`; an index equal to the count appends. Outside [0, count]: ignored
    // with a log line.
    void insertControlPoint(const Vec2& controlPoint, ssize_t index);
    // Outside the list: ignored with a log line.
    void replaceControlPoint(const Vec2& controlPoint, ssize_t index);
    void removeControlPointAtIndex(ssize_t index);
    // A copy of the point at `index` clamped to the list: the first point before it, the
    // last after it; (0, 0) for an empty list.
    Vec2 getControlPointAtIndex(ssize_t index) const;
    ssize_t count() const { return ssize_t(_controlPoints->size()); }

    // New autoreleased arrays of copies: reversed, or in the same order.
    PointArray* reverse() const;
    PointArray* clone() const override;

    // Frees the held points and list, then owns `controlPoints` (heap-allocated, as are
    // its points); null leaves an empty list.
    void setControlPoints(std::vector<Vec2*>* controlPoints);

protected:
    void freeControlPoints();

    std::vector<Vec2*>* _controlPoints;  // owned, with every point; never null
};

// Moves the target through the points; each segment between two points takes an equal
// share of the duration. Movement that something else gives the node while the action
// runs is carried along.
class CardinalSplineTo : public ActionInterval {
public:
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);
    ~CardinalSplineTo() override;

    // Retains `points`. False, with a log line, for a null or empty array; one point
    // keeps the node on it.
    bool initWithDuration(float duration, PointArray* points, float tension);
    PointArray* getPoints() { return _points; }

    // --- virtual operation added after Action's ---
    // Puts the target at the spline point `newPos`; nothing without a target.
    virtual void updatePosition(const Vec2& newPos);

    CardinalSplineTo* clone() const override;
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    CardinalSplineTo();

    PointArray* _points;  // retained
    float _deltaT;        // the share of the progress one segment takes
    float _tension;
    Vec2 _previousPosition;  // where this action last put the target
    Vec2 _accumulatedDiff;   // what other movers added since the start
};

// The points are offsets from the target's position at the start.
class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    void updatePosition(const Vec2& newPos) override;

    CardinalSplineBy* clone() const override;
    // Retraces this action's path backwards from its end.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    CardinalSplineBy() {}

    // The relative path that, started where this one ends, runs back along it.
    static PointArray* retracedPoints(const PointArray* points);

    Vec2 _startPosition;
};

class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;

protected:
    CatmullRomTo() {}
};

class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;

protected:
    CatmullRomBy() {}
};

} // namespace tessera
