// Keyboard focus moving through a layout: its children in order, wrapping when the layout
// loops focus, and into nested layouts by the nearest or farthest child.

#include <cfloat>

#include "tessera/core/TSLog.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace ui {

namespace {
// A layout that hands the focus to a child that hands it straight back would search forever.
constexpr int kLayoutFocusMaxDepth = 32;
} // namespace

// Wraps the guarded search and counts how many searches are nested. Once 32 are under way it
// returns current, so the focus stays with the widget the caller came from.
Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (_focusSearchDepth >= kLayoutFocusMaxDepth) {
        log("Layout: focus search stopped: the focus keeps being handed back");
        return current;
    }
    // The focus listeners the search calls may let this layout go.
    RefHold self(this);
    // The count is raised and lowered here because the guarded function returns from many places,
    // and each of them would otherwise have to lower it.
    ++_focusSearchDepth;
    Widget* result = findNextFocusedWidgetGuarded(direction, current);
    --_focusSearchDepth;
    return result;
}

// Works in two modes. If this layout holds the focus, or a caller has just set _isFocusPassing, it
// either goes into a child or hands the search up to the parent layout. Otherwise current is taken
// as one of its children, and the search steps along the layout's axis or leaves across it.
Widget* Layout::findNextFocusedWidgetGuarded(FocusDirection direction, Widget* current) {
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(getParent());
        // The flag is good for one search and is cleared before any further call. Left set, it
        // would send a later search that comes up from a child into this branch again, instead of
        // on to the next sibling.
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* widget = passFocusToChild(direction, current);
            if (widget == nullptr) return nullptr;
            // A layout as the result means the search inside ended without a plain widget, for
            // example because passFocusToChild returned this layout for want of an enabled child.
            // The parent then carries on with this layout as current.
            if (dynamic_cast<Layout*>(widget) != nullptr && parent != nullptr) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return widget;
        }
        // With no parent layout to hand the search to, the layout itself becomes the result.
        if (parent == nullptr) return this;
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    if (current == nullptr) return nullptr;
    // A plain widget that does not hold the focus is itself the answer. The steps below go on from
    // a focused widget or from a nested layout.
    if (!current->isFocused() && dynamic_cast<Layout*>(current) == nullptr) return current;

    // UP and LEFT lower the child index, DOWN and RIGHT raise it. In a vertical layout with the
    // focus on child 1 of 0 to 2, DOWN tries child 2 and UP tries child 0.
    if (_layoutType == Type::VERTICAL) {
        if (direction == FocusDirection::UP) return getPreviousFocusedWidget(direction, current, 0);
        if (direction == FocusDirection::DOWN) return getNextFocusedWidget(direction, current, 0);
    } else if (_layoutType == Type::HORIZONTAL) {
        if (direction == FocusDirection::LEFT) return getPreviousFocusedWidget(direction, current, 0);
        if (direction == FocusDirection::RIGHT) return getNextFocusedWidget(direction, current, 0);
    } else {
        return current;
    }
    // Across the layout's axis: leave it unless it is the last one that way.
    if (!isLastWidgetInContainer(this, direction) || isWidgetAncestorSupportLoopFocus(current, direction)) {
        return Widget::findNextFocusedWidget(direction, this);
    }
    return current;
}

// Ends the search on a plain widget, sending the focus event first, or continues it inside a
// nested layout. In the second case the result is whatever the nested search finds, which need not
// be child.
Widget* Layout::enterOrFocusChild(FocusDirection direction, Widget* current, Widget* child) {
    auto* layout = dynamic_cast<Layout*>(child);
    if (layout != nullptr) {
        // Must be set before the call. A nested layout that is not focused would otherwise treat
        // itself as one of its own children and look up its index there.
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, child);
    return child;
}

// Reached when a layout that does not loop has run out of children. The focus stays put if nothing
// lies further that way at any level and no ancestor loops in that direction; otherwise the base
// class search goes on from this layout.
Widget* Layout::leaveAtTheEnd(FocusDirection direction, Widget* current) {
    if (isLastWidgetInContainer(current, direction) && !isWidgetAncestorSupportLoopFocus(this, direction)) {
        // After skips, current can be a focus-disabled sibling, so for a plain widget the one that
        // really holds the focus is returned instead.
        return dynamic_cast<Layout*>(current) != nullptr ? current : s_focusedWidget;
    }
    return Widget::findNextFocusedWidget(direction, this);
}

