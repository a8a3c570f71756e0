/*
 * Computes child positions for the three arrangements. The two list managers go through the
 * children once, carrying a running edge from one to the next, while the relative manager repeats
 * its passes until neighbours that others depend on have been placed. Positions refer to a child's
 * anchor point, with y growing upwards from the bottom of the layout. Children without the
 * matching kind of parameter are left where they are and take up no room.
 */
#include "tessera/ui/TSLayoutManager.h"

#include <new>

#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSLayoutParameter.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace ui {

namespace {
// Returns null if the allocation fails. The object is autoreleased, so a caller that wants to keep
// it must retain it.
template <typename T>
T* layoutManagerMake() {
    T* manager = new (std::nothrow) T();
    if (manager != nullptr) manager->autorelease();
    return manager;
}
} // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return layoutManagerMake<LinearVerticalLayoutManager>();
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return layoutManagerMake<LinearHorizontalLayoutManager>();
}

RelativeLayoutManager* RelativeLayoutManager::create() { return layoutManagerMake<RelativeLayoutManager>(); }

// top is the upper edge of the space still free. With height 200 and a child 50 high, anchor 0.5,
// top margin 10 and bottom margin 5, y is 200 - 25 - 10 = 165 and the next child starts from 165 -
// 25 - 5 = 135.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size size = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float top = size.height;
    for (Node* child : elements) {
        // Goes through the protocol rather than Widget, so a plain node that carries a parameter
        // is placed as well. The horizontal manager accepts widgets only.
        auto* protocol = dynamic_cast<LayoutParameterProtocol*>(child);
        if (protocol == nullptr) continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(protocol->getLayoutParameter());
        if (parameter == nullptr) continue;
        const Vec2 anchor = child->getAnchorPoint();
        const Size childSize = child->getContentSize();
        // Left alignment is the default; any gravity other than RIGHT or CENTER_HORIZONTAL keeps
        // it.
        float x = anchor.x * childSize.width;
        if (parameter->getGravity() == LinearLayoutParameter::RIGHT) {
            x = size.width - (1.0f - anchor.x) * childSize.width;
        } else if (parameter->getGravity() == LinearLayoutParameter::CENTER_HORIZONTAL) {
            x = size.width / 2.0f - (0.5f - anchor.x) * childSize.width;
        }
        const float y = top - (1.0f - anchor.y) * childSize.height;
        const Margin& margin = parameter->getMargin();
        child->setPosition(x + margin.left, y - margin.top);
        top = (child->getPosition().y - anchor.y * childSize.height) - margin.bottom;
    }
}

// left is where the next child may begin. It is read back from the child's right boundary after
// the move, so the position must be set first.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size size = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float left = 0;
    for (Node* node : elements) {
        auto* child = dynamic_cast<Widget*>(node);
        if (child == nullptr) continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (parameter == nullptr) continue;
        const Vec2 anchor = child->getAnchorPoint();
        const Size childSize = child->getContentSize();
        const float x = left + anchor.x * childSize.width;
        // The top is the default. In a layout 100 high, a child 20 high with anchor 0.5 gets y 90
        // at the top, 50 in the centre and 10 at the bottom, before the top margin is subtracted.
        float y = size.height - (1.0f - anchor.y) * childSize.height;
        if (parameter->getGravity() == LinearLayoutParameter::BOTTOM) {
            y = anchor.y * childSize.height;
        } else if (parameter->getGravity() == LinearLayoutParameter::CENTER_VERTICAL) {
            y = size.height / 2.0f - (0.5f - anchor.y) * childSize.height;
        }
        const Margin& margin = parameter->getMargin();
        child->setPosition(Vec2(x + margin.left, y - margin.top));
        left = child->getRightBoundary() + margin.right;
    }
}

