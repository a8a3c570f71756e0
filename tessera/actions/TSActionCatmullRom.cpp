/*
 * Moves a node along a cardinal spline through an owned list of control points. startWithTarget
 * fixes each segment's share of the progress and records the node's position, so it must run
 * before update. Each update turns progress into a segment and a fraction of it, evaluates the
 * spline there and hands the point to the virtual updatePosition. The relative forms override that
 * step to add the start position, and the Catmull-Rom forms reuse everything with a fixed tension.
 */
#include "tessera/actions/TSActionCatmullRom.h"

#include <algorithm>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

// PointArray

PointArray* PointArray::create(ssize_t) { return autoreleased(new PointArray()); }

PointArray::PointArray() : _controlPoints(new std::vector<Vec2*>()) {}

PointArray::~PointArray() { freeControlPoints(); }

// Leaves _controlPoints dangling, so a caller must be the destructor or assign a new list at once,
// as setControlPoints does.
void PointArray::freeControlPoints() {
    for (Vec2* point : *_controlPoints) delete point;
    delete _controlPoints;
}

void PointArray::setControlPoints(std::vector<Vec2*>* controlPoints) {
    freeControlPoints();
    _controlPoints = controlPoints != nullptr ? controlPoints : new std::vector<Vec2*>();
}

void PointArray::addControlPoint(const Vec2& controlPoint) { _controlPoints->push_back(new Vec2(controlPoint)); }

void PointArray::insertControlPoint(const Vec2& controlPoint, ssize_t index) {
    // An index equal to count() passes because begin() + count() is end(), which appends;
    // replacing and removing need an existing point and stop one lower.
    if (index < 0 || index > count()) {
        log("PointArray: no place %zd to insert at in %zd points", index, count());
        return;
    }
    _controlPoints->insert(_controlPoints->begin() + index, new Vec2(controlPoint));
}

void PointArray::replaceControlPoint(const Vec2& controlPoint, ssize_t index) {
    if (index < 0 || index >= count()) {
        log("PointArray: no point %zd to replace in %zd points", index, count());
        return;
    }
    *(*_controlPoints)[size_t(index)] = controlPoint;
}

void PointArray::removeControlPointAtIndex(ssize_t index) {
    if (index < 0 || index >= count()) {
        log("PointArray: no point %zd to remove in %zd points", index, count());
        return;
    }
    auto it = _controlPoints->begin() + index;
    // The point is freed while the iterator still refers to its slot, since erase drops the
    // pointer and invalidates the iterator.
    delete *it;
    _controlPoints->erase(it);
}

Vec2 PointArray::getControlPointAtIndex(ssize_t index) const {
    if (_controlPoints->empty()) return Vec2::ZERO;
    // With 4 points, index -1 reads point 0 and index 5 reads point 3. The empty list has to
    // return earlier, because count() - 1 would be -1 here.
    index = std::min(count() - 1, std::max(index, ssize_t(0)));
    return *(*_controlPoints)[size_t(index)];
}

PointArray* PointArray::reverse() const {
    auto* ret = autoreleased(new PointArray());
    ret->_controlPoints->reserve(_controlPoints->size());
    for (auto it = _controlPoints->rbegin(); it != _controlPoints->rend(); ++it) ret->addControlPoint(**it);
    return ret;
}

PointArray* PointArray::clone() const {
    auto* ret = autoreleased(new PointArray());
    ret->_controlPoints->reserve(_controlPoints->size());
    for (const Vec2* point : *_controlPoints) ret->addControlPoint(*point);
    return ret;
}

// CardinalSplineTo

CardinalSplineTo::CardinalSplineTo() : _points(nullptr), _deltaT(0), _tension(0) {}

CardinalSplineTo::~CardinalSplineTo() { TS_SAFE_RELEASE(_points); }

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
    auto* ret = new CardinalSplineTo();
    if (!ret->initWithDuration(duration, points, tension)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
    if (points == nullptr || points->count() == 0) {
        log("CardinalSplineTo: a spline needs at least one control point");
        return false;
    }
    if (!ActionInterval::initWithDuration(duration)) return false;
    // Retaining first keeps the array alive when it is the one already held. Nothing changes until
    // the base has accepted the duration, so a failed call leaves the old points in place.
    points->retain();
    TS_SAFE_RELEASE(_points);
    _points = points;
    _tension = tension;
    return true;
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The segment count as an integer, then as a float.
    const ssize_t segments = _points != nullptr ? _points->count() - 1 : 0;
    // 5 points make 4 segments and a share of 0.25. A lone point makes 0 segments and an infinite
    // share, which update does not read because it tests the count first.
    _deltaT = 1.0f / float(segments);
    // Without a target (started bare) update moves nothing.
    if (target) _previousPosition = target->getPosition();
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float time) {
    if (_points == nullptr || _target == nullptr) return;
    ssize_t p;
    float lt;
    if (_points->count() < 2) {
        // One point: every time is its only segment's start.
        p = 0;
        lt = 0;
    } else if (time == 1) {
        // The end does not go through the division below, so it cannot depend on rounding; p, p +
        // 1 and p + 2 all read the last point.
        p = _points->count() - 1;
        lt = 1;
    } else {
        // With 5 points and a share of 0.25, time 0.6 gives p = 2 and lt = (0.6 - 0.5) / 0.25 =
        // 0.4, which is 40% of the way from point 2 to point 3.
        p = ssize_t(time / _deltaT);
        lt = (time - _deltaT * float(p)) / _deltaT;
    }

    // On the first segment p - 1 is -1, and on the last p + 2 equals the count; the clamp in
    // getControlPointAtIndex repeats the end point for both.
    Vec2 newPos = cardinalSplineAt(_points->getControlPointAtIndex(p - 1), _points->getControlPointAtIndex(p),
                                   _points->getControlPointAtIndex(p + 1), _points->getControlPointAtIndex(p + 2),
                                   _tension, lt);

    // Stackable: what moved the node since the last update moves the path with it.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0 || diff.y != 0) {
        _accumulatedDiff = _accumulatedDiff + diff;
        newPos = newPos + _accumulatedDiff;
    }
    updatePosition(newPos);
}

