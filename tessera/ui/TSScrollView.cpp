/*
 * Scrolls an inner container beneath a clipped view. Children added to the view go into the
 * container, and drags, jumps and timed scrolls all end in moveInnerContainer, which drops the
 * locked axis, sets the position, tells the bars and may start a bounce. setInnerContainerPosition
 * sends the overscroll and moved events, and update advances a running auto scroll. Touches arrive
 * either at the view's own handlers or through interceptTouchEvent from a child widget. An event
 * handler may remove the view, so steps that send events hold a reference and stop once
 * dispatchEvent returns false.
 */
#include "tessera/ui/TSScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessera/actions/TSTweenFunction.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/core/TSUtils.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/ui/TSScrollViewBar.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace ui {

namespace {
// Built during static initialisation, so the type is registered under its name before any code
// asks the factory for it.
const ObjectFactory::TypeEntry kScrollViewTypeEntry("ScrollView", &ScrollView::createInstance);
// The container sits below the bars in z order (1 against 2), so the bars are drawn over the
// content.
constexpr int kScrollViewInnerZ = 1;
constexpr int kScrollViewInnerTag = 1;
constexpr int kScrollViewBarZ = 2;
constexpr size_t kScrollViewStepHistory = 5;
constexpr float kScrollViewBounceTime = 1.0f;
// Used twice while braking: time is divided by it and distance multiplied by it. At 0.05 the
// scroll clock runs 20 times faster and the content covers a twentieth of the remaining path,
// which gives a short, quick overshoot.
constexpr float kScrollViewBrakeFactor = 0.05f;
constexpr float kScrollViewInertiaShare = 0.7f;
// In seconds. If the recorded moves span this long or longer, the finger is taken to have rested
// and the release gives no inertia.
constexpr float kScrollViewPausedRelease = 0.5f;
} // namespace

// The inner container: it tells its view of each child that leaves it, so what the view
// keeps of its children (a list's items and selection) follows removals made past the view.
// A script may keep the container after the view is gone; the view then no longer hears.
class ScrollViewContent : public Layout {
public:
    static ScrollViewContent* create(ScrollView* owner) {
        auto* content = new (std::nothrow) ScrollViewContent();
        if (content == nullptr || !content->init()) {
            delete content;
            return nullptr;
        }
        content->autorelease();
        // Set after init, so nothing that happens during init is reported to a view that is itself
        // still being constructed.
        content->_owner = owner;
        return content;
    }
    void forgetOwner() { _owner = nullptr; }

    // The view is told before the removal, while the child is still attached and can still be
    // looked up. A null child, or one with another parent, is not reported and goes straight to
    // Layout.
    void removeChild(Node* child, bool cleanup = true) override {
        if (_owner != nullptr && child != nullptr && child->getParent() == this) {
            _owner->onContentChildLeaving(child);
        }
        Layout::removeChild(child, cleanup);
    }
    void removeAllChildrenWithCleanup(bool cleanup) override {
        Layout::removeAllChildrenWithCleanup(cleanup);
        // Told after the removal, unlike removeChild, so the view finds the container already
        // empty when it resets what it keeps.
        if (_owner != nullptr) _owner->onContentCleared();
    }

private:
    // Not retained: the view already retains the container, and a counted pointer back would keep
    // both alive for good. forgetOwner must therefore run before the view dies.
    ScrollView* _owner = nullptr;
};

// The container is made here, not in init: a view made by new() without init still holds its
// content, and init only attaches it.
ScrollView::ScrollView() : _innerContainer(ScrollViewContent::create(this)) {
    // create returns an autoreleased object, so the view takes its own reference; without it the
    // container could be gone before init attaches it. The destructor gives this reference back.
    TS_SAFE_RETAIN(_innerContainer);
    setTouchEnabled(true);
    _propagateTouchEvents = false;
}

ScrollView::~ScrollView() {
    _eventCallback = nullptr;
    // The cast relies on the container having come from ScrollViewContent::create in the
    // constructor. A subclass that put another Layout in its place would break it.
    if (_innerContainer != nullptr) static_cast<ScrollViewContent*>(_innerContainer)->forgetOwner();
    TS_SAFE_RELEASE(_innerContainer);
}

ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (view != nullptr && view->init()) {
        view->autorelease();
        return view;
    }
    // Covers both failures: a failed init leaves an object to delete, and deleting the null of a
    // failed allocation does nothing.
    delete view;
    return nullptr;
}

Ref* ScrollView::createInstance() { return ScrollView::create(); }

bool ScrollView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    // The container must not take touches for itself; the view handles the drag and moves it.
    _innerContainer->setTouchEnabled(false);
    if (_scrollBarEnabled) initScrollBar();
    return true;
}

// Attaches the container as a protected child, which keeps it out of the ordinary child list that
// getChildren hands out. White and full opacity are neutral, and with both cascades on, the view's
// own colour and opacity carry through to the content.
void ScrollView::initRenderer() {
    Widget::initRenderer();
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    addProtectedChild(_innerContainer, kScrollViewInnerZ, kScrollViewInnerTag);
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Auto scrolls advance only through update, so without this a timed scroll or bounce would be
    // set up and never move.
    scheduleUpdate();
}

