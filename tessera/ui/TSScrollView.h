#pragma once
// A clipping layout whose content, an inner container larger than the view, moves under
// the finger: inertia, bounce at the edges, animated and immediate scrolls, scroll bars
// and scroll events.

#include <deque>
#include <functional>
#include <string>

#include "tessera/ui/TSLayout.h"

namespace tessera {

class Touch;

namespace ui {

class ScrollViewBar;

class ScrollView : public Layout {
public:
    enum class Direction { NONE = 0, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLLED_TO_TOP = 0,
        SCROLLED_TO_BOTTOM,
        SCROLLED_TO_LEFT,
        SCROLLED_TO_RIGHT,
        DRAGGED,
        OVERSCROLLED_TOP,
        OVERSCROLLED_BOTTOM,
        OVERSCROLLED_LEFT,
        OVERSCROLLED_RIGHT,
        CONTENT_MOVED,
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();
    static Ref* createInstance();
    ~ScrollView() override;

    std::string getDescription() const override { return "ScrollView"; }
    bool init() override;
    void onEnter() override;
    // Steps an automatic scroll. Ignored, with a log line, inside an update of this view
    // (from its handlers).
    void update(float dt) override;

    Layout* getInnerContainer() const { return _innerContainer; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    // Animated scrolls; `timeInSec` is the duration, `attenuated` picks the eased motion.
    void scrollToBottom(float timeInSec, bool attenuated);
    void scrollToTop(float timeInSec, bool attenuated);
    void scrollToLeft(float timeInSec, bool attenuated);
    void scrollToRight(float timeInSec, bool attenuated);
    void scrollToTopLeft(float timeInSec, bool attenuated);
    void scrollToTopRight(float timeInSec, bool attenuated);
    void scrollToBottomLeft(float timeInSec, bool attenuated);
    void scrollToBottomRight(float timeInSec, bool attenuated);
    // Percent 0 is the top (left) end, 100 the bottom (right) end.
    void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);

    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);

    virtual void addEventListener(const ccScrollViewCallback& callback) { _eventCallback = callback; }

    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    // The corner operations need the bars they address; without one they log and do nothing
    // (getters answer (0, 0)).
    void setScrollBarPositionFromCorner(const Vec2& positionFromCorner);
    void setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner);
    Vec2 getScrollBarPositionFromCornerForVertical() const;
    void setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner);
    Vec2 getScrollBarPositionFromCornerForHorizontal() const;
    void setScrollBarWidth(float width);
    float getScrollBarWidth() const;
    void setScrollBarColor(const Color3B& color);
    Color3B getScrollBarColor() const;
    void setScrollBarOpacity(uint8_t opacity);
    uint8_t getScrollBarOpacity() const;
    void setScrollBarAutoHideEnabled(bool autoHideEnabled);
    bool isScrollBarAutoHideEnabled() const;
    void setScrollBarAutoHideTime(float autoHideTime);
    float getScrollBarAutoHideTime() const;
    ScrollViewBar* getVerticalScrollBar() const { return _verticalScrollBar; }
    ScrollViewBar* getHorizontalScrollBar() const { return _horizontalScrollBar; }

    bool isAutoScrolling() const { return _autoScrolling; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

protected:
    ScrollView();

    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;

    virtual void initScrollBar();
    virtual void removeScrollBar();
    // Told before a child leaves the content, whoever removes it (the view, the container or
    // the child itself), and after the content was emptied.
    virtual void onContentChildLeaving(Node* /*child*/) {}
    virtual void onContentCleared() {}
    // How far the container would lie outside the view after moving by `addition`.
    virtual Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO);
    virtual void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack);
    virtual void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity);
    virtual void scrollChildren(const Vec2& deltaMove);
    virtual void beginTouchScroll(Touch* touch);
    virtual void continueTouchScroll(Touch* touch);
    virtual void endTouchScroll(Touch* touch);

    Vec2 flattenVectorByDirection(const Vec2& vector) const;
    void startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    bool startBounceBackIfNeeded();
    void jumpToDestination(const Vec2& destination);
    Vec2 calculateTouchMoveVelocity() const;
    void markOutOfBoundsDirty() { _outOfBoundaryDirty = true; }
    // Points of the content under `location` in the view's space; false without a hit.
    bool touchPoint(const Vec2& location, Vec2* point);
    // False when a handler took a view that was in the scene out of it: the caller stops
    // reporting the step.
    bool dispatchEvent(EventType event);

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _childFocusCancelOffsetInInch = 7.0f / 160.0f;
    std::deque<Vec2> _touchMoveDisplacements;
    std::deque<float> _touchMoveTimeDeltas;
    long long _touchMovePreviousTimestamp = 0;
    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0.0f;
    float _autoScrollAccumulatedTime = 0.0f;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;
    bool _inertiaScrollEnabled = true;
    bool _bounceEnabled = false;
    Vec2 _outOfBoundaryAmount;
    bool _outOfBoundaryDirty = true;
    bool _scrollBarEnabled = true;
    ScrollViewBar* _verticalScrollBar = nullptr;
    ScrollViewBar* _horizontalScrollBar = nullptr;
    ccScrollViewCallback _eventCallback;

private:
    friend class ScrollViewContent;

    void processAutoScrolling(float dt);
    bool isNecessaryAutoScrollBrake();
    void notifyBarsScrolled(const Vec2& outOfBoundary);
    void notifyBarsTouch(bool began);
    void recordTouchMove(const Vec2& delta);
    float distanceInInches(const Vec2& delta) const;
};

} // namespace ui
} // namespace tessera
