/*
 * Gives widgets their touch handling, size and position rules, cloning and focus. A touch is
 * hit-tested, offered to the parent widgets and then reported to the widget's own callbacks, with
 * the highlight flag deciding between a click and a cancel. Sizes and positions are kept both as
 * points and as shares of the parent, and a size change runs down the tree through onSizeChanged;
 * with layout components in use, that work is left to them. Focus is shared by all widgets through
 * one static pointer, which a key-driven controller can move. Callbacks may drop widgets, so
 * methods hold them across such calls.
 */
#include "tessera/ui/TSWidget.h"

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventFocus.h"
#include "tessera/events/TSEventKeyboard.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSLayoutComponent.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace ui {

// A plain pointer that owns nothing; the destructor clears it when the focused widget dies.
Widget* Widget::s_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::s_focusNavigationController = nullptr;

Widget::Widget() = default;

Widget::~Widget() {
    if (_touchListener != nullptr) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    // Key navigation ends with the focused widget: deleting the controller also takes its keyboard
    // listener off the dispatcher. enableDpadNavigation(true) has to be called again to get it
    // back.
    if (s_focusedWidget == this) {
        delete s_focusNavigationController;
        s_focusNavigationController = nullptr;
        s_focusedWidget = nullptr;
    }
    // The controller keeps its own pointer to the widget it starts from, which need not be the
    // focused one, so it is told of the other widgets' deaths too.
    if (s_focusNavigationController != nullptr) s_focusNavigationController->forget(this);
}

