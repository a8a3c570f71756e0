/*
 * Keeps a list of item widgets, _items, in step with the children of the scroll view's inner
 * container, and derives layout, selection and snapping from that list. Items enter through
 * addChild or insertCustomItem and leave through the hooks onContentChildLeaving and
 * onContentCleared, which also correct the selected index. Changes to items, margin or gravity ask
 * for a layout, and doLayout later numbers the items, sizes the container and has it place them.
 * Searches, jumps and scrolls work from item positions, so they depend on a layout having run; the
 * jumps run a pending one first. Callbacks can remove the list in mid-call, so methods that may
 * trigger them hold a reference to it.
 */
#include "tessera/ui/TSListView.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/ui/TSLayoutParameter.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/ui/TSUIHelper.h"

namespace tessera {
namespace ui {

namespace {
// Constructed during static initialisation, which ties the name to createInstance without a call
// from elsewhere.
const ObjectFactory::TypeEntry kListViewTypeEntry("ListView", &ListView::createInstance);
constexpr float kListViewSnapTime = 1.0f;

// Measures to a point on the item, not to its origin. An anchor of (0.5, 1) on an item at left
// 100, bottom 200, sized 80 by 40, gives the point (140, 240). The item must not be null.
float listViewDistance(const Widget* item, const Vec2& target, const Vec2& anchor) {
    const Vec2 p(item->getLeftBoundary() + anchor.x * item->getContentSize().width,
                 item->getBottomBoundary() + anchor.y * item->getContentSize().height);
    return (target - p).length();
}
} // namespace

ListView::ListView() {
    // Pairs with the -1 in the destructor; the two have to stay balanced.
    countKeepers(1);
    setTouchEnabled(true);
}

ListView::~ListView() {
    countKeepers(-1);
    _listViewEventListener = nullptr;
    _items.clear();
    // _model is a plain pointer, so the reference taken in setItemModel has to be given back by
    // hand.
    if (_model != nullptr) _model->release();
}

ListView* ListView::create() {
    auto* view = new (std::nothrow) ListView();
    // init runs after construction because it reaches virtual methods such as setDirection, which
    // a constructor would not dispatch to a subclass. A failed init deletes the object at once; a
    // good one goes to the autorelease pool, so a caller that keeps the view must retain it.
    if (view != nullptr && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* ListView::createInstance() { return ListView::create(); }

bool ListView::init() {
    if (!ScrollView::init()) return false;
    setDirection(Direction::VERTICAL);
    return true;
}

void ListView::setDirection(Direction direction) {
    // NONE and BOTH keep the previous layout type but still reach the base class, while a value
    // outside the enum changes nothing at all.
    switch (direction) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    case Direction::NONE:
    case Direction::BOTH:
        break;
    default:
        return;  // not a direction
    }
    ScrollView::setDirection(direction);
}

// ---- Items ----

void ListView::setItemModel(Widget* model) {
    if (model == nullptr) {
        log("ListView: setItemModel(null) ignored");
        return;
    }
    // A model that holds this list would keep it for good.
    if (!mayKeepNode(model, "ListView::setItemModel")) return;
    // The new model is retained before the old one is released: if both are the same widget, the
    // reverse order could destroy it between the two calls.
    model->retain();
    if (_model != nullptr) _model->release();
    _model = model;
}

void ListView::pushBackDefaultItem() {
    if (_model == nullptr) return;
    Widget* item = _model->clone();
    // The clone is not in _items yet, so getIndex yields -1 and even a first item gets the full
    // margin here. The layout requested below runs remedyLayoutParameter again with the real index
    // and clears it.
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertDefaultItem(ssize_t index) {
    if (_model == nullptr) return;
    insertCustomItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) {
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
    if (item == nullptr) return;
    // An index equal to the item count is allowed and appends.
    if (index < 0 || index > _items.size()) {
        log("ListView: insert at %zd ignored, the list holds %zd items", index, _items.size());
        return;
    }
    if (item->getParent() != nullptr) {
        log("ListView: insert ignored, the item already has a parent");
        return;
    }
    // An item put at or before the selected one pushes it back by one. With 2 selected, an insert
    // at 2 makes it 3; should the container refuse the item, onContentChildLeaving finds 2 below 3
    // and brings the selection back to 2.
    if (_curSelectedIndex != -1 && index <= _curSelectedIndex) ++_curSelectedIndex;
    _items.insert(index, item);
    markItemsDirty();
    ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
    // Refused by the container (this list itself, say): not an item after all.
    if (item->getParent() != _innerContainer) {
        onContentChildLeaving(item);
        return;
    }
    remedyLayoutParameter(item);
    requestDoLayout();
}

// A null child goes on to the container, which refuses it with a log line.
void ListView::addChild(Node* child) {
    // The child keeps the Z order and name it already has. The qualified call goes to this class's
    // overload even if a subclass overrides that one.
    ListView::addChild(child, child != nullptr ? child->getLocalZOrder() : 0,
                       child != nullptr ? child->getName() : std::string());
}

void ListView::addChild(Node* child, int localZOrder) {
    ListView::addChild(child, localZOrder, child != nullptr ? child->getName() : std::string());
}

// The container decides first and the list follows, so a child that is not a Widget can live in
// the container without being an item. The contains check stops a listed widget from gaining a
// second entry, which would count its size twice and blur index lookups.
void ListView::addChild(Node* child, int localZOrder, int tag) {
    ScrollView::addChild(child, localZOrder, tag);
    // Only one the container took (not one refused, such as this list itself).
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget != nullptr && widget->getParent() == _innerContainer && !_items.contains(widget)) {
        _items.pushBack(widget);
        markItemsDirty();
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    // Only one the container took (not one refused, such as this list itself).
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget != nullptr && widget->getParent() == _innerContainer && !_items.contains(widget)) {
        _items.pushBack(widget);
        markItemsDirty();
    }
}

// Whoever takes an item out (the list, the container, the item itself), the items and the
// selection follow.
void ListView::onContentChildLeaving(Node* child) {
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget == nullptr) return;
    const ssize_t index = _items.getIndex(widget);
    // A widget that sits in the container without being an item gives a negative index and changes
    // nothing.
    if (index < 0) return;
    // The selection follows its widget, not its number: with 3 selected, removing item 1 makes it
    // 2, removing item 3 clears it to -1, and removing item 5 leaves it alone.
    if (index < _curSelectedIndex) {
        --_curSelectedIndex;
    } else if (index == _curSelectedIndex) {
        _curSelectedIndex = -1;
    }
    _items.erase(index);
    markItemsDirty();
}

void ListView::onContentCleared() {
    _curSelectedIndex = -1;
    _items.clear();
    markItemsDirty();
}

void ListView::removeItem(ssize_t index) {
    Widget* item = getItem(index);
    if (item == nullptr) return;
    // _items is not touched here: the removal comes back through onContentChildLeaving, which
    // drops the entry and corrects the selection.
    removeChild(item, true);
    requestDoLayout();
}

// On an empty list the index is -1, for which getItem returns null and removeItem does nothing.
void ListView::removeLastItem() { removeItem(_items.size() - 1); }

void ListView::removeAllItems() { removeAllChildren(); }

Widget* ListView::getItem(ssize_t index) const {
    if (index < 0 || index >= _items.size()) return nullptr;
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const {
    if (item == nullptr) return -1;
    return _items.getIndex(item);
}

// The first and last items bear on how far the container may move, so a change to the list must
// drop the amount cached by getHowMuchOutOfBoundary.
void ListView::markItemsDirty() { markOutOfBoundsDirty(); }

void ListView::remedyLayoutParameter(Widget* item) {
    if (item == nullptr) return;
    // An existing linear parameter is changed in place; a missing one, or one of another kind, is
    // replaced at the end. A gravity that does not fit the direction, such as LEFT in a horizontal
    // list, falls to the default case and leaves the parameter's gravity as it was.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool created = parameter == nullptr;
    if (created) parameter = LinearLayoutParameter::create();
    const ssize_t index = getIndex(item);
    if (_direction == Direction::VERTICAL) {
        switch (_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(LinearLayoutParameter::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(LinearLayoutParameter::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(LinearLayoutParameter::CENTER_HORIZONTAL);
            break;
        default:
            break;
        }
        // The gap belongs to the item that follows it, so the first item has none and n items have
        // n - 1 gaps, the count updateInnerContainerSize uses.
        parameter->setMargin(index == 0 ? Margin() : Margin(0.0f, _itemsMargin, 0.0f, 0.0f));
    } else if (_direction == Direction::HORIZONTAL) {
        switch (_gravity) {
        case Gravity::TOP:
            parameter->setGravity(LinearLayoutParameter::TOP);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(LinearLayoutParameter::BOTTOM);
            break;
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(LinearLayoutParameter::CENTER_VERTICAL);
            break;
        default:
            break;
        }
        parameter->setMargin(index == 0 ? Margin() : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f));
    }
    if (created) item->setLayoutParameter(parameter);
}

// ---- Layout ----

void ListView::setGravity(Gravity gravity) {
    if (_gravity == gravity) return;
    _gravity = gravity;
    requestDoLayout();
}

// Nothing is moved here: the next doLayout writes the margin into the items' parameters and
// resizes the container to match.
void ListView::setItemsMargin(float margin) {
    if (_itemsMargin == margin) return;
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setMagneticType(MagneticType magneticType) {
    _magneticType = magneticType;
    // The range allowed by getHowMuchOutOfBoundary depends on the type, so the cached amount goes
    // stale with it.
    markOutOfBoundsDirty();
    startMagneticScroll();
}

void ListView::updateInnerContainerSize() {
    const ssize_t count = _items.size();
    // Three items 50 high with a margin of 10 need 3 * 50 + 2 * 10 = 170. An empty list is treated
    // apart, since count - 1 would give a negative gap.
    const float gaps = count > 0 ? static_cast<float>(count - 1) : 0.0f;
    if (_direction == Direction::VERTICAL) {
        float total = _itemsMargin * gaps;
        for (Widget* item : _items) total += item->getContentSize().height;
        setInnerContainerSize(Size(_contentSize.width, total));
    } else if (_direction == Direction::HORIZONTAL) {
        float total = _itemsMargin * gaps;
        for (Widget* item : _items) total += item->getContentSize().width;
        setInnerContainerSize(Size(total, _contentSize.height));
    }
}

void ListView::doLayout() {
    // Sizing the container reports a move, whose handler may remove the list or change its
    // items (and so ask for the next layout).
    RefHold self(this);
    // A move handler can call doLayout again while it is running, so the pass is given the
    // under-way flag as well as the dirty one and may decline to run.
    LayoutPass pass(_refreshViewDirty, _layingOut);
    if (!pass.runs()) return;
    pass.take();
    int z = 0;
    for (Widget* item : _items) {
        // Numbers the items 0, 1, 2 in list order, so one inserted in the middle also gets its
        // place in the container's Z order.
        item->setLocalZOrder(z++);
        remedyLayoutParameter(item);
    }
    // Size first, then arrangement: the container places its children within the size it has at
    // that moment.
    updateInnerContainerSize();
    _innerContainer->forceDoLayout();
}

void ListView::onSizeChanged() {
    RefHold self(this);
    ScrollView::onSizeChanged();
    requestDoLayout();
}

// ---- Finding items ----

Vec2 ListView::itemPositionWithAnchor(const Widget* item, const Vec2& itemAnchorPoint) {
    return Vec2(item->getLeftBoundary() + itemAnchorPoint.x * item->getContentSize().width,
                item->getBottomBoundary() + itemAnchorPoint.y * item->getContentSize().height);
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const {
    // The search narrows the range from both ends and measures one new item a round, so it relies
    // on the items standing in list order along the scroll axis. A tie goes to the lower index.
    if (_items.empty()) return nullptr;
    ssize_t first = 0;
    ssize_t last = _items.size() - 1;
    float firstDistance = listViewDistance(_items.at(first), targetPosition, itemAnchorPoint);
    float lastDistance = listViewDistance(_items.at(last), targetPosition, itemAnchorPoint);
    while (true) {
        if (first == last) return _items.at(first);
        if (last - first == 1) return firstDistance <= lastDistance ? _items.at(first) : _items.at(last);
        const ssize_t mid = (first + last) / 2;
        const float midDistance = listViewDistance(_items.at(mid), targetPosition, itemAnchorPoint);
        // Keeps the half beside the nearer end. With items centred at 50, 150, 250, 350 and 450
        // and a target of 320, the end distances 270 and 130 move first to 250; then 70 against
        // 130 moves last to 350, and the final pair, 70 against 30, returns the item at 350.
        if (firstDistance <= lastDistance) {
            last = mid;
            lastDistance = midDistance;
        } else {
            first = mid;
            firstDistance = midDistance;
        }
    }
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const {
    const Vec2& inner = _innerContainer->getPosition();
    // Subtracting the container's position turns a point of the view into one of the container.
    // The middle of a view 200 wide, with the container at x = -300, is 100 + 300 = 400.
    const Vec2 target(_contentSize.width * positionRatioInView.x - inner.x,
                      _contentSize.height * positionRatioInView.y - inner.y);
    return getClosestItemToPosition(target, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const {
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getLeftmostItemInCurrentView() const {
    if (_direction != Direction::HORIZONTAL) return nullptr;
    // The view's left edge is compared with item centres, not with their left edges.
    return getClosestItemToPositionInCurrentView(Vec2(0.0f, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getRightmostItemInCurrentView() const {
    if (_direction != Direction::HORIZONTAL) return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(1.0f, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getTopmostItemInCurrentView() const {
    if (_direction != Direction::VERTICAL) return nullptr;
    // Y grows upwards, so a ratio of 1 is the top edge of the view and 0 the bottom one.
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 1.0f), Vec2(0.5f, 0.5f));
}

Widget* ListView::getBottommostItemInCurrentView() const {
    if (_direction != Direction::VERTICAL) return nullptr;
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.5f));
}

// ---- Jumps and scrolls ----

// The layout before a jump may report a move whose handler removes the list: the list is
// held across both.
void ListView::jumpToBottom() { RefHold self(this); doLayout(); ScrollView::jumpToBottom(); }
// A pending layout runs first, so that the base works out the jump from the current container
// size.
void ListView::jumpToTop() { RefHold self(this); doLayout(); ScrollView::jumpToTop(); }
void ListView::jumpToLeft() { RefHold self(this); doLayout(); ScrollView::jumpToLeft(); }
void ListView::jumpToRight() { RefHold self(this); doLayout(); ScrollView::jumpToRight(); }
void ListView::jumpToTopLeft() { RefHold self(this); doLayout(); ScrollView::jumpToTopLeft(); }
void ListView::jumpToTopRight() { RefHold self(this); doLayout(); ScrollView::jumpToTopRight(); }
void ListView::jumpToBottomLeft() { RefHold self(this); doLayout(); ScrollView::jumpToBottomLeft(); }
void ListView::jumpToBottomRight() { RefHold self(this); doLayout(); ScrollView::jumpToBottomRight(); }
void ListView::jumpToPercentVertical(float percent) {
    RefHold self(this);
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}
void ListView::jumpToPercentHorizontal(float percent) {
    RefHold self(this);
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}
void ListView::jumpToPercentBothDirection(const Vec2& percent) {
    RefHold self(this);
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

Vec2 ListView::destinationOfItem(const Widget* item, const Vec2& positionRatioInView,
                                 const Vec2& itemAnchorPoint) const {
    // Finds the container position that puts the item's anchor point on the chosen point of the
    // view. For a view 300 high, a ratio of 0.5 and an item centre at 400, that is 150 - 400 =
    // -250.
    const Vec2 p = itemPositionWithAnchor(item, itemAnchorPoint);
    return Vec2(_contentSize.width * positionRatioInView.x - p.x, _contentSize.height * positionRatioInView.y - p.y);
}

void ListView::jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) {
    Widget* item = getItem(itemIndex);
    if (item == nullptr) return;
    RefHold self(this);
    // Keeps the item alive through the layout, so its pointer can still be looked up even if a
    // handler removed it.
    RefHold heldItem(item);
    doLayout();
    // The layout's move handler may have taken the item out.
    if (getIndex(item) < 0) return;
    Vec2 destination = destinationOfItem(item, positionRatioInView, itemAnchorPoint);
    // Without bounce the container may not rest out of bounds. The intended move is passed as the
    // addition and the correction is added to it: a destination 30 too far right comes back with x
    // = -30.
    if (!_bounceEnabled) destination += getHowMuchOutOfBoundary(destination - _innerContainer->getPosition());
    jumpToDestination(destination);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) {
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, kListViewSnapTime);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec) {
    // Aims by the positions the last layout left; unlike jumpToItem, this runs no layout of its
    // own.
    Widget* item = getItem(itemIndex);
    if (item == nullptr) return;
    startAutoScrollToDestination(destinationOfItem(item, positionRatioInView, itemAnchorPoint), timeInSec, true);
}

// ---- Magnetic snapping ----

Vec2 ListView::anchorPointOfMagneticType(MagneticType type) {
    // When snapping, the anchor serves both as a point of the view and as a point of the item, so
    // LEFT brings an item's left edge to the view's left edge. BOTH_ENDS gives the top left
    // corner, where the list starts in either direction.
    switch (type) {
    case MagneticType::CENTER:
        return Vec2(0.5f, 0.5f);
    case MagneticType::BOTH_ENDS:
        return Vec2(0.0f, 1.0f);
    case MagneticType::LEFT:
        return Vec2(0.0f, 0.5f);
    case MagneticType::RIGHT:
        return Vec2(1.0f, 0.5f);
    case MagneticType::TOP:
        return Vec2(0.5f, 1.0f);
    case MagneticType::BOTTOM:
        return Vec2(0.5f, 0.0f);
    default:
        return Vec2::ZERO;
    }
}

Vec2 ListView::magneticPosition(const Vec2& anchor) const {
    const Vec2& inner = _innerContainer->getPosition();
    return Vec2(_contentSize.width * anchor.x - inner.x, _contentSize.height * anchor.y - inner.y);
}

void ListView::startMagneticScroll() {
    if (_items.empty() || _magneticType == MagneticType::NONE) return;
    const Vec2 anchor = anchorPointOfMagneticType(_magneticType);
    // The check above guarantees at least one item, so the search cannot return null here.
    Widget* item = getClosestItemToPosition(magneticPosition(anchor), anchor);
    scrollToItem(getIndex(item), anchor, anchor);
}

void ListView::endTouchScroll(Touch* touch) {
    ScrollView::endTouchScroll(touch);
    // A scroll the base has already started keeps its own target; the snap is for a container that
    // would otherwise come to rest.
    if (!_autoScrolling) startMagneticScroll();
}

Vec2 ListView::getHowMuchOutOfBoundary(const Vec2& addition) {
    // BOTH_ENDS uses the base's limits, as do lists with no snapping or no items. Past this point
    // _items has a first and a last element to measure.
    if (!_magneticAllowedOutOfBoundary || _items.empty() || _magneticType == MagneticType::NONE ||
        _magneticType == MagneticType::BOTH_ENDS) {
        return ScrollView::getHowMuchOutOfBoundary(addition);
    }
    const bool zero = addition.x == 0.0f && addition.y == 0.0f;
    // The cached amount describes the container's present position, so it answers a zero addition
    // alone; a trial move is computed afresh and not stored.
    if (zero && !_outOfBoundaryDirty) return _outOfBoundaryAmount;

    float leftBoundary = _leftBoundary;
    float rightBoundary = _rightBoundary;
    float topBoundary = _topBoundary;
    float bottomBoundary = _bottomBoundary;
    const Size firstSize = _items.front()->getContentSize();
    const Size lastSize = _items.back()->getContentSize();
    Vec2 firstAdjust;
    Vec2 lastAdjust;
    switch (_magneticType) {
    case MagneticType::CENTER:
        // Widens the range so that the end items can reach the middle. In a view 300 wide with a
        // first item of 100, the container's left edge may go 100 past the usual limit, which puts
        // that item at 100 to 200.
        firstAdjust = Vec2((_contentSize.width - firstSize.width) / 2, (_contentSize.height - firstSize.height) / 2);
        lastAdjust = Vec2((_contentSize.width - lastSize.width) / 2, (_contentSize.height - lastSize.height) / 2);
        break;
    case MagneticType::LEFT:
    case MagneticType::TOP:
        // The first item reaches the left or top edge within the usual limits; the last one needs
        // the room left beside it, the view's size less its own. RIGHT and BOTTOM mirror this.
        lastAdjust = Vec2(_contentSize.width - lastSize.width, _contentSize.height - lastSize.height);
        break;
    case MagneticType::RIGHT:
    case MagneticType::BOTTOM:
        firstAdjust = Vec2(_contentSize.width - firstSize.width, _contentSize.height - firstSize.height);
        break;
    default:
        break;
    }
    leftBoundary += firstAdjust.x;
    rightBoundary -= lastAdjust.x;
    // The first item stands at the top, so in Y its adjustment lowers the top limit, while the
    // last item's raises the bottom one.
    topBoundary -= firstAdjust.y;
    bottomBoundary += lastAdjust.y;

    Vec2 out;
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    // out is the move that brings the container back: with the limit at 100 and the left edge at
    // 130 it is -30, and zero means within range.
    if (left > leftBoundary) {
        out.x = leftBoundary - left;
    } else if (right < rightBoundary) {
        out.x = rightBoundary - right;
    }
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    if (top < topBoundary) {
        out.y = topBoundary - top;
    } else if (bottom > bottomBoundary) {
        out.y = bottomBoundary - bottom;
    }
    if (zero) {
        _outOfBoundaryAmount = out;
        _outOfBoundaryDirty = false;
    }
    return out;
}

void ListView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) {
    Vec2 adjusted = deltaMove;
    if (!_items.empty() && _magneticType != MagneticType::NONE) {
        adjusted = flattenVectorByDirection(adjusted);
        const Vec2 out = getHowMuchOutOfBoundary(adjusted);
        // A move that would end out of bounds is not aimed at an item and goes to the base with
        // just its direction flattened.
        if (out.x == 0.0f && out.y == 0.0f) {
            MagneticType type = _magneticType;
            if (type == MagneticType::BOTH_ENDS) {
                if (_direction == Direction::VERTICAL) {
                    // Picks the edge where items come into view: a container moving up shows more
                    // at the bottom, one moving right shows more at the left.
                    type = adjusted.y > 0 ? MagneticType::BOTTOM : MagneticType::TOP;
                } else if (_direction == Direction::HORIZONTAL) {
                    type = adjusted.x > 0 ? MagneticType::LEFT : MagneticType::RIGHT;
                }
            }
            const Vec2 anchor = anchorPointOfMagneticType(type);
            const Vec2 position = magneticPosition(anchor);
            // After the move, the anchor lies over position - adjusted. In a view 300 wide with
            // CENTER and the container at 0, position is 150 and a move of -180 aims at 330; of
            // the centres 50, 150, 250 and 350 the last is nearest, so the move becomes 150 - 350
            // = -200.
            Widget* item = getClosestItemToPosition(position - adjusted, anchor);
            adjusted = position - itemPositionWithAnchor(item, anchor);
        }
    }
    ScrollView::startAttenuatingAutoScroll(adjusted, initialVelocity);
}

// ---- Selection ----

void ListView::selectedItemEvent(TouchEventType event) {
    RefHold self(this);
    const bool wasRunning = _running;
    // Anything other than BEGAN is reported as the end; interceptTouchEvent has already held back
    // the moves.
    const EventType type = event == TouchEventType::BEGAN ? EventType::ITEM_TOUCH_BEGAN : EventType::ITEM_TOUCH_ENDED;
    // A copy is called, since the listener may replace _listViewEventListener and with it the
    // function being run.
    const ccListViewCallback callback = _listViewEventListener;
    if (callback) callback(this, type);
    // If the first listener took the list out of the scene, the second is not told. A list that
    // was not running to begin with still reaches both.
    if (wasRunning && !_running) return;
    const ccWidgetEventCallback editorCallback = _ccEventCallback;
    if (editorCallback) editorCallback(this, static_cast<int>(type));
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The scroll events and the item event may remove the list or the touched item.
    RefHold self(this);
    RefHold held(sender);
    const bool wasRunning = _running;
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (wasRunning && !_running) return;
    if (!_touchEnabled || event == TouchEventType::MOVED || sender == nullptr || touch == nullptr) return;
    // Climbs from the touched widget to the one placed directly in the container, so a touch on a
    // button inside item 2 selects 2. If no ancestor qualifies, the selection stays as it was.
    Widget* parent = sender;
    while (parent != nullptr) {
        if (parent->getParent() == _innerContainer) {
            _curSelectedIndex = getIndex(parent);
            break;
        }
        parent = dynamic_cast<Widget*>(parent->getParent());
    }
    if (sender->isHighlighted()) selectedItemEvent(event);
}

// ---- Cloning ----

Widget* ListView::createCloneInstance() { return ListView::create(); }

void ListView::copyClassSpecificProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr) return;
    ScrollView::copyClassSpecificProperties(widget);
    // The copy shares the model widget and takes its own reference to it, rather than cloning it.
    if (model->_model != nullptr) setItemModel(model->_model);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _listViewEventListener = model->_listViewEventListener;
}

void ListView::cloneChildWidgets(Widget* model) {
    auto* list = dynamic_cast<ListView*>(model);
    if (list == nullptr) return;
    for (Widget* item : list->getItems()) {
        Widget* copy = item->clone();
        // An item that cannot be cloned is left out, and those after it move up by one index in
        // the copy.
        if (copy == nullptr) continue;
        remedyLayoutParameter(copy);
        addChild(copy);
        requestDoLayout();
    }
}

} // namespace ui
} // namespace tessera