void ScrollView::update(float dt) {
    // A moved handler asking for the update again would scroll on inside this frame's scroll.
    const StepGuard step(this, _inUpdate, "ScrollView: update");
    if (!step.entered()) return;
    if (_autoScrolling) processAutoScrolling(dt);
}

// ---- Content ----

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }
const Vec2& ScrollView::getInnerContainerPosition() const { return _innerContainer->getPosition(); }

// Each side is raised to at least the view's own, so the container always covers the view: a
// 100x100 view asked for 50x300 gets 100x300. The hold is needed because moving the container
// sends events and the bars are used afterwards.
void ScrollView::setInnerContainerSize(const Size& size) {
    RefHold self(this);
    float width = _contentSize.width;
    float height = _contentSize.height;
    if (size.width >= width) width = size.width;
    if (size.height >= height) height = size.height;
    _innerContainer->setContentSize(Size(width, height));

    Vec2 position = _innerContainer->getPosition();
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    // An edge that no longer lines up after the resize is put back: x so that the left edge is at
    // 0, y so that the top edge meets the view's top. With anchor y 0, a 100 high view and a 300
    // high container, y becomes 100 - 300 = -200.
    if (_innerContainer->getLeftBoundary() != 0.0f) position.x = anchor.x * width;
    if (_innerContainer->getTopBoundary() != _contentSize.height) {
        position.y = _contentSize.height - (1.0f - anchor.y) * height;
    }
    setInnerContainerPosition(position);
    if (_verticalScrollBar != nullptr) _verticalScrollBar->updatePlacement(Vec2::ZERO);
    if (_horizontalScrollBar != nullptr) _horizontalScrollBar->updatePlacement(Vec2::ZERO);
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    const Vec2& current = _innerContainer->getPosition();
    // An unchanged position sends no events, so a handler that sets the same position again does
    // not loop.
    if (position.x == current.x && position.y == current.y) return;
    RefHold self(this);
    _innerContainer->setPosition(position);
    // Must come before the query below, which would otherwise return the amount cached for the old
    // position.
    _outOfBoundaryDirty = true;
    if (_bounceEnabled) {
        const Vec2 out = getHowMuchOutOfBoundary();
        // The amount is the correction that would bring the container back, so its sign points
        // away from the overshoot. Positive y means the top edge has sunk below the view's top;
        // negative x means the left edge has moved right of the view's left. A false return means
        // the view has left the scene, and the rest is skipped.
        if (out.y > 0 && !dispatchEvent(EventType::OVERSCROLLED_TOP)) return;
        if (out.y < 0 && !dispatchEvent(EventType::OVERSCROLLED_BOTTOM)) return;
        if (out.x < 0 && !dispatchEvent(EventType::OVERSCROLLED_LEFT)) return;
        if (out.x > 0 && !dispatchEvent(EventType::OVERSCROLLED_RIGHT)) return;
    }
    dispatchEvent(EventType::CONTENT_MOVED);
}

void ScrollView::onSizeChanged() {
    RefHold self(this);
    Layout::onSizeChanged();
    // Top and right limits follow the view's size and have to be set before the container is moved
    // below, because the overscroll check compares against them.
    _topBoundary = _contentSize.height;
    _rightBoundary = _contentSize.width;
    const Size& inner = _innerContainer->getContentSize();
    _innerContainer->setContentSize(
        Size(std::max(inner.width, _contentSize.width), std::max(inner.height, _contentSize.height)));
    // Shows the top left of the content after a resize: a 200 high view with a 500 high container
    // gets y = 200 - 500 = -300, which puts the top edges together.
    setInnerContainerPosition(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
}

// A null child goes on to the container, which refuses it with a log line.
void ScrollView::addChild(Node* child) {
    // The class name in the call turns off virtual dispatch, so a subclass that overrides the
    // three-argument form is not entered from here.
    ScrollView::addChild(child, child != nullptr ? child->getLocalZOrder() : 0,
                         child != nullptr ? child->getTag() : Node::INVALID_TAG);
}

void ScrollView::addChild(Node* child, int localZOrder) {
    ScrollView::addChild(child, localZOrder, child != nullptr ? child->getTag() : Node::INVALID_TAG);
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) { _innerContainer->addChild(child, localZOrder, tag); }

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    _innerContainer->addChild(child, localZOrder, name);
}

Node* ScrollView::getChildByTag(int tag) const { return _innerContainer->getChildByTag(tag); }
Node* ScrollView::getChildByName(const std::string& name) const { return _innerContainer->getChildByName(name); }
// A reference to the container's own list. The container itself and the bars are protected
// children of the view and do not appear in it.
Vector<Node*>& ScrollView::getChildren() { return _innerContainer->getChildren(); }
const Vector<Node*>& ScrollView::getChildren() const { return _innerContainer->getChildren(); }
ssize_t ScrollView::getChildrenCount() const { return _innerContainer->getChildrenCount(); }
void ScrollView::removeChild(Node* child, bool cleanup) { _innerContainer->removeChild(child, cleanup); }
void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _innerContainer->removeAllChildrenWithCleanup(cleanup); }

void ScrollView::setLayoutType(Type type) {
    _innerContainer->setLayoutType(type);
    _doLayoutDirty = true;
}

