/*
 * Keeps the target bookkeeping that actions share, and moves one node against another so that the
 * second stays mid-screen. initWithTarget reads the screen size and turns the world rectangle into
 * position limits once; each step then takes the followed node's current position, clamps the
 * result and sets it on the target. Stopping clears the target but keeps the original target, by
 * which the action manager still finds the action to remove it.
 */
#include "tessera/scene2d/TSAction.h"

#include <algorithm>
#include <cstdio>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

Action::Action()
    : _originalTarget(nullptr), _target(nullptr), _tag(INVALID_TAG), _flags(0), _scriptType(0) {
    // Read once here, so an engine installed after construction is not seen by this action.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
        _scriptType = engine->getScriptType();
    }
}

Action::~Action() {}

std::string Action::description() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
    // Lets restartedSince notice a new start even when it is on the same node.
    ++_starts;
}

void Action::stop() { _target = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

bool Action::scriptConsumesUpdate(Action* action, float* t) const {
    // The engine gets t by pointer, so a caller must go on with the value left in it.
    if (_scriptType != kScriptTypeOwnsObjects) return false;
    return ScriptEngineManager::sendActionEvent(action, 0, t);
}

// Follow

Follow::Follow()
    : _followedNode(nullptr),
      _boundarySet(false),
      _boundaryFullyCovered(false),
      _leftBoundary(0),
      _rightBoundary(0),
      _topBoundary(0),
      _bottomBoundary(0),
      _worldRect(Rect::ZERO) {}

Follow::~Follow() { TS_SAFE_RELEASE(_followedNode); }

Follow* Follow::create(Node* followedNode, const Rect& rect) {
    auto* ret = new Follow();
    ret->initWithTarget(followedNode, rect);
    ret->autorelease();
    return ret;
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect) {
    if (followedNode == nullptr) {
        log("Follow: no node to follow");
        return false;
    }
    // Retained before the old node is released, so a second call with the same node cannot free it
    // in between.
    followedNode->retain();
    TS_SAFE_RELEASE(_followedNode);
    _followedNode = followedNode;
    _worldRect = rect;
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    const Size& winSize = EngineServices::getInstance()->getWinSize();
    _fullScreenSize.set(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;

    if (_boundarySet) {
        const float x = rect.origin.x, y = rect.origin.y;
        const float w = rect.size.width, h = rect.size.height;
        // With a screen 480 wide and a world 1000 wide from x 0, left is -520 and right 0: a
        // followed node at x 900 asks for 240 - 900 = -660 and gets -520. A world 400 wide gives
        // left 80 and right 0, and both become 40.
        _leftBoundary = -((x + w) - _fullScreenSize.x);
        _rightBoundary = -x;
        _topBoundary = -y;
        _bottomBoundary = -((y + h) - _fullScreenSize.y);
        if (_rightBoundary < _leftBoundary) {
            // The screen is wider than the world: centre horizontally.
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2;
        }
        if (_topBoundary < _bottomBoundary) {
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2;
        }
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary) {
            _boundaryFullyCovered = true;
        }
    }
    return true;
}

// A Follow made by new() follows nothing until initWithTarget: its clone is null, it is done at
// once and its step moves nothing. A step before startWithTarget has no node to move either.
Follow* Follow::clone() const {
    if (_followedNode == nullptr) {
        log("Follow: clone of a follow without a followed node (initWithTarget not called)");
        return nullptr;
    }
    return Follow::create(_followedNode, _worldRect);
}

Follow* Follow::reverse() const { return clone(); }

static float clampTo(float value, float lower, float upper) {
    if (value < lower) return lower;
    if (value < upper) return value;
    return upper;
}

void Follow::step(float) {
    if (_target == nullptr || _followedNode == nullptr) return;
    if (!_boundarySet) {
        // On a 480 by 320 screen a node at (300, 200) puts the target at (-60, -40).
        _target->setPosition(_halfScreenSize - _followedNode->getPosition());
        return;
    }
    if (_boundaryFullyCovered) return;
    const Vec2 p = _halfScreenSize - _followedNode->getPosition();
    // clampTo needs lower <= upper, which min and max ensure whichever way round the limits are.
    const float x = clampTo(p.x, std::min(_leftBoundary, _rightBoundary),
                            std::max(_leftBoundary, _rightBoundary));
    const float y = clampTo(p.y, std::min(_bottomBoundary, _topBoundary),
                            std::max(_bottomBoundary, _topBoundary));
    _target->setPosition(x, y);
}

bool Follow::isDone() const { return _followedNode == nullptr || !_followedNode->isRunning(); }

void Follow::stop() { _target = nullptr; }

} // namespace tessera