Widget* Widget::create() {
    Widget* widget = new (std::nothrow) Widget();
    if (widget != nullptr && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

bool Widget::init() {
    if (!ProtectedNode::init()) return false;
    initRenderer();
    setBright(true);
    // dispatchFocusEvent moves the focus by calling this callback; one set in its place has to
    // call onFocusChange, or setFocused, for the focus to move.
    _focusChangedCallback = [this](Widget* lost, Widget* got) { onFocusChange(lost, got); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

void Widget::onEnter() {
    // Percentages set while the widget was off the scene were just stored; here they are resolved
    // against the parent's present size.
    if (!_usingLayoutComponent) updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    unscheduleUpdate();
    // The camera belongs to the scene being left, which may be freed before the touch goes on.
    _hittedByCamera = RefHold<Camera>();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Runs ahead of the drawing so that the renderers fit the present size in the same frame; a
    // hidden widget puts this off until it is shown.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

Widget* Widget::getWidgetParent() { return dynamic_cast<Widget*>(getParent()); }

LayoutComponent* Widget::obtainLayoutComponent() { return LayoutComponent::bindLayoutComponent(this); }

// ---- State ----

void Widget::setEnabled(bool enabled) {
    _enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        // Resetting the style first gets past the equality check in setBrightStyle, so the normal
        // look is applied again even when the style was NORMAL before, as after a disabled spell.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) return;
    _brightStyle = style;
    if (style == BrightStyle::NORMAL) {
        onStateChangedToNormal();
    } else if (style == BrightStyle::HIGHLIGHT) {
        onStateChangedToPressed();
    }
}

void Widget::setHighlighted(bool highlight) {
    if (highlight == _highlight) return;
    _highlight = highlight;
    // While the widget is not bright the flag still follows the touch, but the look stays the
    // disabled one.
    if (_bright) {
        setBrightStyle(highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onStateChangedToDisabled();
    }
}

// ---- Touch ----

void Widget::setTouchEnabled(bool enabled) {
    // Also keeps the listener single: a second create would overwrite the pointer and lose the
    // retained one.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (enabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // This reference belongs to the widget and is given back on disabling or in the
        // destructor.
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        _eventDispatcher->removeEventListener(_touchListener);
        TS_SAFE_RELEASE_NULL(_touchListener);
    }
}

void Widget::setSwallowTouches(bool swallow) {
    // Without a listener the wish is dropped, and a new listener starts out swallowing. Call this
    // after setTouchEnabled(true), and again after each re-enabling.
    if (_touchListener != nullptr) _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const { return _touchListener != nullptr && _touchListener->isSwallowTouches(); }

bool Widget::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    // The rect is in the widget's own space with its origin at the corner, so the anchor plays no
    // part; the world-to-node transform accounts for position, scale and rotation.
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return isScreenPointInRect(pt, camera, getWorldToNodeTransform(), rect, p);
}

bool Widget::isClippingParentContainsPoint(const Vec2& pt) {
    Node* node = getParent();
    while (node != nullptr) {
        auto* layout = dynamic_cast<Layout*>(node);
        // Ancestors that are not clipping layouts are passed over, but the walk goes on to the
        // root: a point has to lie inside every clipping layout above the widget.
        if (layout != nullptr && layout->isClippingEnabled()) {
            const Camera* camera = Camera::getVisitingCamera();
            // Outside a camera's visit the camera remembered from the touch stands in.
            if (camera == nullptr) camera = _hittedByCamera.get();
            if (!layout->hitTest(pt, camera, nullptr)) return false;
        }
        node = node->getParent();
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/) {
    _hitted = false;
    if (touch == nullptr) {
        log("Widget: onTouchBegan(null touch) ignored");
        return false;
    }
    // A hidden ancestor of any node type, or a disabled ancestor widget, rules the touch out, even
    // though this widget's own flags are untouched by theirs.
    bool takesPart = isVisible() && isEnabled();
    for (Node* n = getParent(); takesPart && n != nullptr; n = n->getParent()) {
        if (!n->isVisible()) takesPart = false;
        auto* widget = dynamic_cast<Widget*>(n);
        if (widget != nullptr && !widget->isEnabled()) takesPart = false;
    }
    if (takesPart) {
        _touchBeganPosition = touch->getLocation();
        Camera* camera = Camera::getVisitingCamera();
        if (hitTest(_touchBeganPosition, camera, nullptr) && isClippingParentContainsPoint(_touchBeganPosition)) {
            _hittedByCamera = RefHold<Camera>(camera);
            _hitted = true;
        }
    }
    if (!_hitted) return false;
    // The parents' handlers (a list's item event, a scroll view's events) may remove this
    // widget or its parents: it stays alive to the end, and one taken out of the scene there
    // neither hears of the touch nor claims it.
    RefHold self(this);
    setHighlighted(true);
    if (_propagateTouchEvents) {
        // Compared with the state afterwards, so that a widget which was not running to begin with
        // is not mistaken for one just removed.
        const bool wasRunning = _running;
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
        if (wasRunning && !_running) {
            _hitted = false;
            setHighlighted(false);
            return false;
        }
    }
    fireTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/) {
    if (touch == nullptr) {
        log("Widget: onTouchMoved(null touch) ignored");
        return;
    }
    RefHold self(this);
    _touchMovePosition = touch->getLocation();
    // Sliding off the widget drops the highlight and sliding back restores it. onTouchEnded reads
    // this flag as its inside test.
    setHighlighted(hitTest(_touchMovePosition, touchCamera(), nullptr));
    if (_propagateTouchEvents && !propagateWhileShown(TouchEventType::MOVED, touch)) return;
    fireTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/) {
    if (touch == nullptr) {
        log("Widget: onTouchEnded(null touch) ignored");
        return;
    }
    RefHold self(this);
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents && !propagateWhileShown(TouchEventType::ENDED, touch)) return;
    // Read before it is cleared on the next line. It carries the result of the last move, or of
    // the begin if there was none; the end position is not hit-tested again.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted) {
        onTouchReleasedInside();
    } else {
        onTouchReleasedOutside();
    }
}

void Widget::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    RefHold self(this);
    setHighlighted(false);
    onTouchReleasedOutside();
}

void Widget::fireTouchEvent(TouchEventType type) {
    RefHold self(this);
    // A copy: the handler may set another one in its place.
    const ccWidgetTouchCallback callback = _touchEventCallback;
    if (callback) callback(this, type);
}

void Widget::onTouchReleasedInside() {
    RefHold self(this);
    // The focus moves before the callbacks run, so a touch or click handler already finds this
    // widget focused.
    if (_focusEnabled && s_focusedWidget != this) dispatchFocusEvent(s_focusedWidget, this);
    const ccWidgetTouchCallback touched = _touchEventCallback;
    if (touched) touched(this, TouchEventType::ENDED);
    // Fetched after the ENDED handler has run, so a click listener set or removed by that handler
    // takes effect for this very touch.
    const ccWidgetClickCallback clicked = _clickEventListener;
    if (clicked) clicked(this);
}

void Widget::onTouchReleasedOutside() { fireTouchEvent(TouchEventType::CANCELED); }

// A widget taken out of the scene by the parents' handlers while its touch goes on hears
// of it no more than a cancel, which closes the touch it began; it clicks nothing.
bool Widget::propagateWhileShown(TouchEventType event, Touch* touch) {
    const bool wasRunning = _running;
    propagateTouchEvent(event, this, touch);
    // Returning false tells the caller to stop, since the cancel has already closed the touch.
    if (!wasRunning || _running) return true;
    setHighlighted(false);
    onTouchReleasedOutside();
    return false;
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    Widget* parent = getWidgetParent();
    // The chain ends at the first parent that is not a widget, even if there are widgets further
    // up.
    if (parent == nullptr) return;
    // The parent's handlers may let it go while it still runs on the event.
    RefHold held(parent);
    // The camera is lent to the parent for the length of the call, so its hit tests see the touch
    // as the sender did. It is cleared afterwards so that the parent does not keep it alive.
    parent->_hittedByCamera = RefHold<Camera>(touchCamera());
    parent->interceptTouchEvent(event, sender, touch);
    parent->_hittedByCamera = RefHold<Camera>();
}

Camera* Widget::touchCamera() {
        // Filled in at the first need and then kept, so later moves of one touch use the same
        // camera; onExit or the next accepted touch replaces it.
        if (_hittedByCamera.get() == nullptr) _hittedByCamera = RefHold<Camera>(Camera::getVisitingCamera());
    return _hittedByCamera.get();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // By default the event just climbs one more level. An override that does not call on stops it
    // for the widgets above.
    propagateTouchEvent(event, sender, touch);
}

// ---- Scale and flip ----

void Widget::setFlippedX(bool flippedX) {
    // The scale is read under the old flag and written under the new one, so callers see the same
    // value. With a stored scale of 2, flipping stores -2, and getScaleX turns it back into 2.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX) { ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX); }
void Widget::setScaleY(float scaleY) { ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY); }

void Widget::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScaleX() const {
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

float Widget::getScaleY() const {
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

// Reports the x scale alone; after setScale(x, y) with unequal values the y scale has to be asked
// for separately.
float Widget::getScale() const { return getScaleX(); }

// ---- Size and position ----

Size Widget::parentSizeForPercent() const {
    const Node* parent = getParent();
    return parent != nullptr ? parent->getContentSize() : Size::ZERO;
}

namespace {
// An empty parent gives a share of 0 instead of a division by zero.
float widgetRatio(float value, float whole) { return whole > 0 ? value / whole : 0.0f; }
} // namespace

// onSizeChanged may reach a script (a scroll view reports the move of its content): the
// callers that go on after setContentSize hold the widget across it.
void Widget::setContentSize(const Size& contentSize) {
    // An equal size ends here, leaving _customSize as it was and the children unvisited. Callers
    // that need a certain _customSize therefore assign it themselves afterwards. The check also
    // ends the recursion through the children where sizes no longer change.
    if (contentSize.equals(_contentSize)) return;
    ProtectedNode::setContentSize(contentSize);
    _customSize = contentSize;
    // The requested size stays in _customSize while the content size shown is the renderer's.
    if (!_unifySize && _ignoreSize) ProtectedNode::setContentSize(getVirtualRendererSize());
    if (!_usingLayoutComponent && _running) {
        const Size parentSize = parentSizeForPercent();
        // The share comes from the requested size, not the shown one: 50x20 in a parent of 200x100
        // gives 0.25 and 0.2.
        _sizePercent = Vec2(widgetRatio(_customSize.width, parentSize.width),
                            widgetRatio(_customSize.height, parentSize.height));
    }
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent) {
    if (_usingLayoutComponent) {
        LayoutComponent* component = obtainLayoutComponent();
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    RefHold self(this);
    _sizePercent = percent;
    Size size = _customSize;
    // Off the scene the old custom size is kept; onEnter works out the real one if the size type
    // is PERCENT.
    if (_running) {
        const Size parentSize = parentSizeForPercent();
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // Needed after the call, which either overwrote _customSize with the renderer's size or
    // returned early without setting it.
    _customSize = size;
}

const Vec2& Widget::getSizePercent() {
    if (_usingLayoutComponent) _sizePercent = obtainLayoutComponent()->getPercentContentSize();
    return _sizePercent;
}

void Widget::setSizeType(SizeType type) {
    _sizeType = type;
    if (_usingLayoutComponent) obtainLayoutComponent()->setUsingPercentContentSize(type == SizeType::PERCENT);
}

void Widget::setPositionType(PositionType type) {
    _positionType = type;
    if (_usingLayoutComponent) {
        LayoutComponent* component = obtainLayoutComponent();
        component->setPositionPercentXEnabled(type != PositionType::ABSOLUTE);
        component->setPositionPercentYEnabled(type != PositionType::ABSOLUTE);
    }
}

void Widget::setPositionPercent(const Vec2& percent) {
    if (_usingLayoutComponent) {
        LayoutComponent* component = obtainLayoutComponent();
        component->setPositionPercentX(percent.x);
        component->setPositionPercentY(percent.y);
        component->refreshLayout();
        return;
    }
    _positionPercent = percent;
    if (_running) {
        // Applied just under a widget parent, whereas percent sizes go by any parent node. A
        // percent of (0.5, 0.25) in 400x200 places the widget at (200, 50).
        if (Widget* parent = getWidgetParent()) {
            const Size& parentSize = parent->getContentSize();
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent() {
    if (_usingLayoutComponent) {
        LayoutComponent* component = obtainLayoutComponent();
        _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return _positionPercent;
}

void Widget::setPosition(const Vec2& position) {
    if (!_usingLayoutComponent && _running) {
        if (Widget* parent = getWidgetParent()) {
            const Size& parentSize = parent->getContentSize();
            // Unlike the size shares, the two axes go together: if either side of the parent is
            // empty, both percentages become 0.
            if (parentSize.width > 0 && parentSize.height > 0) {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            } else {
                _positionPercent = Vec2::ZERO;
            }
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    RefHold self(this);
    // With a unified size the ignore flag is left alone and the custom size is applied either way.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) return;
    _ignoreSize = ignore;
    if (_ignoreSize) {
        // setContentSize would replace the custom size with the renderer's. Saving it lets a later
        // call with false return to it: a widget set to 100x40 and showing a 64x64 renderer goes
        // back to 100x40.
        const Size custom = _customSize;
        setContentSize(getVirtualRendererSize());
        _customSize = custom;
    } else {
        setContentSize(_customSize);
    }
}

void Widget::updateSizeAndPosition() { updateSizeAndPosition(parentSizeForPercent()); }

void Widget::updateSizeAndPosition(const Size& parentSize) {
    RefHold self(this);
    // ABSOLUTE keeps the size and derives the share; PERCENT keeps the share and derives the size.
    // If a parent grows from 400 to 600 wide, a 200 wide child stays 200 with a share of 1/3 in
    // the first case, and becomes 300 from its share of 0.5 in the second.
    if (_sizeType == SizeType::ABSOLUTE) {
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = Vec2(widgetRatio(_customSize.width, parentSize.width),
                            widgetRatio(_customSize.height, parentSize.height));
    } else if (_sizeType == SizeType::PERCENT) {
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        _customSize = size;
    }
    // Read after the size change, so a move made by a handler during it is not undone below.
    Vec2 position = getPosition();
    if (_positionType == PositionType::ABSOLUTE) {
        if (parentSize.width > 0 && parentSize.height > 0) {
            _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        } else {
            _positionPercent = Vec2::ZERO;
        }
    } else if (_positionType == PositionType::PERCENT) {
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
    }
    setPosition(position);
}

void Widget::onSizeChanged() {
    if (_usingLayoutComponent) return;
    // A child's size change may reach a script (a scroll view's move) that changes the
    // children: the walk goes over the children of the start, held, and skips those gone.
    RefHold self(this);
    const Vector<Node*> children = getChildren();
    // The owner is read off the first child instead of being taken to be this widget, so the check
    // also holds when getChildren lists nodes that hang under another one.
    Node* const owner = children.empty() ? nullptr : children.front()->getParent();
    for (Node* child : children) {
        if (child->getParent() != owner) continue;
        if (auto* widget = dynamic_cast<Widget*>(child)) widget->updateSizeAndPosition(_contentSize);
    }
}

void Widget::adaptSizeToRenderer(const Size& size) {
    RefHold self(this);
    // An ignoring widget shows the renderer's size but gets its custom size back; a unified one
    // takes the new size as its custom size too. Any other widget returns to its custom size,
    // whatever the renderer measures.
    if (_unifySize || _ignoreSize) {
        const Size custom = _customSize;
        setContentSize(size);
        if (!_unifySize) _customSize = custom;
    } else {
        setContentSize(_customSize);
    }
}

void Widget::swapIgnoreSizeForScale9(bool scale9Enabled, bool& previous) {
    if (scale9Enabled) {
        // Taken before the call below changes the flag. Callers should pass true just once per
        // switch: a second time would store the false set by the first, and the old choice would
        // be lost.
        const bool before = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        previous = before;
    } else {
        ignoreContentAdaptWithSize(previous);
    }
}

void Widget::reapplyColorAndOpacity() {
    setColor(getColor());
    setOpacity(getOpacity());
}

GLProgramState* Widget::normalShaderState() const {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
}

GLProgramState* Widget::grayShaderState() const {
    return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE);
}

Vec2 Widget::getWorldPosition() const {
    // The anchor is a fraction of the size, so it is turned into points before the conversion to
    // world space.
    return convertToWorldSpace(Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

// These edges are in the parent's space and leave scale and rotation out. At x = 100 with anchor
// 0.5 and width 40, left is 80 and right is 120.
float Widget::getLeftBoundary() const { return getPosition().x - _anchorPoint.x * _contentSize.width; }
float Widget::getBottomBoundary() const { return getPosition().y - _anchorPoint.y * _contentSize.height; }
float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width; }
float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height; }

// ---- Layout parameters ----

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (parameter == nullptr) return;
    // One parameter is kept per layout type, a new one taking the place of the old; the type set
    // last is the one getLayoutParameter looks up.
    _layoutParameterDictionary.insert(parameter->getLayoutType(), parameter);
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const { return _layoutParameterDictionary.at(_layoutParameterType); }

// ---- Cloning ----

Widget* Widget::clone() {
    // Virtual creation gives the copy the same class as its model; a subclass that does not
    // override it would be cloned as a plain Widget.
    Widget* copy = createCloneInstance();
    if (copy == nullptr) return nullptr;
    copy->copyProperties(this);
    copy->cloneChildWidgets(this);
    return copy;
}

Widget* Widget::createCloneInstance() { return Widget::create(); }

void Widget::cloneChildWidgets(Widget* model) {
    for (Node* child : model->getChildren()) {
        // Children that are not widgets are left out of the copy.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone()) addChild(copy);
        }
    }
}

void Widget::copyProperties(Widget* model) {
    if (model == nullptr) return;
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // Has to follow setEnabled, which sets the brightness too: an enabled model that was dimmed by
    // setBright(false) would otherwise give a bright copy.
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // Comes after setContentSize, which writes its own argument into _customSize; for a
    // size-ignoring model the two differ.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    // The scales copied above carry no flip sign, as the getters take it out; setting the flips
    // now puts it back in without altering them.
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;
    // The subclass part runs once the common state is in place, so it can rely on it.
    copyClassSpecificProperties(model);
    for (const auto& entry : model->_layoutParameterDictionary) setLayoutParameter(entry.second->clone());
}

// ---- Focus ----

void Widget::setFocused(bool focus) {
    _focused = focus;
    if (focus) {
        s_focusedWidget = this;
        // Keeps key navigation starting from the widget that has the focus, however it was given.
        if (s_focusNavigationController != nullptr) s_focusNavigationController->setFirstFocusedWidget(this);
    } else if (s_focusedWidget == this) {
        s_focusedWidget = nullptr;
    }
}

Widget* Widget::getCurrentFocusedWidget() { return s_focusedWidget; }

void Widget::requestFocus() {
    if (this == s_focusedWidget) return;
    dispatchFocusEvent(s_focusedWidget, this);
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
    // Losing comes first, as it clears the shared pointer that gaining then sets.
    // dispatchFocusEvent runs this from both widgets, and the repeat is harmless: for a move from
    // A to B, A no longer owns the pointer the second time and B is set again.
    if (widgetLostFocus != nullptr) widgetLostFocus->setFocused(false);
    if (widgetGetFocus != nullptr) widgetGetFocus->setFocused(true);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    // A caller's idea of the loser may be out of date; if that widget no longer has the focus, the
    // present holder takes its place.
    if (widgetLoseFocus != nullptr && !widgetLoseFocus->isFocused()) widgetLoseFocus = s_focusedWidget;
    if (widgetGetFocus != widgetLoseFocus) {
        // The focus listeners get both widgets, whatever an earlier listener did with them.
        RefHold lost(widgetLoseFocus);
        RefHold got(widgetGetFocus);
        if (widgetGetFocus != nullptr && widgetGetFocus->_focusChangedCallback) {
            widgetGetFocus->_focusChangedCallback(widgetLoseFocus, widgetGetFocus);
        }
        if (widgetLoseFocus != nullptr && widgetLoseFocus->_focusChangedCallback) {
            widgetLoseFocus->_focusChangedCallback(widgetLoseFocus, widgetGetFocus);
        }
        // Sent after both callbacks, so listeners find the focus already moved. The event lives on
        // the stack and is gone once dispatchEvent returns.
        EventFocus event(widgetLoseFocus, widgetGetFocus);
        EngineServices::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // The chooser and the focus listeners may let this widget go.
    RefHold self(this);
    // The widget's own chooser takes precedence; when it returns null the layouts decide.
    if (onNextFocusedWidget) {
        Widget* chosen = onNextFocusedWidget(direction);
        if (chosen != nullptr) {
            dispatchFocusEvent(this, chosen);
            return chosen;
        }
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    if (isFocused() || currentLayout != nullptr) {
        auto* parentLayout = dynamic_cast<Layout*>(getParent());
        // An enclosing layout is asked first, with the same starting widget. A layout without one
        // above it searches for itself, and if neither applies the focus stays where it is.
        if (parentLayout != nullptr) return parentLayout->findNextFocusedWidget(direction, current);
        if (currentLayout != nullptr) return currentLayout->findNextFocusedWidget(direction, current);
    }
    return current;
}

void Widget::enableDpadNavigation(bool enable) {
    if (enable) {
        if (s_focusNavigationController == nullptr) {
            s_focusNavigationController = new FocusNavigationController();
            // A widget focused before navigation was turned on becomes the starting point, since
            // its setFocused call found no controller to tell.
            if (s_focusedWidget != nullptr) s_focusNavigationController->setFirstFocusedWidget(s_focusedWidget);
        }
        s_focusNavigationController->enableFocusNavigation(true);
    } else {
        delete s_focusNavigationController;
        s_focusNavigationController = nullptr;
    }
}

// The keyboard listener's lambda captures this controller, so it has to leave the dispatcher
// before the controller goes.
Widget::FocusNavigationController::~FocusNavigationController() { enableFocusNavigation(false); }

void Widget::FocusNavigationController::enableFocusNavigation(bool enable) {
    // Repeated calls do nothing, so there is at most one listener registered.
    if (_enableFocusNavigation == enable) return;
    _enableFocusNavigation = enable;
    EventDispatcher* dispatcher = EngineServices::getInstance()->getEventDispatcher();
    if (enable) {
        _keyboardListener = EventListenerKeyboard::create();
        _keyboardListener->onKeyPressed = [this](EventKeyboard::KeyCode code, Event*) {
            onDirectionKeyPressed(static_cast<int>(code));
        };
        // A fixed priority ties the listener to no node, so nothing but the branch below takes it
        // off again.
        dispatcher->addEventListenerWithFixedPriority(_keyboardListener, _keyboardEventPriority);
    } else if (_keyboardListener != nullptr) {
        dispatcher->removeEventListener(_keyboardListener);
        _keyboardListener = nullptr;
    }
}

void Widget::FocusNavigationController::onDirectionKeyPressed(int keyCode) {
    // Until some widget has had the focus there is nowhere to start from, and keys are ignored.
    if (!_enableFocusNavigation || _firstFocusedWidget == nullptr) return;
    FocusDirection direction;
    switch (static_cast<EventKeyboard::KeyCode>(keyCode)) {
        case EventKeyboard::KeyCode::KEY_DPAD_LEFT: direction = FocusDirection::LEFT; break;
        case EventKeyboard::KeyCode::KEY_DPAD_RIGHT: direction = FocusDirection::RIGHT; break;
        case EventKeyboard::KeyCode::KEY_DPAD_UP: direction = FocusDirection::UP; break;
        case EventKeyboard::KeyCode::KEY_DPAD_DOWN: direction = FocusDirection::DOWN; break;
        default: return;
    }
    // The focus listeners may free the widget, or turn the navigation off and so delete this
    // controller.
    Widget* const from = _firstFocusedWidget;
    RefHold held(from);
    Widget* const next = from->findNextFocusedWidget(direction, from);
    // Compares the pointer alone, without touching a member, because this controller may be gone
    // by now; the write below is reached only if it is still the current one.
    if (s_focusNavigationController != this) return;
    _firstFocusedWidget = next;
}

} // namespace ui
} // namespace tessera