// Steps back one index and recurses over focus-disabled children, with budget counting the skips.
// With looping on and three children, going back from child 0 gives position -1, which wraps to 2;
// if child 2 is disabled, the next call starts from it and tries child 1.
Widget* Layout::getPreviousFocusedWidget(FocusDirection direction, Widget* current, int budget) {
    // Skipping focus-disabled children visits each at most once.
    if (budget > static_cast<int>(_children.size())) return current;
    ssize_t position = _children.getIndex(current) - 1;
    if (position < 0) {
        if (!_loopFocus) return leaveAtTheEnd(direction, current);
        // Wrapping is pointless when no child can take the focus; the skipping would just circle
        // until the budget ran out.
        if (!checkFocusEnabledChild()) {
            return dynamic_cast<Layout*>(current) != nullptr ? current : s_focusedWidget;
        }
        position = static_cast<ssize_t>(_children.size()) - 1;
    }
    Widget* widget = findFocusEnabledChildWidgetByIndex(position);
    if (widget == nullptr) return current;
    if (!widget->isFocusEnabled()) return getPreviousFocusedWidget(direction, widget, budget + 1);
    return enterOrFocusChild(direction, current, widget);
}

// Mirror of getPreviousFocusedWidget. From child 2 of three, position becomes 3, which wraps to 0
// in a looping layout and goes to leaveAtTheEnd in any other.
Widget* Layout::getNextFocusedWidget(FocusDirection direction, Widget* current, int budget) {
    if (budget > static_cast<int>(_children.size())) return current;
    ssize_t index = _children.getIndex(current);
    // A current that is not among the children has a negative index, and the search then starts at
    // the first child.
    ssize_t position = index < 0 ? 0 : index + 1;
    if (position >= static_cast<ssize_t>(_children.size())) {
        if (!_loopFocus) return leaveAtTheEnd(direction, current);
        if (!checkFocusEnabledChild()) {
            return dynamic_cast<Layout*>(current) != nullptr ? current : s_focusedWidget;
        }
        position = 0;
    }
    Widget* widget = findFocusEnabledChildWidgetByIndex(position);
    if (widget == nullptr) return current;
    if (!widget->isFocusEnabled()) return getNextFocusedWidget(direction, widget, budget + 1);
    return enterOrFocusChild(direction, current, widget);
}

// Picks the child to enter when the focus comes to this layout from outside. Returning this tells
// the caller that no child took the focus.
Widget* Layout::passFocusToChild(FocusDirection direction, Widget* current) {
    if (!checkFocusEnabledChild()) return this;
    Widget* previous = s_focusedWidget;
    // This replaces onPassFocusToChild whenever some widget holds the focus, so a function
    // assigned earlier is used only while s_focusedWidget is null. With neither, index 0 is taken.
    if (previous != nullptr) findProperSearchingFunctor(direction, previous);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, previous) : 0;
    Widget* widget = findFocusEnabledChildWidgetByIndex(index);
    if (widget == nullptr) return this;
    return enterOrFocusChild(direction, current, widget);
}

// Returns the first child that is a Widget, from index to the end and then from the start up to
// index: index 2 of 4 tries 2, 3, 0, 1. It does not test isFocusEnabled, so the next and previous
// searches test the result themselves.
Widget* Layout::findFocusEnabledChildWidgetByIndex(ssize_t index) const {
    const ssize_t count = static_cast<ssize_t>(_children.size());
    for (ssize_t i = index; i < count; ++i) {
        if (i >= 0) {
            if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) return widget;
        }
    }
    // The second bound keeps an index beyond the end from reading past the children.
    for (ssize_t i = 0; i < index && i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) return widget;
    }
    return nullptr;
}

// Looks at direct children alone. A nested layout counts by its own flag, whatever it holds.
bool Layout::checkFocusEnabledChild() const {
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget != nullptr && widget->isFocusEnabled()) return true;
    }
    return false;
}

