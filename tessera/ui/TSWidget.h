/*
 * Declares a scene node that handles touches, keyboard focus, brightness and its own size and
 * position, each absolute or a percentage. Callers set flags, percentages and callbacks through
 * the public methods; subclasses fill in the protected virtual hooks for drawing, state changes
 * and cloning. Many setters here only store a value, while those declared without a body may do
 * more. Touch, click and editor events each have a single callback slot. Focus is shared by all
 * widgets through static pointers, which do not keep the widgets they point to alive.
 */
#pragma once
// The base of every widget: touch model, brightness state, absolute or percent size and
// position, layout parameters, cloning and keyboard focus.

#include <functional>
#include <string>

#include "tessera/core/TSMap.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/scene2d/TSProtectedNode.h"
#include "tessera/ui/TSLayoutParameter.h"

namespace tessera {

class Camera;
class EventListenerTouchOneByOne;
class EventListenerFocus;
class EventListenerKeyboard;
class GLProgramState;
class Touch;
class Event;

namespace ui {

class LayoutComponent;

class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection { LEFT = 0, RIGHT, UP, DOWN };
    enum class PositionType { ABSOLUTE = 0, PERCENT };
    enum class SizeType { ABSOLUTE = 0, PERCENT };
    enum class TouchEventType { BEGAN = 0, MOVED, ENDED, CANCELED };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };
    // NONE is -1, which makes NORMAL 0 and HIGHLIGHT 1. _brightStyle starts as NONE, a value that
    // differs from both real styles, so the first style set on a new widget counts as a change.
    enum class BrightStyle { NONE = -1, NORMAL, HIGHLIGHT };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    static Widget* create();
    ~Widget() override;

    std::string getDescription() const override { return "Widget"; }

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    bool isHighlighted() const { return _highlight; }
    void setHighlighted(bool highlight);

    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    // Stores the flag only. It can be changed at any moment, and the new value counts the next
    // time the flag is read.
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    // Despite the "add" in their names, these three setters hold one function each: a second call
    // replaces the first, and passing an empty function removes it.
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }
    virtual void addEditorEventListener(const ccWidgetEventCallback& callback) { _ccEventCallback = callback; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScaleX() const override;
    float getScaleY() const override;
    float getScale() const override;
    using Node::setScale;

    // Overriding one overload hides the others that Node declares under the same name. The
    // using-declaration brings them back, as it does for setScale and visit; without it, calls
    // with other argument lists would not compile on a Widget.
    void setPosition(const Vec2& position) override;
    using Node::setPosition;
    void setPositionPercent(const Vec2& percent);
    // Not const, unlike most getters here, so it cannot be called through a const Widget. The same
    // goes for getSizePercent.
    const Vec2& getPositionPercent();
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }

    void setContentSize(const Size& contentSize) override;
    // Forwards to setContentSize, which is virtual, so a subclass that overrides only
    // setContentSize changes both calls.
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent();
    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    const Size& getCustomSize() const { return _customSize; }
    // Returns a reference, so an override that reports another size has to return something that
    // outlives the call, such as a member, and not a local value.
    virtual const Size& getLayoutSize() { return _contentSize; }
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    // Stores the flag only, as does setLayoutComponentEnabled: neither call resizes or moves the
    // widget by itself.
    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    void setLayoutComponentEnabled(bool enable) { _usingLayoutComponent = enable; }
    bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    Vec2 getWorldPosition() const;
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    virtual bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const;
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    bool isClippingParentContainsPoint(const Vec2& pt);
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    // The two defaults agree with each other: this node and its own content size. A subclass that
    // returns an inner node here should override getVirtualRendererSize too, or the size reported
    // will be the widget's and not that node's.
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    // Not virtual. Subclasses take part in the copy through the protected virtual clone and copy
    // methods below.
    Widget* clone();
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }

    // Focus.
    bool isFocused() const { return _focused; }
    void setFocused(bool focus);
    bool isFocusEnabled() const { return _focusEnabled; }
    // Stores the flag only: a widget that already has the focus keeps it when this is turned off.
    void setFocusEnabled(bool enable) { _focusEnabled = enable; }
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    void requestFocus();
    static Widget* getCurrentFocusedWidget();
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    // Assigned directly by callers and empty by default. Calling an empty std::function throws, so
    // test it before each call; the same holds for onNextFocusedWidget.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;
    // Direction keys move the focus from the focused widget while this is on.
    static void enableDpadNavigation(bool enable);

    class FocusNavigationController {
    public:
        ~FocusNavigationController();
        void enableFocusNavigation(bool enable);
        // The pointer is stored without a retain. The widget therefore has to be passed to
        // forget() before it is destroyed, or the navigation would start from a dead object.
        void setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }
        // A widget that dies is no longer where the navigation starts.
        void forget(Widget* widget) {
            // The comparison keeps the start widget when some other widget dies: with A stored,
            // forget(B) leaves A in place and forget(A) stores null.
            if (_firstFocusedWidget == widget) _firstFocusedWidget = nullptr;
        }
        void onDirectionKeyPressed(int keyCode);

    private:
        EventListenerKeyboard* _keyboardListener = nullptr;
        Widget* _firstFocusedWidget = nullptr;
        bool _enableFocusNavigation = false;
        // Being const, this member also removes the class's implicit copy assignment, so one
        // controller cannot be assigned to another.
        const int _keyboardEventPriority = 1;
    };

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void onEnter() override;
    void onExit() override;
    bool init() override;

    Widget* getWidgetParent();
    // The "__ui_layout" component of this widget, made when missing.
    LayoutComponent* obtainLayoutComponent();

