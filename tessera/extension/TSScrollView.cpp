/*
 * Scrolls by moving one container node inside a fixed window, so the content offset is simply the
 * container's position. Drags go through setContentOffset and pinches through setZoomScale; a
 * released drag leaves its last step in _scrollDistance for the scheduled deaccelerateScrolling,
 * which ends in relocateContainer. The offset limits are worked out from view size, content size
 * and scale at each use, while the bounce insets are stored by updateInset. Two custom commands
 * around the children set the scissor rectangle and put it back. initWithViewSize has to run
 * first, since it makes or adopts the container.
 */
#include "tessera/extension/TSScrollView.h"

#include <algorithm>
#include <cmath>

#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace extension {

namespace {

// Each fling step keeps 95% of the one before: a step of 10 becomes 9.5, then 9.025, and drops
// below the stopping distance of 1 after 45 calls.
constexpr float kScrollViewDeaccelerateRate = 0.95f;
constexpr float kScrollViewDeaccelerateDistance = 1.0f;
constexpr float kScrollViewBounceDuration = 0.15f;
constexpr float kScrollViewInsetRatio = 0.2f;
// Past an edge, a finger move of 10 shifts the content by 3.5.
constexpr float kScrollViewRubberBand = 0.35f;
constexpr float kScrollViewMoveInch = 7.0f / 160.0f;
constexpr int kScrollViewAnimationTag = 0x5C0117;  // the animated scroll run on the container

// Turns points into inches: the mean view scale gives pixels, the DPI gives inches. 10 points at a
// mean scale of 2 on 320 DPI are 20 / 320 = 0.0625 inch, above the drag threshold of 0.04375.
float scrollViewConvertDistance(float distance) {
    GLView* view = EngineServices::getInstance()->getOpenGLView();
    float factor = view != nullptr ? (view->getScaleX() + view->getScaleY()) * 0.5f : 1.0f;
    return distance * factor / static_cast<float>(Device::getDPI());
}

} // namespace

ScrollView::ScrollView()
    : _delegate(nullptr), _direction(Direction::BOTH), _dragging(false), _container(nullptr), _touchMoved(false),
      _bounceable(false), _clippingToBounds(false), _touchLength(0.0f), _minScale(0.0f), _maxScale(0.0f),
      _scissorRestored(false), _touchListener(nullptr) {}

ScrollView::~ScrollView() { letContainerGo(); }

// A container the game still holds must not end an animated scroll on a view it left.
void ScrollView::letContainerGo() {
    // The tagged sequence ends in a callback that captured the raw view pointer, so it must be
    // stopped before the view dies or drops the container.
    if (_container != nullptr) _container->stopActionByTag(kScrollViewAnimationTag);
    _container = nullptr;
}