// Collects the children with a relative parameter, then places them in passes, leaving a widget
// for a later pass while the one it refers to is still waiting.
void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    _widgetChildren.clear();
    for (Node* node : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (widget == nullptr) continue;
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
        if (parameter == nullptr) continue;
        // Clears the mark left by an earlier layout; otherwise the widget would be skipped and its
        // dependants would use its old position.
        parameter->_put = false;
        _widgetChildren.pushBack(widget);
    }
    // One pass per widget is enough for the worst order. With C placed by B, B by A and the list
    // in the order C, B, A, the passes place A, then B, then C. Widgets that refer to each other
    // in a circle stay unplaced, keep their old position, and the loop still ends.
    const ssize_t passes = _widgetChildren.size();
    for (ssize_t pass = 0; pass < passes; ++pass) {
        for (Widget* widget : _widgetChildren) {
            // The static cast holds because the list contains only widgets whose parameter passed
            // the dynamic cast above.
            auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
            if (parameter->_put) continue;
            Vec2 position;
            if (!calculateFinalPosition(layout, widget, position)) continue;
            applyMargins(widget, position);
            widget->setPosition(position);
            parameter->_put = true;
        }
    }
    _widgetChildren.clear();
}

// Finds the neighbour by name among the collected widgets; the first match wins if names repeat.
// It also leaves the neighbour's parameter in _relativeWidgetLP, reset first so that the previous
// widget's neighbour is not mistaken for this one's.
Widget* RelativeLayoutManager::relativeWidget(Widget* widget) {
    _relativeWidgetLP = nullptr;
    auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty()) return nullptr;
    for (Widget* candidate : _widgetChildren) {
        auto* candidateParameter = static_cast<RelativeLayoutParameter*>(candidate->getLayoutParameter());
        if (candidateParameter->getRelativeName() == name) {
            _relativeWidgetLP = candidateParameter;
            return candidate;
        }
    }
    return nullptr;
}

// Returns false only when the neighbour has yet to be placed, which tells doLayout to try again in
// the next pass. The margins are not included in position.
bool RelativeLayoutManager::calculateFinalPosition(LayoutProtocol* layout, Widget* widget, Vec2& position) {
    auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    Widget* relative = relativeWidget(widget);
    const Size L = layout->getLayoutContentSize();
    const Vec2 A = widget->getAnchorPoint();
    const Size S = widget->getContentSize();
    const int align = parameter->getAlign();
    position = Vec2::ZERO;
    if (align >= 10 && align <= 21) {
        // A missing neighbour does not block the widget: it is put at (0, 0), moved by its margins
        // and marked as placed.
        if (relative == nullptr) return true;
        if (_relativeWidgetLP != nullptr && !_relativeWidgetLP->_put) return false;
    }
    // These correct for the anchor so that the child's edge or middle meets the layout's. With
    // layout width 200, child width 50 and anchor 0, leftX is 0, midX is 75 and rightX is 150.
    const float topY = L.height - (1 - A.y) * S.height;
    const float midY = L.height / 2 - (0.5f - A.y) * S.height;
    const float bottomY = A.y * S.height;
    const float leftX = A.x * S.width;
    const float midX = L.width / 2 - (0.5f - A.x) * S.width;
    const float rightX = L.width - (1 - A.x) * S.width;
    float x = 0;
    float y = 0;
    // Values 1 to 9 run through a three by three grid, row by row from the top left, and 0 acts as
    // 1.
    switch (align) {
    case 0:
    case 1: x = leftX; y = topY; break;
    case 2: x = midX; y = topY; break;
    case 3: x = rightX; y = topY; break;
    case 4: x = leftX; y = midY; break;
    case 5: x = midX; y = midY; break;
    case 6: x = rightX; y = midY; break;
    case 7: x = leftX; y = bottomY; break;
    case 8: x = midX; y = bottomY; break;
    case 9: x = rightX; y = bottomY; break;
    default: break;
    }
    if (align >= 10 && align <= 21) {
        // These edges already include the neighbour's own position and margins, which is why it
        // has to be placed first.
        const float rl = relative->getLeftBoundary();
        const float rr = relative->getRightBoundary();
        const float rb = relative->getBottomBoundary();
        const float rt = relative->getTopBoundary();
        const Size RS = relative->getContentSize();
        // 10 to 12 put the child above the neighbour, 13 to 15 to its left, 16 to 18 to its right
        // and 19 to 21 below. For 11, a left edge of 100, neighbour width 60, child width 20 and
        // anchor 0.5 give x = 100 + 30 + 10 - 10 = 130, the neighbour's middle.
        switch (align) {
        case 10: x = rl + A.x * S.width; y = rt + A.y * S.height; break;
        case 11: x = rl + RS.width / 2 + A.x * S.width - S.width / 2; y = rt + A.y * S.height; break;
        case 12: x = rr - (1 - A.x) * S.width; y = rt + A.y * S.height; break;
        case 13: x = rl - (1 - A.x) * S.width; y = rt - (1 - A.y) * S.height; break;
        case 14: x = rl - (1 - A.x) * S.width; y = rb + RS.height / 2 + A.y * S.height - S.height / 2; break;
        case 15: x = rl - (1 - A.x) * S.width; y = rb + A.y * S.height; break;
        case 16: x = rr + A.x * S.width; y = rt - (1 - A.y) * S.height; break;
        case 17: x = rr + A.x * S.width; y = rb + RS.height / 2 + A.y * S.height - S.height / 2; break;
        case 18: x = rr + A.x * S.width; y = rb + A.y * S.height; break;
        case 19: x = rl + A.x * S.width; y = rb - (1 - A.y) * S.height; break;
        case 20: x = rl + RS.width / 2 + A.x * S.width - S.width / 2; y = rb - (1 - A.y) * S.height; break;
        case 21: x = rr - (1 - A.x) * S.width; y = rb - (1 - A.y) * S.height; break;
        default: break;
        }
    }
    position = Vec2(x, y);
    return true;
}