Layout::Type ScrollView::getLayoutType() const { return _innerContainer->getLayoutType(); }

// The view arranges nothing itself; the layout type is kept by the container, which does the
// arranging. Clearing the flag is all that is left to do.
void ScrollView::doLayout() { _doLayoutDirty = false; }

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const Type type = getLayoutType();
    // Only a linear layout has an order the container can follow. Other types go to Widget's
    // search directly, passing over Layout's.
    if (type == Type::VERTICAL || type == Type::HORIZONTAL) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// ---- Settings ----

void ScrollView::setDirection(Direction direction) {
    _direction = direction;
    if (_scrollBarEnabled) {
        // Which bars exist depends on the direction, so they are made anew. Width, colour, opacity
        // and placement set on the old bars are not carried over, so set the direction first and
        // style the bars after.
        removeScrollBar();
        initScrollBar();
    }
}

// Zeroes the axis the view may not scroll on. Every move and auto scroll goes through here, so
// callers may pass a full two-axis delta.
Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const {
    Vec2 result = vector;
    if (_direction == Direction::VERTICAL) result.x = 0.0f;
    if (_direction == Direction::HORIZONTAL) result.y = 0.0f;
    return result;
}

// ---- Animated and immediate scrolls ----

void ScrollView::scrollToBottom(float timeInSec, bool attenuated) {
    // Destinations are container positions, taken as its lower left corner. For a 200 high view
    // and 500 high content, y = 0 shows the bottom and y = 200 - 500 = -300 shows the top.
    startAutoScrollToDestination(Vec2(_innerContainer->getPosition().x, 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToTop(float timeInSec, bool attenuated) {
    startAutoScrollToDestination(Vec2(_innerContainer->getPosition().x,
                                      _contentSize.height - _innerContainer->getContentSize().height),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToLeft(float timeInSec, bool attenuated) {
    startAutoScrollToDestination(Vec2(0.0f, _innerContainer->getPosition().y), timeInSec, attenuated);
}

void ScrollView::scrollToRight(float timeInSec, bool attenuated) {
    startAutoScrollToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width,
                                      _innerContainer->getPosition().y),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToTopLeft(float timeInSec, bool attenuated) {
    // A corner needs both axes. With any other direction the call is ignored as a whole instead of
    // scrolling the one free axis.
    if (_direction != Direction::BOTH) return;
    startAutoScrollToDestination(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToTopRight(float timeInSec, bool attenuated) {
    if (_direction != Direction::BOTH) return;
    const Size& inner = _innerContainer->getContentSize();
    startAutoScrollToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToBottomLeft(float timeInSec, bool attenuated) {
    if (_direction != Direction::BOTH) return;
    startAutoScrollToDestination(Vec2::ZERO, timeInSec, attenuated);
}

void ScrollView::scrollToBottomRight(float timeInSec, bool attenuated) {
    if (_direction != Direction::BOTH) return;
    startAutoScrollToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float timeInSec, bool attenuated) {
    // Percent counts from the top: 0 gives minY and 100 gives 0. With minY = -300, 25 percent
    // gives -300 + 75 = -225. The value is not clamped here.
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    startAutoScrollToDestination(Vec2(_innerContainer->getPosition().x, minY - minY * percent / 100.0f), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated) {
    // Percent counts from the left, and x goes negative as the view moves right: content 300 wider
    // than the view at 25 percent gives x = -75.
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(w * percent / 100.0f), _innerContainer->getPosition().y), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated) {
    if (_direction != Direction::BOTH) return;
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(w * percent.x / 100.0f), minY - minY * percent.y / 100.0f), timeInSec,
                                 attenuated);
}

void ScrollView::jumpToDestination(const Vec2& destination) {
    RefHold self(this);
    // Cleared before the move: a running scroll would otherwise pull the content back to its path
    // on the next update. Clearing it afterwards would cancel a bounce that the move itself may
    // start when the target lies outside the limits.
    _autoScrolling = false;
    moveInnerContainer(destination - _innerContainer->getPosition(), true);
}

void ScrollView::jumpToBottom() { jumpToDestination(Vec2(_innerContainer->getPosition().x, 0.0f)); }

void ScrollView::jumpToTop() {
    jumpToDestination(
        Vec2(_innerContainer->getPosition().x, _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToLeft() { jumpToDestination(Vec2(0.0f, _innerContainer->getPosition().y)); }

void ScrollView::jumpToRight() {
    jumpToDestination(
        Vec2(_contentSize.width - _innerContainer->getContentSize().width, _innerContainer->getPosition().y));
}

void ScrollView::jumpToTopLeft() {
    if (_direction != Direction::BOTH) return;
    jumpToDestination(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToTopRight() {
    if (_direction != Direction::BOTH) return;
    const Size& inner = _innerContainer->getContentSize();
    jumpToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
}

void ScrollView::jumpToBottomLeft() {
    if (_direction != Direction::BOTH) return;
    jumpToDestination(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight() {
    if (_direction != Direction::BOTH) return;
    jumpToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent) {
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    jumpToDestination(Vec2(_innerContainer->getPosition().x, minY - minY * percent / 100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(w * percent / 100.0f), _innerContainer->getPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    if (_direction != Direction::BOTH) return;
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(w * percent.x / 100.0f), minY - minY * percent.y / 100.0f));
}

// ---- Moving the container ----

Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition) {
    const bool zero = addition.x == 0.0f && addition.y == 0.0f;
    // The plain query is cached until setInnerContainerPosition marks it dirty. A non-zero
    // addition asks about a move not yet made and is worked out afresh.
    if (zero && !_outOfBoundaryDirty) return _outOfBoundaryAmount;
    Vec2 out;
    // The result is the shift that would bring the container back inside. With the view's top at
    // 200 and the container's top at 170, y is 30. One side per axis is enough to test, since a
    // container at least as large as the view cannot leave a gap on both.
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    if (left > _leftBoundary) {
        out.x = _leftBoundary - left;
    } else if (right < _rightBoundary) {
        out.x = _rightBoundary - right;
    }
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    if (top < _topBoundary) {
        out.y = _topBoundary - top;
    } else if (bottom > _bottomBoundary) {
        out.y = _bottomBoundary - bottom;
    }
    // A look-ahead must not overwrite the cache, or the next plain query would report a position
    // the container never took.
    if (zero) {
        _outOfBoundaryAmount = out;
        _outOfBoundaryDirty = false;
    }
    return out;
}

// The order matters: the position first, then the bars, which need the resulting overshoot, and
// last the bounce, which starts from the new position. Drags and unfinished auto scroll steps pass
// false, so a bounce does not begin while something else is still moving the content.
void ScrollView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) {
    RefHold self(this);
    const Vec2 delta = flattenVectorByDirection(deltaMove);
    setInnerContainerPosition(_innerContainer->getPosition() + delta);
    notifyBarsScrolled(getHowMuchOutOfBoundary());
    if (_bounceEnabled && canStartBounceBack) startBounceBackIfNeeded();
}

void ScrollView::notifyBarsScrolled(const Vec2& outOfBoundary) {
    if (_verticalScrollBar != nullptr) _verticalScrollBar->updatePlacement(outOfBoundary);
    if (_horizontalScrollBar != nullptr) _horizontalScrollBar->updatePlacement(outOfBoundary);
}

void ScrollView::notifyBarsTouch(bool began) {
    for (ScrollViewBar* bar : {_verticalScrollBar, _horizontalScrollBar}) {
        if (bar == nullptr) continue;
        if (began) {
            bar->onTouchBegan();
        } else {
            bar->onTouchEnded();
        }
    }
}

// Starts a one second return by exactly the amount outside. The result tells endTouchScroll
// whether a bounce has taken over, in which case inertia is left out.
bool ScrollView::startBounceBackIfNeeded() {
    if (!_bounceEnabled) return false;
    const Vec2 out = getHowMuchOutOfBoundary();
    if (out.x == 0.0f && out.y == 0.0f) return false;
    startAutoScroll(out, kScrollViewBounceTime, true);
    return true;
}

// Replaces any scroll already running. The whole path is fixed here as a start and a delta; each
// update works out a point on it from the elapsed time, so step errors do not add up.
void ScrollView::startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated) {
    const Vec2 delta = flattenVectorByDirection(deltaMove);
    _autoScrolling = true;
    _autoScrollTargetDelta = delta;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = _innerContainer->getPosition();
    _autoScrollTotalTime = timeInSec;
    _autoScrollAccumulatedTime = 0.0f;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2::ZERO;

    const Vec2 current = getHowMuchOutOfBoundary();
    if (current.x != 0.0f || current.y != 0.0f) {
        // Records that the scroll begins outside, so isNecessaryAutoScrollBrake does not mistake
        // this for crossing the edge. A bounce back of 30 from 30 outside ends at 0 and so runs
        // unbraked.
        _autoScrollCurrentlyOutOfBoundary = true;
        const Vec2 after = getHowMuchOutOfBoundary(delta);
        if (current.x * after.x > 0.0f || current.y * after.y > 0.0f) _autoScrollBraking = true;
    }
}

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated) {
    startAutoScroll(destination - _innerContainer->getPosition(), timeInSec, attenuated);
}

void ScrollView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) {
    // The fourth root keeps hard flicks from coasting much longer: a speed of 80 gives 16^0.25 = 2
    // seconds, and 1280, sixteen times as fast, gives 4.
    const float time = std::pow(initialVelocity.length() / 5.0f, 0.25f);
    startAutoScroll(deltaMove, time, true);
}

// Detects the moment a scroll passes from inside to outside and remembers where that was. Braking
// then stays on until startAutoScroll resets it. Coming back inside clears the outside flag, so a
// later crossing counts again.
bool ScrollView::isNecessaryAutoScrollBrake() {
    if (_autoScrollBraking) return true;
    const Vec2 out = getHowMuchOutOfBoundary();
    if (out.x == 0.0f && out.y == 0.0f) {
        _autoScrollCurrentlyOutOfBoundary = false;
        return false;
    }
    if (!_autoScrollCurrentlyOutOfBoundary) {
        _autoScrollCurrentlyOutOfBoundary = true;
        _autoScrollBraking = true;
        _autoScrollBrakingStartPosition = _innerContainer->getPosition();
        return true;
    }
    return false;
}

void ScrollView::processAutoScrolling(float dt) {
    // Decided from the position the previous step left, before this one moves anything.
    const float brakeFactor = isNecessaryAutoScrollBrake() ? kScrollViewBrakeFactor : 1.0f;
    // While braking, a 0.016 second frame counts as 0.32 seconds.
    _autoScrollAccumulatedTime += dt / brakeFactor;
    // A total time of zero or less finishes in a single step, which also avoids the division.
    float percentage =
        _autoScrollTotalTime > 0.0f ? std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime) : 1.0f;
    // The end is found by an exact comparison with 1, so an easing used here has to return exactly
    // 1 for an input of 1.
    if (_autoScrollAttenuate) percentage = easing::quintEaseOut(percentage);

    Vec2 newPosition = _autoScrollStartPosition + _autoScrollTargetDelta * percentage;
    bool reachedEnd = false;
    if (_bounceEnabled) {
        // With factor 1 this gives back the same point. When braking from a crossing at y = 10, a
        // path point of 110 becomes 10 + 100 * 0.05 = 15.
        newPosition = _autoScrollBrakingStartPosition + (newPosition - _autoScrollBrakingStartPosition) * brakeFactor;
        reachedEnd = percentage == 1.0f;
    } else {
        // Without bounce the step is checked in advance: if it would leave the limits, it is cut
        // back to the edge and the scroll ends there.
        const Vec2 out = getHowMuchOutOfBoundary(newPosition - _innerContainer->getPosition());
        if (out.x != 0.0f || out.y != 0.0f) {
            newPosition += out;
            reachedEnd = true;
        } else {
            reachedEnd = percentage == 1.0f;
        }
    }
    // Cleared before the move, because the move may start a bounce or a handler may start another
    // scroll; clearing afterwards would stop that new one at once.
    if (reachedEnd) _autoScrolling = false;
    moveInnerContainer(newPosition - _innerContainer->getPosition(), reachedEnd);
}

void ScrollView::scrollChildren(const Vec2& deltaMove) {
    RefHold self(this);
    Vec2 realMove = deltaMove;
    if (_bounceEnabled) {
        const Vec2 out = getHowMuchOutOfBoundary();
        // Content already outside follows the finger at half speed, each axis on its own, so
        // pulling feels elastic.
        if (out.x != 0.0f) realMove.x *= 0.5f;
        if (out.y != 0.0f) realMove.y *= 0.5f;
    } else {
        // Cuts the move off at the edge: dragging by 50 with 20 left gives an excess of -30 and a
        // real move of 20.
        realMove += getHowMuchOutOfBoundary(realMove);
    }

    bool reachedBottom = false;
    bool reachedTop = false;
    bool reachedLeft = false;
    bool reachedRight = false;
    // Worked out before the move, while the edges are still the old ones. Positive y lifts the
    // content and leads to its bottom: a bottom edge at -10 moved by 15 lands at 5, at or past a
    // limit of 0, so the bottom is reached.
    if (realMove.y > 0.0f) {
        reachedBottom = _innerContainer->getBottomBoundary() + realMove.y >= _bottomBoundary;
    } else if (realMove.y < 0.0f) {
        reachedTop = _innerContainer->getTopBoundary() + realMove.y <= _topBoundary;
    }
    if (realMove.x < 0.0f) {
        reachedRight = _innerContainer->getRightBoundary() + realMove.x <= _rightBoundary;
    } else if (realMove.x > 0.0f) {
        reachedLeft = _innerContainer->getLeftBoundary() + realMove.x >= _leftBoundary;
    }

    // moveInnerContainer returns nothing, so the running flag is compared to find out whether one
    // of its events took the view off the scene.
    const bool wasRunning = _running;
    moveInnerContainer(realMove, false);
    if (wasRunning && !_running) return;

    if ((realMove.x != 0.0f || realMove.y != 0.0f) && !dispatchEvent(EventType::DRAGGED)) return;
    if (reachedBottom && !dispatchEvent(EventType::SCROLLED_TO_BOTTOM)) return;
    if (reachedTop && !dispatchEvent(EventType::SCROLLED_TO_TOP)) return;
    if (reachedLeft && !dispatchEvent(EventType::SCROLLED_TO_LEFT)) return;
    if (reachedRight) dispatchEvent(EventType::SCROLLED_TO_RIGHT);
}

// ---- Touch ----

void ScrollView::recordTouchMove(const Vec2& delta) {
    // The two queues are filled and trimmed together, so entry n of one belongs to entry n of the
    // other. Keeping only the latest steps makes the release speed reflect the end of the drag and
    // not its whole length.
    while (_touchMoveDisplacements.size() >= kScrollViewStepHistory) {
        _touchMoveDisplacements.pop_front();
        _touchMoveTimeDeltas.pop_front();
    }
    _touchMoveDisplacements.push_back(delta);
    const long long now = utils::getTimeInMilliseconds();
    // Milliseconds to seconds, measured from the previous record or, for the first one, from
    // beginTouchScroll.
    _touchMoveTimeDeltas.push_back(static_cast<float>(now - _touchMovePreviousTimestamp) / 1000.0f);
    _touchMovePreviousTimestamp = now;
}

Vec2 ScrollView::calculateTouchMoveVelocity() const {
    float totalTime = 0.0f;
    for (float t : _touchMoveTimeDeltas) totalTime += t;
    // Zero time would divide by zero. A long total means a pause: each step includes the wait
    // before it, so a finger held still for 0.6 seconds before lifting gives no speed. Otherwise
    // five moves of 8 within 0.1 seconds give 40 / 0.1 = 400 per second.
    if (totalTime == 0.0f || totalTime >= kScrollViewPausedRelease) return Vec2::ZERO;
    Vec2 total;
    for (const Vec2& d : _touchMoveDisplacements) total += d;
    return total / totalTime;
}

// Maps a touch location to a point on the view through the camera that sees it. On false the
// output is left as it was, so callers must check the result before using it.
bool ScrollView::touchPoint(const Vec2& location, Vec2* point) {
    const Camera* camera = touchCamera();
    if (camera == nullptr) return false;
    Vec3 hit;
    if (!hitTest(location, camera, &hit)) return false;
    *point = Vec2(hit.x, hit.y);
    return true;
}

void ScrollView::beginTouchScroll(Touch* /*touch*/) {
    // A new touch catches content that is still coasting or bouncing. The history is emptied as
    // well, so an earlier drag does not add to this one's speed.
    _autoScrolling = false;
    _touchMovePreviousTimestamp = utils::getTimeInMilliseconds();
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
    notifyBarsTouch(true);
}

void ScrollView::continueTouchScroll(Touch* touch) {
    if (touch == nullptr) return;
    Vec2 current;
    Vec2 previous;
    // Both ends are mapped before subtracting, which gives the delta in the view's own space. If
    // either cannot be mapped, the step is dropped.
    if (!touchPoint(touch->getLocation(), &current) || !touchPoint(touch->getPreviousLocation(), &previous)) return;
    const Vec2 delta = current - previous;
    // Sends events that may remove the view, and the history is written afterwards, so callers
    // hold a reference. What gets recorded is the finger's own move, not the halved or cut one.
    scrollChildren(delta);
    recordTouchMove(delta);
}

void ScrollView::endTouchScroll(Touch* touch) {
    Vec2 current;
    Vec2 previous;
    if (touch != nullptr && touchPoint(touch->getLocation(), &current) &&
        touchPoint(touch->getPreviousLocation(), &previous)) {
        // The last record counts even when the finger did not move, because its elapsed time is
        // what reveals a pause before the release.
        recordTouchMove(current - previous);
    }
    if (!startBounceBackIfNeeded() && _inertiaScrollEnabled) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        if (velocity.x != 0.0f || velocity.y != 0.0f) {
            // Distance is 0.7 of a second's travel: a release at 400 per second coasts 280 units
            // over (400 / 5)^0.25, about 3 seconds.
            startAttenuatingAutoScroll(velocity * kScrollViewInertiaShare, velocity);
        }
    }
    notifyBarsTouch(false);
}

// The touch steps hold the view: its own touch handlers and its scroll events may remove it.
bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    RefHold self(this);
    const bool result = Layout::onTouchBegan(touch, event);
    // Skipped while a child's touch is driving the scroll through interceptTouchEvent; otherwise
    // one finger would move the content twice.
    if (!_isInterceptTouch && _hitted) beginTouchScroll(touch);
    return result;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    RefHold self(this);
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) continueTouchScroll(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    RefHold self(this);
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) endTouchScroll(touch);
    // The flag is cleared after the test, so the release of an intercepted touch does not end the
    // scroll a second time but leaves the view ready for the next one.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    RefHold self(this);
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch) endTouchScroll(touch);
    _isInterceptTouch = false;
}

// Turns a distance into inches so the drag threshold feels the same on every screen: 32 units at
// view scale 2 on 160 dpi are 0.4 inch. An unknown dpi gives 0, which does not exceed a threshold
// of zero or more.
float ScrollView::distanceInInches(const Vec2& delta) const {
    GLView* view = EngineServices::getInstance()->getOpenGLView();
    const float scaleX = view != nullptr ? view->getScaleX() : 1.0f;
    const float scaleY = view != nullptr ? view->getScaleY() : 1.0f;
    const float dpi = static_cast<float>(Device::getDPI());
    if (dpi <= 0.0f) return 0.0f;
    return Vec2(delta.x * scaleX / dpi, delta.y * scaleY / dpi).length();
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    if (!_touchEnabled) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    if (touch == nullptr || sender == nullptr) {
        log("ScrollView: interceptTouchEvent without a %s ignored", touch == nullptr ? "touch" : "sender");
        return;
    }
    // The dragged child too: a scroll event may remove it.
    RefHold self(this);
    RefHold held(sender);
    const Vec2 location = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        // From here the view's own touch handlers stand back and the child's events drive the
        // scroll.
        _isInterceptTouch = true;
        _touchBeganPosition = location;
        beginTouchScroll(touch);
        break;
    case TouchEventType::MOVED: {
        _touchMovePosition = location;
        // Measured from where the child was first touched, not from the last move, so a slow drag
        // made of tiny steps still reaches the threshold.
        const Vec2 full = location - sender->getTouchBeganPosition();
        Vec2 along;
        switch (_direction) {
        case Direction::VERTICAL:
            // Only movement along the scroll axis counts, so a sideways swipe over a button in a
            // vertical view does not take the press away.
            along = Vec2(0.0f, std::fabs(full.y));
            break;
        case Direction::HORIZONTAL:
            along = Vec2(std::fabs(full.x), 0.0f);
            break;
        case Direction::BOTH:
            along = full;
            break;
        default:
            break;
        }
        if (distanceInInches(along) > _childFocusCancelOffsetInInch) {
            // Past the threshold the gesture is a scroll, so the child stops looking pressed.
            sender->setHighlighted(false);
            continueTouchScroll(touch);
        }
        break;
    }
    case TouchEventType::CANCELED:
    case TouchEventType::ENDED:
        _touchEndPosition = location;
        endTouchScroll(touch);
        // A child that swallows touches keeps the view's own end handler from running, so the flag
        // is cleared here. For other children it stays set, and that handler skips its second end
        // step and clears it.
        if (sender->isSwallowTouches()) _isInterceptTouch = false;
        break;
    }
}

bool ScrollView::dispatchEvent(EventType event) {
    RefHold self(this);
    const bool wasRunning = _running;
    // Copied before the call: a handler may replace or clear the stored callback, which would
    // destroy the function object while it is running.
    const ccScrollViewCallback callback = _eventCallback;
    if (callback) callback(this, event);
    if (wasRunning && !_running) return false;
    const ccWidgetEventCallback editorCallback = _ccEventCallback;
    if (editorCallback) editorCallback(this, static_cast<int>(event));
    // False means the view was on the scene and a handler took it off, so callers should stop. A
    // view that was not running to begin with gets true, since nothing was lost.
    return !wasRunning || _running;
}

// ---- Scroll bars ----

void ScrollView::initScrollBar() {
    // An existing bar is kept, so calling this again adds no second one. The pointers are borrowed
    // from the protected child list, which is why removeScrollBar sets them to null.
    if (_direction != Direction::HORIZONTAL && _verticalScrollBar == nullptr) {
        _verticalScrollBar = ScrollViewBar::create(this, Direction::VERTICAL);
        addProtectedChild(_verticalScrollBar, kScrollViewBarZ);
    }
    if (_direction != Direction::VERTICAL && _horizontalScrollBar == nullptr) {
        _horizontalScrollBar = ScrollViewBar::create(this, Direction::HORIZONTAL);
        addProtectedChild(_horizontalScrollBar, kScrollViewBarZ);
    }
}

void ScrollView::removeScrollBar() {
    if (_verticalScrollBar != nullptr) {
        removeProtectedChild(_verticalScrollBar, true);
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar != nullptr) {
        removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    if (_scrollBarEnabled == enabled) return;
    // The bars are taken away or made only on a real change, so enabling twice keeps the look they
    // already have.
    if (_scrollBarEnabled) removeScrollBar();
    _scrollBarEnabled = enabled;
    if (_scrollBarEnabled) initScrollBar();
}

void ScrollView::setScrollBarPositionFromCorner(const Vec2& positionFromCorner) {
    if (_direction != Direction::HORIZONTAL) setScrollBarPositionFromCornerForVertical(positionFromCorner);
    if (_direction != Direction::VERTICAL) setScrollBarPositionFromCornerForHorizontal(positionFromCorner);
}

void ScrollView::setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner) {
    if (_verticalScrollBar == nullptr) {
        log("ui: ScrollView has no vertical scroll bar to place");
        return;
    }
    _verticalScrollBar->setPositionFromCorner(positionFromCorner);
}

Vec2 ScrollView::getScrollBarPositionFromCornerForVertical() const {
    if (_verticalScrollBar == nullptr) {
        log("ui: ScrollView has no vertical scroll bar");
        return Vec2::ZERO;
    }
    return _verticalScrollBar->getPositionFromCorner();
}

void ScrollView::setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner) {
    if (_horizontalScrollBar == nullptr) {
        log("ui: ScrollView has no horizontal scroll bar to place");
        return;
    }
    _horizontalScrollBar->setPositionFromCorner(positionFromCorner);
}

Vec2 ScrollView::getScrollBarPositionFromCornerForHorizontal() const {
    if (_horizontalScrollBar == nullptr) {
        log("ui: ScrollView has no horizontal scroll bar");
        return Vec2::ZERO;
    }
    return _horizontalScrollBar->getPositionFromCorner();
}

void ScrollView::setScrollBarWidth(float width) {
    if (_verticalScrollBar != nullptr) _verticalScrollBar->setWidth(width);
    if (_horizontalScrollBar != nullptr) _horizontalScrollBar->setWidth(width);
}

float ScrollView::getScrollBarWidth() const {
    // The setter gives both bars the same width, so the first one found can answer for both.
    // Without bars a fixed default is returned; the other bar getters follow the same pattern.
    if (_verticalScrollBar != nullptr) return _verticalScrollBar->getWidth();
    if (_horizontalScrollBar != nullptr) return _horizontalScrollBar->getWidth();
    return 0.0f;
}

void ScrollView::setScrollBarColor(const Color3B& color) {
    if (_verticalScrollBar != nullptr) _verticalScrollBar->setColor(color);
    if (_horizontalScrollBar != nullptr) _horizontalScrollBar->setColor(color);
}

Color3B ScrollView::getScrollBarColor() const {
    if (_verticalScrollBar != nullptr) return _verticalScrollBar->getColor();
    if (_horizontalScrollBar != nullptr) return _horizontalScrollBar->getColor();
    return Color3B::WHITE;
}

void ScrollView::setScrollBarOpacity(uint8_t opacity) {
    if (_verticalScrollBar != nullptr) _verticalScrollBar->setOpacity(opacity);
    if (_horizontalScrollBar != nullptr) _horizontalScrollBar->setOpacity(opacity);
}

uint8_t ScrollView::getScrollBarOpacity() const {
    if (_verticalScrollBar != nullptr) return _verticalScrollBar->getOpacity();
    if (_horizontalScrollBar != nullptr) return _horizontalScrollBar->getOpacity();
    return 255;
}

void ScrollView::setScrollBarAutoHideEnabled(bool autoHideEnabled) {
    if (_verticalScrollBar != nullptr) _verticalScrollBar->setAutoHideEnabled(autoHideEnabled);
    if (_horizontalScrollBar != nullptr) _horizontalScrollBar->setAutoHideEnabled(autoHideEnabled);
}

bool ScrollView::isScrollBarAutoHideEnabled() const {
    if (_verticalScrollBar != nullptr) return _verticalScrollBar->isAutoHideEnabled();
    if (_horizontalScrollBar != nullptr) return _horizontalScrollBar->isAutoHideEnabled();
    return false;
}

void ScrollView::setScrollBarAutoHideTime(float autoHideTime) {
    if (_verticalScrollBar != nullptr) _verticalScrollBar->setAutoHideTime(autoHideTime);
    if (_horizontalScrollBar != nullptr) _horizontalScrollBar->setAutoHideTime(autoHideTime);
}

float ScrollView::getScrollBarAutoHideTime() const {
    if (_verticalScrollBar != nullptr) return _verticalScrollBar->getAutoHideTime();
    if (_horizontalScrollBar != nullptr) return _horizontalScrollBar->getAutoHideTime();
    return 0.0f;
}

// ---- Cloning ----

Widget* ScrollView::createCloneInstance() { return ScrollView::create(); }

void ScrollView::cloneChildWidgets(Widget* model) { Layout::cloneChildWidgets(model); }

void ScrollView::copyClassSpecificProperties(Widget* widget) {
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (model == nullptr) return;
    Layout::copyClassSpecificProperties(widget);
    // Direction comes first because it decides which axes may move and which bars exist for the
    // settings copied at the end.
    setDirection(model->getDirection());
    setInnerContainerPosition(model->getInnerContainerPosition());
    setInnerContainerSize(model->getInnerContainerSize());
    _topBoundary = model->_topBoundary;
    _bottomBoundary = model->_bottomBoundary;
    _leftBoundary = model->_leftBoundary;
    _rightBoundary = model->_rightBoundary;
    _childFocusCancelOffsetInInch = model->_childFocusCancelOffsetInInch;
    _touchMoveDisplacements = model->_touchMoveDisplacements;
    _touchMoveTimeDeltas = model->_touchMoveTimeDeltas;
    _touchMovePreviousTimestamp = model->_touchMovePreviousTimestamp;
    // The state of a running scroll is copied field by field, so a copy made halfway through
    // carries on from the same point once it gets updates.
    _autoScrolling = model->_autoScrolling;
    _autoScrollAttenuate = model->_autoScrollAttenuate;
    _autoScrollStartPosition = model->_autoScrollStartPosition;
    _autoScrollTargetDelta = model->_autoScrollTargetDelta;
    _autoScrollTotalTime = model->_autoScrollTotalTime;
    _autoScrollAccumulatedTime = model->_autoScrollAccumulatedTime;
    _autoScrollCurrentlyOutOfBoundary = model->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = model->_autoScrollBraking;
    _autoScrollBrakingStartPosition = model->_autoScrollBrakingStartPosition;
    setInertiaScrollEnabled(model->isInertiaScrollEnabled());
    setBounceEnabled(model->isBounceEnabled());
    // Copied after position and size, so the events those calls send do not reach the model's
    // handler on behalf of a new copy.
    _eventCallback = model->_eventCallback;
    _ccEventCallback = model->_ccEventCallback;
    setScrollBarEnabled(model->isScrollBarEnabled());
    if (isScrollBarEnabled()) {
        // Each placement is read only for an axis that the direction gives a bar; asking for a
        // missing one would log and return zero.
        if (_direction != Direction::HORIZONTAL) {
            setScrollBarPositionFromCornerForVertical(model->getScrollBarPositionFromCornerForVertical());
        }
        if (_direction != Direction::VERTICAL) {
            setScrollBarPositionFromCornerForHorizontal(model->getScrollBarPositionFromCornerForHorizontal());
        }
        setScrollBarWidth(model->getScrollBarWidth());
        setScrollBarColor(model->getScrollBarColor());
        setScrollBarAutoHideEnabled(model->isScrollBarAutoHideEnabled());
        setScrollBarAutoHideTime(model->getScrollBarAutoHideTime());
    }
}

} // namespace ui
} // namespace tessera