ScrollView* ScrollView::create(Size size, Node* container) {
    auto* view = new ScrollView();
    if (view->initWithViewSize(size, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView* ScrollView::create() {
    auto* view = new ScrollView();
    if (view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

bool ScrollView::initWithViewSize(Size size, Node* container) {
    if (!Layer::init()) return false;
    // One addChild refuses would be kept without being the view's child: the view makes its
    // own, as without one.
    if (container != nullptr && container->getParent() != this &&
        !mayTakeChild(container, "ScrollView::initWithViewSize")) {
        container = nullptr;
    }
    _container = container;
    if (_container == nullptr) {
        _container = Layer::create();
        // With the anchor counted and set to zero, the position is the container's lower left
        // corner, which makes the upper offset limit (0, 0).
        _container->ignoreAnchorPointForPosition(false);
        _container->setAnchorPoint(Vec2::ZERO);
    }
    setViewSize(size);
    setTouchEnabled(true);
    // Capacity only: onTouchBegan never lets the list grow past three.
    _touches.reserve(15);
    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2::ZERO);
    _touchLength = 0.0f;
    // _container is already set here, so addChild recognises it and attaches it to the view
    // itself; later children go into the container.
    addChild(_container);
    // Equal limits pin the scale to 1 until setMinScale or setMaxScale widens the range.
    _minScale = _maxScale = 1.0f;
    return true;
}

// The old listener goes first, so that enabling twice does not leave two. Disabling also clears
// the drag state and the claimed touches, because their end would no longer arrive to do it.
void ScrollView::setTouchEnabled(bool enabled) {
    _eventDispatcher->removeEventListener(_touchListener);
    _touchListener = nullptr;
    if (enabled) {
        // Each phase may call the view's handlers, which may let the view go: the dispatcher
        // holds the listener's node to the end of the phase.
        _touchListener = EventListenerTouchOneByOne::create();
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

bool ScrollView::isNodeVisible(Node* node) {
    const Vec2 offset = getContentOffset();
    const float scale = getZoomScale();
    // The window expressed in container coordinates: offset (-100, -50), scale 2 and a 200 x 200
    // view give the rectangle (50, 25, 100, 100). The node should therefore be a direct child of
    // the container, and the scale must not be zero.
    Rect viewRect(-offset.x / scale, -offset.y / scale, _viewSize.width / scale, _viewSize.height / scale);
    return viewRect.intersectsRect(node->getBoundingBox());
}

// A view made by new() has no container until initWithViewSize: what moves, scales or holds the
// container does nothing, and what reads it gives the values of an empty view at rest.
void ScrollView::pause(Ref*) {
    // Reaches the container and its direct children. The view itself is not paused here, so a
    // fling scheduled on it is not touched.
    if (_container == nullptr) return;
    _container->pause();
    for (Node* child : _container->getChildren()) child->pause();
}

void ScrollView::resume(Ref*) {
    if (_container == nullptr) return;
    for (Node* child : _container->getChildren()) child->resume();
    _container->resume();
}

// Starts at the parent: the view's own visibility has to be tested separately, as onTouchBegan
// does.
bool ScrollView::hasVisibleParents() const {
    for (const Node* parent = getParent(); parent != nullptr; parent = parent->getParent()) {
        if (!parent->isVisible()) return false;
    }
    return true;
}

// The clamp applies to immediate moves of a view that does not bounce; an animated target is
// passed on as given.
void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (_container == nullptr) return;
    if (animated) {
        setContentOffsetInDuration(offset, kScrollViewBounceDuration);
        return;
    }
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = std::max(minOffset.x, std::min(maxOffset.x, offset.x));
        // The lower limit is applied last and wins when the content is smaller than the window.
        // With a view height of 200 and a content height of 100 the limits are 100 and 0, so an
        // offset of 30 becomes 0 and then 100, which puts the content at the top.
        offset.y = std::max(minOffset.y, std::min(maxOffset.y, offset.y));
    }
    _container->setPosition(offset);
    // Kept as the last step, since the handler may let the view go. deaccelerateScrolling works on
    // after this call and holds the view for that reason.
    if (_delegate != nullptr) _delegate->scrollViewDidScroll(this);
}

// Two things run side by side: the action moves the container, and the scheduled
// performedAnimatedScroll tells the delegate about it until the callback at the end of the
// sequence unschedules it.
void ScrollView::setContentOffsetInDuration(Vec2 offset, float duration) {
    if (_container == nullptr) return;
    auto* scroll = MoveTo::create(duration, offset);
    auto* expire = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    Action* animation = Sequence::create(scroll, expire, nullptr);
    animation->setTag(kScrollViewAnimationTag);
    _container->runAction(animation);
    schedule(TS_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
}

Vec2 ScrollView::getContentOffset() { return _container != nullptr ? _container->getPosition() : Vec2::ZERO; }

// Scales around a fixed point: the point is noted in container coordinates, the clamped scale is
// set, and the container is moved back by the distance the point drifted. With a 200 wide window
// at the world origin, offset 0 and a scale going from 1 to 2, the centre drifts from 100 to 200,
// so the offset becomes -100.
void ScrollView::setZoomScale(float scale) {
    if (_container == nullptr || _container->getScale() == scale) return;
    Vec2 centre;
    // A zero length means no pinch since the last first touch, so the middle of the window stays
    // in place.
    if (_touchLength == 0.0f) {
        centre = convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f));
    } else {
        centre = _touchPoint;
    }
    const Vec2 oldCentre = _container->convertToNodeSpace(centre);
    _container->setScale(std::max(_minScale, std::min(_maxScale, scale)));
    const Vec2 newCentre = _container->convertToWorldSpace(oldCentre);
    const Vec2 offset = centre - newCentre;
    RefHold self(this);  // the zoom handler may let the view go
    if (_delegate != nullptr) _delegate->scrollViewDidZoom(this);
    if (_container == nullptr) return;  // the handler took the container out
    // The position is read again because the zoom handler may have moved the container; the
    // correction is the one measured before it ran.
    setContentOffset(_container->getPosition() + offset);
}

float ScrollView::getZoomScale() { return _container != nullptr ? _container->getScale() : 1.0f; }

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kScrollViewBounceDuration);
    } else {
        setZoomScale(scale);
    }
}