// Nodes that are not widgets are counted too, so the result is a valid position in _children. It
// is 0 when no child qualifies, which callers cannot tell from a match at 0.
int Layout::findFirstFocusEnabledWidgetIndex() const {
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget != nullptr && widget->isFocusEnabled()) return index;
        ++index;
    }
    return 0;
}

// Compares centre distances in world space, so baseWidget may sit in another layout. A nested
// layout is measured by its contents through calculateNearestDistance. The strict comparison keeps
// the earlier child on a tie: distances 40, 25, 25 give index 1.
int Layout::findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    if (baseWidget == nullptr || baseWidget == this) return findFirstFocusEnabledWidgetIndex();
    // The direction is only checked for range here; it does not affect which child is nearest.
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) return 0;
    float best = FLT_MAX;
    int found = 0;
    int index = 0;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget != nullptr && widget->isFocusEnabled()) {
            auto* layout = dynamic_cast<Layout*>(widget);
            const float length = layout != nullptr ? layout->calculateNearestDistance(baseWidget)
                                                   : (getWorldCenterPoint(widget) - base).length();
            if (length < best) {
                best = length;
                found = index;
            }
        }
        ++index;
    }
    return found;
}

// Same walk as findNearestChildWidgetIndex with the comparison turned round. Starting at -FLT_MAX
// lets even a distance of 0 win over nothing.
int Layout::findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget) {
    if (baseWidget == nullptr || baseWidget == this) return findFirstFocusEnabledWidgetIndex();
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) return 0;
    float best = -FLT_MAX;
    int found = 0;
    int index = 0;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget != nullptr && widget->isFocusEnabled()) {
            auto* layout = dynamic_cast<Layout*>(widget);
            const float length = layout != nullptr ? layout->calculateFarthestDistance(baseWidget)
                                                   : (getWorldCenterPoint(widget) - base).length();
            if (length > best) {
                best = length;
                found = index;
            }
        }
        ++index;
    }
    return found;
}

// Nested layouts are entered whatever their own focus flag says, while plain widgets must be
// focus-enabled. If no child is measured the result is FLT_MAX, which the strict comparison in
// findNearestChildWidgetIndex cannot pick.
float Layout::calculateNearestDistance(Widget* baseWidget) {
    float best = FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : _children) {
        float length;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            length = static_cast<float>(static_cast<int>(layout->calculateNearestDistance(baseWidget)));
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            // The cast drops the fraction, so 37.9 counts as 37. Plain widgets compared directly
            // in the index searches keep theirs.
            length = static_cast<float>(static_cast<int>((getWorldCenterPoint(widget) - base).length()));
        } else {
            continue;
        }
        if (length < best) best = length;
    }
    return best;
}

// Counterpart of calculateNearestDistance; it yields -FLT_MAX when no child is measured, so such a
// layout is not picked as the farthest.
float Layout::calculateFarthestDistance(Widget* baseWidget) {
    float best = -FLT_MAX;
    const Vec2 base = getWorldCenterPoint(baseWidget);
    for (Node* child : _children) {
        float length;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            length = static_cast<float>(static_cast<int>(layout->calculateFarthestDistance(baseWidget)));
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            length = static_cast<float>(static_cast<int>((getWorldCenterPoint(widget) - base).length()));
        } else {
            continue;
        }
        if (length > best) best = length;
    }
    return best;
}

// Chooses how passFocusToChild will pick its child, by checking whether the target lies ahead in
// the direction of travel. Moving RIGHT from x 100 to a target at 300 selects the nearest child;
// wrapping round from x 500 to 300 selects the farthest, which is the far left end.
void Layout::findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget) {
    // With no plain widget inside, the layout's own centre stands in for one.
    Widget* first = findFirstNonLayoutWidget();
    const Vec2 previous = getWorldCenterPoint(baseWidget);
    const Vec2 target = getWorldCenterPoint(first != nullptr ? first : this);
    bool nearest = true;
    switch (direction) {
        // Equal coordinates count as ahead for RIGHT alone; the other three directions then take
        // the farthest child. World y grows upwards, hence the smaller previous.y for UP.
        case FocusDirection::LEFT: nearest = previous.x > target.x; break;
        case FocusDirection::RIGHT: nearest = !(previous.x > target.x); break;
        case FocusDirection::UP: nearest = previous.y < target.y; break;
        case FocusDirection::DOWN: nearest = previous.y > target.y; break;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findNearestChildWidgetIndex(d, base); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* base) { return findFarthestChildWidgetIndex(d, base); };
    }
}