// Moves the child away from the edge it is aligned to and ignores margins on a centred axis. Align
// 3, the top right corner, subtracts the right and the top margin.
void RelativeLayoutManager::applyMargins(Widget* widget, Vec2& position) {
    auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    const Margin& m = parameter->getMargin();
    // Per align: which margins move x (+left / -right) and y (+bottom / -top).
    enum { NONE = 0, PLUS_LEFT, MINUS_RIGHT };
    enum { Y_NONE = 0, PLUS_BOTTOM, MINUS_TOP };
    // Both tables are indexed by align, so a new value needs an entry in each, a higher limit in
    // the check below and its own case in calculateFinalPosition.
    static const int kXMargin[22] = {PLUS_LEFT, PLUS_LEFT, NONE, MINUS_RIGHT, PLUS_LEFT, NONE, MINUS_RIGHT,
                                     PLUS_LEFT, NONE, MINUS_RIGHT, PLUS_LEFT, NONE, MINUS_RIGHT, MINUS_RIGHT,
                                     MINUS_RIGHT, MINUS_RIGHT, PLUS_LEFT, PLUS_LEFT, PLUS_LEFT, PLUS_LEFT, NONE,
                                     MINUS_RIGHT};
    static const int kYMargin[22] = {MINUS_TOP, MINUS_TOP, MINUS_TOP, MINUS_TOP, Y_NONE, Y_NONE, Y_NONE,
                                     PLUS_BOTTOM, PLUS_BOTTOM, PLUS_BOTTOM, PLUS_BOTTOM, PLUS_BOTTOM, PLUS_BOTTOM,
                                     MINUS_TOP, Y_NONE, PLUS_BOTTOM, MINUS_TOP, Y_NONE, PLUS_BOTTOM, MINUS_TOP,
                                     MINUS_TOP, MINUS_TOP};
    const int align = parameter->getAlign();
    if (align < 0 || align > 21) return;
    if (kXMargin[align] == PLUS_LEFT) position.x += m.left;
    if (kXMargin[align] == MINUS_RIGHT) position.x -= m.right;
    if (kYMargin[align] == PLUS_BOTTOM) position.y += m.bottom;
    if (kYMargin[align] == MINUS_TOP) position.y -= m.top;
}

} // namespace ui
} // namespace tessera