void ScrollView::setZoomScaleInDuration(float scale, float duration) {
    if (_container == nullptr) return;
    if (duration > 0) {
        if (_container->getScale() != scale) {
            // The tween runs on the view and comes back through updateTweenAction, so each
            // intermediate scale is clamped, centred and reported like a direct call.
            runAction(ActionTween::create(duration, "zoomScale", _container->getScale(), scale));
        }
    } else {
        setZoomScale(scale);
    }
}

void ScrollView::updateTweenAction(float value, const std::string&) { setZoomScale(value); }

void ScrollView::setViewSize(Size size) {
    _viewSize = size;
    // Calls the Node version on purpose: this class's own setContentSize would resize the
    // container instead of the window.
    Node::setContentSize(size);
}

void ScrollView::setContainer(Node* container) {
    if (container == nullptr || container == _container) return;
    // Kept without being its child, a container with a parent would go with that parent, and
    // one that holds the view would scroll and hold it. Refused, the view keeps what it has.
    if (!mayTakeChild(container, "ScrollView::setContainer")) return;
    // The handlers of what leaves, and the container's enter handler, may let go of either.
    RefHold self(this);
    RefHold held(container);
    removeAllChildrenWithCleanup(true);
    // Read again after the removal above, whose handlers may have taken the container out. The
    // pointer is cleared before the old node leaves, so its exit handlers find a view without a
    // container.
    if (Node* old = _container) {
        letContainerGo();
        Layer::removeChild(old, true);
    }
    _container = container;
    container->ignoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2::ZERO);
    addChild(container);
    // Put elsewhere by a leaving node's handler (addChild refused it), or taken out again by
    // its enter handler: not kept.
    if (container->getParent() != this) {
        // Clears the pointer only if it is still this container, since a handler may have set
        // another one meanwhile.
        if (_container == container) _container = nullptr;
        return;
    }
    setViewSize(_viewSize);
}

// Brings the offset back within its limits on the axes the direction allows, and makes no call
// when it is already there. With Direction::NONE neither axis is corrected.
void ScrollView::relocateContainer(bool animated) {
    if (_container == nullptr) return;
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 oldPoint = _container->getPosition();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    if (_direction == Direction::BOTH || _direction == Direction::HORIZONTAL) {
        // Here the upper limit wins for x, while the lower one wins for y below. Content smaller
        // than the window, with a zero anchor, thus settles at the left and at the top: in a 200 x
        // 200 view, 100 x 100 content goes to (0, 100).
        newX = std::min(std::max(newX, minOffset.x), maxOffset.x);
    }
    if (_direction == Direction::BOTH || _direction == Direction::VERTICAL) {
        newY = std::max(std::min(newY, maxOffset.y), minOffset.y);
    }
    if (newY != oldPoint.y || newX != oldPoint.x) setContentOffset(Vec2(newX, newY), animated);
}

// The position at which the container's lower left corner meets that of the window: zero for a
// zero anchor, 200 for an anchor of 0.5 on a width of 400 at scale 1.
Vec2 ScrollView::maxContainerOffset() {
    if (_container == nullptr) return Vec2::ZERO;
    Vec2 anchor = _container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : _container->getAnchorPoint();
    const Size size = _container->getContentSize();
    return Vec2(anchor.x * size.width * _container->getScaleX(), anchor.y * size.height * _container->getScaleY());
}