// Searches depth first in child order, passing over nested layouts that hold no plain widget.
// Focus flags play no part.
Widget* Layout::findFirstNonLayoutWidget() {
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->findFirstNonLayoutWidget()) return found;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Estimates the area the children cover, which getWorldCenterPoint uses for a layout's centre.
// Widths and heights are both summed, then the surplus across the axis is taken out.
Size Layout::getLayoutAccumulatedSize() const {
    Size size;
    int widgetCount = 0;
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            size = size + layout->getLayoutAccumulatedSize();
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++widgetCount;
            Margin margin;
            if (LayoutParameter* parameter = widget->getLayoutParameter()) margin = parameter->getMargin();
            size = size + widget->getContentSize() +
                   Size(margin.right + margin.left, margin.top + margin.bottom) * 0.5f;
        }
    }
    // Two 100 by 40 widgets in a vertical layout sum to 200 by 80; subtracting 1 * (200 / 2)
    // leaves 100 by 80. Unequal widths end up as their average. The test also avoids dividing by
    // zero when there are no plain widgets.
    if (widgetCount > 0) {
        const float shared = static_cast<float>(widgetCount - 1);
        if (_layoutType == Type::VERTICAL) size = size - Size(shared * (size.width / widgetCount), 0);
        if (_layoutType == Type::HORIZONTAL) size = size - Size(0, shared * (size.height / widgetCount));
    }
    return size;
}

Vec2 Layout::getWorldCenterPoint(Widget* widget) {
    auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout != nullptr ? layout->getLayoutAccumulatedSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

// Tells whether nothing lies further in the given direction at any level. An index short of the
// edge along a parent's axis answers false; otherwise the question moves up to the parent, until
// there is no parent layout and the answer is true. A parent that is neither vertical nor
// horizontal gives false.
bool Layout::isLastWidgetInContainer(Widget* widget, FocusDirection direction) {
    auto* parent = dynamic_cast<Layout*>(widget->getParent());
    if (parent == nullptr) return true;
    const ssize_t index = parent->_children.getIndex(widget);
    const ssize_t last = static_cast<ssize_t>(parent->_children.size()) - 1;
    const Type type = parent->getLayoutType();
    if (type == Type::HORIZONTAL) {
        if (direction == FocusDirection::LEFT && index != 0) return false;
        if (direction == FocusDirection::RIGHT && index != last) return false;
        return isLastWidgetInContainer(parent, direction);
    }
    if (type == Type::VERTICAL) {
        if (direction == FocusDirection::UP && index != 0) return false;
        if (direction == FocusDirection::DOWN && index != last) return false;
        return isLastWidgetInContainer(parent, direction);
    }
    return false;
}

// Climbs until it finds a looping ancestor whose axis matches the direction. Looping across the
// axis does not count, so a vertical looping parent is passed over for LEFT and RIGHT.
bool Layout::isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) {
    auto* parent = dynamic_cast<Layout*>(widget->getParent());
    if (parent == nullptr) return false;
    if (!parent->isLoopFocus()) return isWidgetAncestorSupportLoopFocus(parent, direction);
    const bool vertical = direction == FocusDirection::UP || direction == FocusDirection::DOWN;
    if (parent->getLayoutType() == Type::VERTICAL) {
        return vertical ? true : isWidgetAncestorSupportLoopFocus(parent, direction);
    }
    if (parent->getLayoutType() == Type::HORIZONTAL) {
        return !vertical ? true : isWidgetAncestorSupportLoopFocus(parent, direction);
    }
    return false;
}

} // namespace ui
} // namespace tessera