protected:
    // Protected, so outside code gets a plain widget from create(), while subclasses can still
    // build on it.
    Widget();

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    // The state hooks are empty and not pure virtual, so a plain Widget can exist and a subclass
    // overrides only the states it shows differently.
    virtual void onStateChangedToNormal() {}
    virtual void onStateChangedToPressed() {}
    virtual void onStateChangedToDisabled() {}
    virtual void onTouchReleasedInside();
    virtual void onTouchReleasedOutside();
    virtual void adaptRenderers() {}
    // A subclass overrides this so that its copy has its own class; without an override it gets
    // whatever its base class makes.
    virtual Widget* createCloneInstance();
    // The model arrives as a Widget pointer, so an override has to cast it down and check the
    // result before reading fields of its own class.
    virtual void copyClassSpecificProperties(Widget* /*model*/) {}
    virtual void copyProperties(Widget* model);
    virtual void cloneChildWidgets(Widget* model);
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    void adaptSizeToRenderer(const Size& size);
    // Nine-slicing needs an absolute size: turning it on drops ignore-size and remembers the
    // setting in `previous`; turning it off gives that setting back.
    void swapIgnoreSizeForScale9(bool scale9Enabled, bool& previous);
    void reapplyColorAndOpacity();
    GLProgramState* normalShaderState() const;
    GLProgramState* grayShaderState() const;
    void fireTouchEvent(TouchEventType type);
    // Propagates a touch step this widget had; false (after a cancel) when the parents'
    // handlers took it out of the scene.
    bool propagateWhileShown(TouchEventType event, Touch* touch);
    Size parentSizeForPercent() const;
    // The camera the touch goes on being hit-tested through: the one it began under, until the
    // widget leaves the scene; then the one the touch is dispatched through now, looked up again.
    Camera* touchCamera();

    // A separate slot from the public onFocusChanged, so assigning one does not overwrite the
    // other.
    std::function<void(Widget*, Widget*)> _focusChangedCallback;
    bool _usingLayoutComponent = false;
    bool _unifySize = false;
    // Independent of _touchEnabled, which starts false. isEnabled() therefore says nothing about
    // whether touches are switched on.
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    // Held: a handler may free it with its scene while the touch goes on (see touchCamera).
    RefHold<Camera> _hittedByCamera;
    // Null at first, so code that reaches through it has to allow for a widget without a listener.
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    Map<int, LayoutParameter*> _layoutParameterDictionary;
    int _layoutParameterType = LayoutParameter::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    ccWidgetEventCallback _ccEventCallback;
    std::string _callbackType;
    std::string _callbackName;

    // One pointer for the whole program, so at most one widget is recorded as focused. It repeats
    // what the _focused flag of that widget says, so a change of focus has to keep the two in
    // step.
    static Widget* s_focusedWidget;
    static FocusNavigationController* s_focusNavigationController;

private:
    // C++ lets a derived class touch protected members only through objects of its own type. The
    // friendship lets Layout reach them on any Widget.
    friend class Layout;
};

} // namespace ui
} // namespace tessera
