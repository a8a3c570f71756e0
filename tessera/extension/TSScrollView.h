/*
 * Offers one scrolling node whose offset and zoom setters serve game code, touches and animations
 * alike, and report to an optional delegate. Children, content size and offset refer to the inner
 * container, while view size and clipping refer to the window. The tween base class lets an
 * animated zoom return its values through updateTweenAction. The constructor is protected, so a
 * view comes from create or from a subclass, which has to call initWithViewSize before scrolling.
 */
#pragma once
// A window of a fixed size onto a larger container: one-finger drags with a rubber band
// past the edges, flings that slow down, pinch zoom, and drawing clipped to the window.

#include <vector>

#include "tessera/actions/TSActionTween.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/scene2d/TSLayer.h"

namespace tessera {

class EventListenerTouchOneByOne;

namespace extension {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() {}
    // Called after an immediate move, and repeatedly during an animated one. The handler may let
    // the view go.
    virtual void scrollViewDidScroll(ScrollView* view) { (void)view; }
    // Called with the new scale set but before the offset is corrected for it.
    virtual void scrollViewDidZoom(ScrollView* view) { (void)view; }
};

class ScrollView : public Layer, public ActionTweenDelegate {
public:
    // With NONE, relocateContainer corrects neither axis; TableView also uses it to mark that no
    // direction has been laid out yet.
    enum class Direction { NONE = -1, HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };

    static ScrollView* create(Size size, Node* container = nullptr);
    static ScrollView* create();

    bool init() override;
    bool initWithViewSize(Size size, Node* container = nullptr);

    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    void setContentOffsetInDuration(Vec2 offset, float duration);

    void setZoomScale(float scale);
    void setZoomScale(float scale, bool animated);
    float getZoomScale();
    void setZoomScaleInDuration(float scale, float duration);
    // Takes effect at the next scale change. Should the minimum exceed the maximum, the minimum
    // wins.
    void setMinScale(float scale) { _minScale = scale; }
    void setMaxScale(float scale) { _maxScale = scale; }

    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();
    bool isNodeVisible(Node* node);
    // The node's own pause and resume stay reachable beside the sender forms.
    using Layer::pause;
    using Layer::resume;
    void pause(Ref* sender);
    void resume(Ref* sender);

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchListener != nullptr; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    Size getViewSize() const { return _viewSize; }
    void setViewSize(Size size);
    Node* getContainer() { return _container; }
    void setContainer(Node* container);
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() { return _delegate; }
    // The delegate must outlive the view or be reset to null first.
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    void updateInset();
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    bool hasVisibleParents() const;
    // The claimed touches, at most three.
    const std::vector<Touch*>& getClaimedTouches() const { return _touches; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;

    void updateTweenAction(float value, const std::string& key) override;

    // The view's rectangle in world coordinates.
    Rect getViewRect();

protected:
    ScrollView();
    ~ScrollView() override;

    void relocateContainer(bool animated);
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(Node* node);
    void onBeforeDraw();
    void onAfterDraw();
    void forgetTouch(Touch* touch);
    void letContainerGo();

    ScrollViewDelegate* _delegate;  // not retained
    Direction _direction;
    bool _dragging;
    Node* _container;  // a child: null once taken out
    bool _touchMoved;
    // Fling limits of a bouncing view, valid once updateInset has run.
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable;
    bool _clippingToBounds;
    // The last drag step, then the shrinking step of the fling.
    Vec2 _scrollDistance;
    // The finger's last counted position in a drag, or the midpoint at the start of a pinch, in
    // view coordinates.
    Vec2 _touchPoint;
    // Finger distance at the start of a pinch, in container coordinates; the next first touch sets
    // it to zero.
    float _touchLength;
    // Raw pointers, so a touch has to leave the list when it ends or is cancelled.
    std::vector<Touch*> _touches;
    Size _viewSize;
    float _minScale;
    float _maxScale;
    // Meaningful only while _scissorRestored is true.
    Rect _parentScissorRect;
    bool _scissorRestored;
    EventListenerTouchOneByOne* _touchListener;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
};

} // namespace extension
} // namespace tessera
