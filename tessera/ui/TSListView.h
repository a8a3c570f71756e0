/*
 * Declares a scroll view that keeps its own ordered list of items beside the inner container's
 * children. The addChild overloads and the two content hooks keep both in step, whichever side a
 * change comes from. Setters record a value and raise a dirty flag, and doLayout does the work
 * later. The protected virtual methods are the points where a subclass can follow item changes,
 * adjust items before layout and alter scrolling.
 */
#pragma once
// A scroll view of item widgets laid out one after another along the scroll direction,
// with a common margin and gravity, selection tracking, item search and magnetic snapping.

#include <functional>
#include <string>

#include "tessera/core/TSVector.h"
#include "tessera/ui/TSScrollView.h"

namespace tessera {
namespace ui {

class ListView : public ScrollView {
public:
    enum class Gravity { LEFT = 0, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    // The values after NONE name where an item comes to rest. With BOTH_ENDS, a slowing scroll
    // picks the edge from the direction of movement.
    enum class MagneticType { NONE = 0, CENTER, BOTH_ENDS, LEFT, RIGHT, TOP, BOTTOM };
    enum class EventType { ITEM_TOUCH_BEGAN = 0, ITEM_TOUCH_ENDED };
    using ccListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();
    static Ref* createInstance();
    ~ListView() override;

    std::string getDescription() const override { return "ListView"; }
    bool init() override;

    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeLastItem();
    void removeItem(ssize_t index);
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    // Hands out the list itself, not a copy: entries changed through it bypass the upkeep of the
    // selection and the cached bounds.
    Vector<Widget*>& getItems() { return _items; }
    ssize_t getIndex(Widget* item) const;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void setGravity(Gravity gravity);
    void setMagneticType(MagneticType magneticType);
    MagneticType getMagneticType() const { return _magneticType; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { _magneticAllowedOutOfBoundary = allowed; }
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }

    // Raises a flag and nothing more, so several changes in a row share the next layout.
    void requestDoLayout() override { _refreshViewDirty = true; }
    void doLayout() override;
    void setDirection(Direction direction) override;

    // Positions are in the inner container's space; anchors are fractions of an item.
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;
    Widget* getLeftmostItemInCurrentView() const;
    Widget* getRightmostItemInCurrentView() const;
    Widget* getTopmostItemInCurrentView() const;
    Widget* getBottommostItemInCurrentView() const;

    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;
    void jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float timeInSec);

    // -1 until a touch reaches an item, and again once that item is removed. In between,
    // insertions and removals before it shift the number.
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }
    // Replaces the previous listener, so there is one at a time. The using line below brings back
    // the base's overloads, which this declaration would otherwise hide.
    void addEventListener(const ccListViewCallback& callback) { _listViewEventListener = callback; }
    using ScrollView::addEventListener;

    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

protected:
    // The item model: kept, cloned for each default item, never shown itself.
    void appendKeptNodes(std::vector<Node*>& kept) const override {
        ScrollView::appendKeptNodes(kept);
        // Pushed even when no model is set, so whoever reads kept has to allow for a null entry.
        kept.push_back(_model);
    }

    // Protected, so outside code goes through create, which also runs init and sets up ownership.
    ListView();

    // Runs after changes to _items. An override has to call this version too, or the cached bounds
    // go stale.
    virtual void markItemsDirty();
    // Called for a new item, possibly before it is in _items, and again for the listed items in a
    // layout, so an override must give the same result when repeated.
    virtual void remedyLayoutParameter(Widget* item);

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;
    void cloneChildWidgets(Widget* model) override;
    // Default arguments follow the static type of the call, so an override has to repeat the same
    // default to behave alike through either type.
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO) override;
    void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) override;
    void endTouchScroll(Touch* touch) override;

    static Vec2 anchorPointOfMagneticType(MagneticType type);
    static Vec2 itemPositionWithAnchor(const Widget* item, const Vec2& itemAnchorPoint);
    Vec2 destinationOfItem(const Widget* item, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Vec2 magneticPosition(const Vec2& anchor) const;
    void startMagneticScroll();
    void updateInnerContainerSize();
    void selectedItemEvent(TouchEventType event);
    void onContentChildLeaving(Node* child) override;
    void onContentCleared() override;

    // Retained by hand in setItemModel and released in the destructor; null until a model is set.
    Widget* _model = nullptr;
    Vector<Widget*> _items;
    // In a vertical list this default matches no case in remedyLayoutParameter, so items keep
    // their parameter's own gravity until setGravity is called.
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;
    float _itemsMargin = 0.0f;
    ssize_t _curSelectedIndex = -1;
    // Starts true so that the first doLayout has work to do.
    bool _refreshViewDirty = true;
    bool _layingOut = false;  // a layout is under way
    ccListViewCallback _listViewEventListener;
};

} // namespace ui
} // namespace tessera