// The position at which the container's upper right corner meets that of the window. A 200 high
// view on 500 high content with a zero anchor gives -300, and -800 at scale 2. Scaled content
// smaller than the window gives a value above the upper limit.
Vec2 ScrollView::minContainerOffset() {
    if (_container == nullptr) return Vec2::ZERO;
    Vec2 anchor = _container->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : _container->getAnchorPoint();
    const Size size = _container->getContentSize();
    return Vec2(_viewSize.width - (1 - anchor.x) * size.width * _container->getScaleX(),
                _viewSize.height - (1 - anchor.y) * size.height * _container->getScaleY());
}

// One fling step per call, whatever time has passed. A new drag sets _dragging and so ends the
// fling at its next step.
void ScrollView::deaccelerateScrolling(float) {
    if (_dragging || _container == nullptr) {
        unschedule(TS_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        return;
    }
    RefHold self(this);  // the scroll handler may let the view go
    _container->setPosition(_container->getPosition() + _scrollDistance);
    // A bouncing view may fling past the edge as far as the stored insets; otherwise the fling
    // ends at the edge itself.
    const Vec2 upper = _bounceable ? _maxInset : maxContainerOffset();
    const Vec2 lower = _bounceable ? _minInset : minContainerOffset();
    const float newX = _container->getPositionX();
    const float newY = _container->getPositionY();
    _scrollDistance = _scrollDistance * kScrollViewDeaccelerateRate;
    // The container has already moved; this call adds the clamp for a view that does not bounce
    // and the report to the delegate. The end tests below use the position before that clamp.
    setContentOffset(Vec2(newX, newY));

    const bool slow = std::fabs(_scrollDistance.x) <= kScrollViewDeaccelerateDistance &&
                      std::fabs(_scrollDistance.y) <= kScrollViewDeaccelerateDistance;
    const bool vertical = _direction == Direction::VERTICAL || _direction == Direction::BOTH;
    const bool horizontal = _direction == Direction::HORIZONTAL || _direction == Direction::BOTH;
    // With a lower inset of -340 and an edge at -300, a vertical fling reaching -345 stops here
    // and is animated back to -300.
    if (slow || (vertical && (newY >= upper.y || newY <= lower.y)) ||
        (horizontal && (newX >= upper.x || newX <= lower.x))) {
        unschedule(TS_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// Unschedules first, then reports once more, so that the delegate also sees the final position.
void ScrollView::stoppedAnimatedScroll(Node*) {
    unschedule(TS_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
    if (_delegate != nullptr) _delegate->scrollViewDidScroll(this);
}

// Only reports: the action on the container does the moving. Once a drag starts, setContentOffset
// reports instead.
void ScrollView::performedAnimatedScroll(float) {
    if (_dragging) {
        unschedule(TS_SCHEDULE_SELECTOR(ScrollView::performedAnimatedScroll));
        return;
    }
    if (_delegate != nullptr) _delegate->scrollViewDidScroll(this);
}

const Size& ScrollView::getContentSize() const {
    return _container != nullptr ? _container->getContentSize() : Size::ZERO;
}

// Content size means the container's size, and without a container the call has no effect. The
// insets depend on it, so they are refreshed here.
void ScrollView::setContentSize(const Size& size) {
    if (_container != nullptr) {
        _container->setContentSize(size);
        updateInset();
    }
}

// Widens the limits by a fifth of the window. For a 200 high view on 500 high content with a zero
// anchor, 0 and -300 become 40 and -340.
void ScrollView::updateInset() {
    if (_container == nullptr) return;
    _maxInset = maxContainerOffset();
    _maxInset = Vec2(_maxInset.x + _viewSize.width * kScrollViewInsetRatio,
                     _maxInset.y + _viewSize.height * kScrollViewInsetRatio);
    _minInset = minContainerOffset();
    _minInset = Vec2(_minInset.x - _viewSize.width * kScrollViewInsetRatio,
                     _minInset.y - _viewSize.height * kScrollViewInsetRatio);
}

// Children are redirected into the container so that they scroll. The container itself, or any
// child while there is none, is attached to the view.
void ScrollView::addChild(Node* child, int zOrder, int tag) {
    if (_container != nullptr && _container != child) {
        _container->addChild(child, zOrder, tag);
    } else {
        Layer::addChild(child, zOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name) {
    if (_container != nullptr && _container != child) {
        _container->addChild(child, zOrder, name);
    } else {
        Layer::addChild(child, zOrder, name);
    }
}

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

// The content goes, the container stays: what is added next scrolls as before.
void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    Node* container = _container;
    if (container == nullptr) {
        Layer::removeAllChildrenWithCleanup(cleanup);
        return;
    }
    // The container is held because an exit handler of its children may take it out of the view.
    RefHold held(container);
    container->removeAllChildrenWithCleanup(cleanup);
    // The view's own children but the container (their exit handlers may change the list).
    for (ssize_t i = _children.size() - 1; i >= 0; --i) {
        // A handler may have removed several children at once; the index then walks down until it
        // is inside the list again.
        if (i >= _children.size()) continue;
        Node* child = _children.at(i);
        if (child != _container) Layer::removeChild(child, cleanup);
    }
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (_container != nullptr && _container != child) {
        _container->removeChild(child, cleanup);
        return;
    }
    // Without its container the view is an empty one at rest.
    if (child != nullptr && child == _container) letContainerGo();
    Layer::removeChild(child, cleanup);
}

// Multiplies the scales up the parent chain to get the size in world units. Rotation does not
// enter the size.
Rect ScrollView::getViewRect() {
    Vec2 screenPos = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    for (Node* parent = _parent; parent != nullptr; parent = parent->getParent()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    // A mirrored view extends to the left of its origin: x 300, width 200 and scale -0.5 give x
    // 200 and width 100, so the rectangle keeps a positive size.
    if (scaleX < 0.0f) {
        screenPos.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        screenPos.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(screenPos.x, screenPos.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

void ScrollView::onBeforeDraw() {
    if (!_clippingToBounds) return;
    // Tells onAfterDraw whether to put back an outer scissor rectangle or to switch the test off.
    _scissorRestored = false;
    Rect frame = getViewRect();
    GLView* glview = EngineServices::getInstance()->getOpenGLView();
    if (glview == nullptr) return;
    if (glview->isScissorEnabled()) {
        _scissorRestored = true;
        _parentScissorRect = glview->getScissorRect();
        if (frame.intersectsRect(_parentScissorRect)) {
            // Nested clipping uses the overlap: a frame from 0 to 200 inside an outer area from 50
            // to 300 is clipped to x 50, width 150.
            float x = std::max(frame.origin.x, _parentScissorRect.origin.x);
            float y = std::max(frame.origin.y, _parentScissorRect.origin.y);
            float xx = std::min(frame.origin.x + frame.size.width,
                                _parentScissorRect.origin.x + _parentScissorRect.size.width);
            float yy = std::min(frame.origin.y + frame.size.height,
                                _parentScissorRect.origin.y + _parentScissorRect.size.height);
            glview->setScissorInPoints(x, y, xx - x, yy - y);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        glview->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

// Both commands read _clippingToBounds when they run, so the flag has to keep its value between
// them.
void ScrollView::onAfterDraw() {
    if (!_clippingToBounds) return;
    if (_scissorRestored) {
        GLView* glview = EngineServices::getInstance()->getOpenGLView();
        if (glview != nullptr) {
            glview->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                       _parentScissorRect.size.width, _parentScissorRect.size.height);
        }
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible()) return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    // The renderer receives the address of the command, which is why both commands are members and
    // not locals.
    _beforeDrawCommand.init(_globalZOrder);
    _beforeDrawCommand.func = [this]() { onBeforeDraw(); };
    renderer->addCommand(&_beforeDrawCommand);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Children keep their stored order here.
    ssize_t i = 0;
    // Stops at the first child of order zero or more; the loop after draw carries on from the same
    // index, so a child is not visited twice.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this]() { onAfterDraw(); };
    renderer->addCommand(&_afterDrawCommand);
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (_container == nullptr || !isVisible() || !hasVisibleParents()) return false;
    Rect frame = getViewRect();
    // A started drag refuses further fingers, so it cannot turn into a pinch halfway. A third
    // finger is still claimed before that, but moves do nothing while three are down.
    if (_touches.size() > 2 || _touchMoved || !frame.containsPoint(touch->getLocation())) return false;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) _touches.push_back(touch);

    if (_touches.size() == 1) {
        _touchPoint = convertToNodeSpace(touch->getLocation());
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        _touchPoint = (convertToNodeSpace(_touches[0]->getLocation()) + convertToNodeSpace(_touches[1]->getLocation())) *
                      0.5f;
        // Measured in container coordinates, which take the current scale out of the distance;
        // onTouchMoved relies on this.
        _touchLength = _container->convertToNodeSpace(_touches[0]->getLocation())
                           .distance(_container->convertToNodeSpace(_touches[1]->getLocation()));
        _dragging = false;
    }
    return true;
}

// One finger drags, two pinch. When a pinch loses a finger, _dragging stays false and the
// remaining finger moves nothing.
void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (_container == nullptr || !isVisible()) return;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) return;

    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertToNodeSpace(touch->getLocation());
        Vec2 moveDistance = newPoint - _touchPoint;
        float distance = 0.0f;
        const Vec2 position = _container->getPosition();
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        auto outsideY = [&]() { return position.y < minOffset.y || position.y > maxOffset.y; };
        auto outsideX = [&]() { return position.x < minOffset.x || position.x > maxOffset.x; };
        switch (_direction) {
        case Direction::VERTICAL:
            distance = moveDistance.y;
            if (outsideY()) moveDistance.y *= kScrollViewRubberBand;
            break;
        case Direction::HORIZONTAL:
            distance = moveDistance.x;
            if (outsideX()) moveDistance.x *= kScrollViewRubberBand;
            break;
        default:
            if (outsideY()) moveDistance.y *= kScrollViewRubberBand;
            // Taken from the raw points, because the y part may already be damped by the rubber
            // band.
            distance = (newPoint - _touchPoint).length();
            if (outsideX()) moveDistance.x *= kScrollViewRubberBand;
            break;
        }
        if (!_touchMoved) {
            // Returns without updating _touchPoint, so that small moves add up from the starting
            // point until they pass the threshold.
            if (std::fabs(scrollViewConvertDistance(distance)) < kScrollViewMoveInch) return;
            // The event that passes the threshold moves nothing itself.
            moveDistance = Vec2::ZERO;
        }
        _touchPoint = newPoint;
        _touchMoved = true;
        if (_direction == Direction::HORIZONTAL) moveDistance.y = 0.0f;
        if (_direction == Direction::VERTICAL) moveDistance.x = 0.0f;
        // The last step becomes the fling's starting speed, without any part across the allowed
        // direction.
        _scrollDistance = moveDistance;
        setContentOffset(_container->getPosition() + moveDistance);
    } else if (_touches.size() == 2 && !_dragging) {
        const float length = _container->convertToNodeSpace(_touches[0]->getLocation())
                                 .distance(_container->convertToNodeSpace(_touches[1]->getLocation()));
        // Scale times the distance in container coordinates is the distance on screen, so the
        // result depends on the start of the pinch and errors do not pile up. Starting at scale 1
        // with fingers 100 apart, 150 gives 1.5; at 200 the length is 133.3, and 1.5 * 133.3 / 100
        // gives 2.
        setZoomScale(getZoomScale() * length / _touchLength);
    }
}

void ScrollView::forgetTouch(Touch* touch) {
    auto found = std::find(_touches.begin(), _touches.end(), touch);
    if (found != _touches.end()) _touches.erase(found);
    // The flags wait for the last finger; until then a moved drag keeps refusing new touches.
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    // Even while hidden the touch leaves the list: it is about to die.
    if (!isVisible()) {
        forgetTouch(touch);
        return;
    }
    if (std::find(_touches.begin(), _touches.end(), touch) != _touches.end()) {
        // Tested while the touch is still listed: a lone finger that really dragged starts a
        // fling. forgetTouch then clears _dragging, without which the first step would end it.
        if (_touches.size() == 1 && _touchMoved) {
            schedule(TS_SCHEDULE_SELECTOR(ScrollView::deaccelerateScrolling));
        }
        forgetTouch(touch);
    }
}

// Unlike an ended drag, a cancelled one starts no fling.
void ScrollView::onTouchCancelled(Touch* touch, Event*) { forgetTouch(touch); }

} // namespace extension
} // namespace tessera