void CardinalSplineTo::updatePosition(const Vec2& newPos) {
    if (_target == nullptr) return;
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

CardinalSplineTo* CardinalSplineTo::clone() const {
    if (_points == nullptr) return nullptr;
    // The points are copied, so later edits to one action's array do not reach the other.
    return CardinalSplineTo::create(_duration, _points->clone(), _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const {
    if (_points == nullptr) return nullptr;
    return CardinalSplineTo::create(_duration, _points->reverse(), _tension);
}

// CardinalSplineBy

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
    auto* ret = new CardinalSplineBy();
    if (!ret->initWithDuration(duration, points, tension)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    // Stays fixed for the whole run, while _previousPosition, set to the same value by the base
    // call, follows the node.
    if (target) _startPosition = target->getPosition();
}

void CardinalSplineBy::updatePosition(const Vec2& newPos) {
    if (_target == nullptr) return;
    const Vec2 p = newPos + _startPosition;
    _target->setPosition(p);
    // This has to be the offset position, not newPos: update compares it with the node's real
    // position, and a missing offset would look like movement made by something else.
    _previousPosition = p;
}

// For (0, 0), (10, 0), (10, 5) the steps are (10, 0) and (0, 5). Subtracted in reverse order from
// (0, 0) they give (0, 0), (0, -5), (-10, -5), which leads from the old end back to the old start.
// The edits go to copies, so the given array is unchanged.
PointArray* CardinalSplineBy::retracedPoints(const PointArray* points) {
    PointArray* copy = points->clone();
    const ssize_t count = copy->count();

    // Positions into steps between them.
    Vec2 prev = copy->getControlPointAtIndex(0);
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 current = copy->getControlPointAtIndex(i);
        // current was read before this overwrite, so the next step is still measured between two
        // positions.
        copy->replaceControlPoint(current - prev, i);
        prev = current;
    }

    PointArray* reversed = copy->reverse();

    // The last step, negated, becomes the start; the reversed steps are then summed back
    // into positions.
    Vec2 p = reversed->getControlPointAtIndex(count - 1);
    reversed->removeControlPointAtIndex(count - 1);
    p = -p;
    reversed->insertControlPoint(p, 0);
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 abs = p - reversed->getControlPointAtIndex(i);
        reversed->replaceControlPoint(abs, i);
        p = abs;
    }
    return reversed;
}

CardinalSplineBy* CardinalSplineBy::reverse() const {
    if (_points == nullptr) return nullptr;
    return CardinalSplineBy::create(_duration, retracedPoints(_points), _tension);
}

CardinalSplineBy* CardinalSplineBy::clone() const {
    if (_points == nullptr) return nullptr;
    return CardinalSplineBy::create(_duration, _points->clone(), _tension);
}

// CatmullRomTo

namespace {
constexpr float kCatmullRomTension = 0.5f;
} // namespace

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    auto* ret = new CatmullRomTo();
    if (!ret->initWithDuration(duration, points)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const {
    if (_points == nullptr) return nullptr;
    return CatmullRomTo::create(_duration, _points->clone());
}

CatmullRomTo* CatmullRomTo::reverse() const {
    if (_points == nullptr) return nullptr;
    return CatmullRomTo::create(_duration, _points->reverse());
}

// CatmullRomBy

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
    auto* ret = new CatmullRomBy();
    if (!ret->initWithDuration(duration, points)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
    // Calls the initialiser in CardinalSplineTo directly; the start offset is not known yet and is
    // taken in startWithTarget.
    return CardinalSplineTo::initWithDuration(duration, points, kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const {
    if (_points == nullptr) return nullptr;
    return CatmullRomBy::create(_duration, _points->clone());
}

CatmullRomBy* CatmullRomBy::reverse() const {
    if (_points == nullptr) return nullptr;
    return CatmullRomBy::create(_duration, retracedPoints(_points));
}

} // namespace tessera
