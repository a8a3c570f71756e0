/*
 * Converts both ways between where a node is now and the rule that places it in its parent. The
 * position and size setters change the owner at once and record the result as margins and as
 * fractions of the parent. refreshLayout goes the other way: it works out each axis from the
 * recorded values, applies them and passes the layout on through Helper. Recording needs an owner
 * that has a parent, so add the component to its node and the node to its parent before calling
 * setters whose values should last.
 */
#include "tessera/ui/TSLayoutComponent.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/ui/TSPageView.h"
#include "tessera/ui/TSUIHelper.h"

namespace tessera {
namespace ui {

const char* const LayoutComponent::kComponentName = "__ui_layout";

// bindLayoutComponent looks the component up by this name. Under another name it would not be
// found, and a second one would be made.
LayoutComponent::LayoutComponent() { _name = kComponentName; }

bool LayoutComponent::init() { return Component::init(); }

LayoutComponent* LayoutComponent::create() {
    // With nothrow a failed allocation gives null instead of an exception, hence the null test
    // ahead of init.
    auto* component = new (std::nothrow) LayoutComponent();
    if (component != nullptr && component->init()) {
        component->autorelease();
        return component;
    }
    // Reached either with an object whose init failed or with null, which delete accepts.
    delete component;
    return nullptr;
}

// Gives null for a null node, and also when creation or addComponent fails. A component that could
// not be added needs no delete here, since create has already put it up for autorelease.
LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (node == nullptr) return nullptr;
    // The cast gives null for a missing component and also for one of another class under the same
    // name; both cases go on to create a new one.
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(kComponentName))) return existing;
    LayoutComponent* component = create();
    if (component != nullptr && node->addComponent(component)) return component;
    return nullptr;
}

// Null covers both a missing owner and an owner outside any parent, so callers need a single test.
Node* LayoutComponent::ownerParent() const { return _owner != nullptr ? _owner->getParent() : nullptr; }

// A component not yet added to a node has no owner to read or move: its getters give zero and
// the setters that act on the owner do nothing, with a log line.
bool LayoutComponent::hasOwner(const char* call) const {
    if (_owner != nullptr) return true;
    // Getters pass null as the call name to stay silent; setters pass their own name and get the
    // log line.
    if (call != nullptr) log("LayoutComponent: %s ignored, the component has no owner node", call);
    return false;
}

// An edge and a position fraction are rival ways to place an axis, so picking an edge switches the
// fraction off. H_NONE leaves the fraction flag as it was. The owner does not move until
// refreshLayout runs.
void LayoutComponent::setHorizontalEdge(int edge) {
    _horizontalEdge = edge;
    if (edge != H_NONE) _usingPositionPercentX = false;
}

void LayoutComponent::setVerticalEdge(int edge) {
    _verticalEdge = edge;
    if (edge != V_NONE) _usingPositionPercentY = false;
}

void LayoutComponent::setPositionPercentXEnabled(bool on) {
    _usingPositionPercentX = on;
    if (on) _horizontalEdge = H_NONE;
}

void LayoutComponent::setPositionPercentYEnabled(bool on) {
    _usingPositionPercentY = on;
    if (on) _verticalEdge = V_NONE;
}

// Stretch and percent width exclude each other, but switching one off does not switch the other
// on, so both may be off.
void LayoutComponent::setStretchWidthEnabled(bool on) {
    _usingStretchWidth = on;
    if (on) _usingPercentWidth = false;
}

void LayoutComponent::setStretchHeightEnabled(bool on) {
    _usingStretchHeight = on;
    if (on) _usingPercentHeight = false;
}

void LayoutComponent::setPercentWidthEnabled(bool on) {
    _usingPercentWidth = on;
    if (on) _usingStretchWidth = false;
}

void LayoutComponent::setPercentHeightEnabled(bool on) {
    _usingPercentHeight = on;
    if (on) _usingStretchHeight = false;
}

void LayoutComponent::setUsingPercentContentSize(bool on) {
    _usingPercentWidth = on;
    _usingPercentHeight = on;
}

// Reads the margins back from the owner's place, using its unscaled content size. With x 100,
// anchor 0.5 and width 40 in a parent 300 wide, left is 100 - 20 = 80 and right is 300 - 120 =
// 180. Margin, width and margin add up to the parent's width; an owner that sticks out gets a
// negative margin.
void LayoutComponent::refreshHorizontalMargin() {
    Node* parent = ownerParent();
    if (parent == nullptr) return;
    const Vec2& position = _owner->getPosition();
    const Vec2& anchor = _owner->getAnchorPoint();
    const Size& size = _owner->getContentSize();
    const Size& parentSize = parent->getContentSize();
    _leftMargin = position.x - anchor.x * size.width;
    _rightMargin = parentSize.width - (position.x + (1 - anchor.x) * size.width);
}

void LayoutComponent::refreshVerticalMargin() {
    Node* parent = ownerParent();
    if (parent == nullptr) return;
    const Vec2& position = _owner->getPosition();
    const Vec2& anchor = _owner->getAnchorPoint();
    const Size& size = _owner->getContentSize();
    const Size& parentSize = parent->getContentSize();
    _bottomMargin = position.y - anchor.y * size.height;
    _topMargin = parentSize.height - (position.y + (1 - anchor.y) * size.height);
}

// The value is a fraction, not hundredths: 0.5 in a parent 300 wide gives 150. It is stored in any
// case but applied only while percent width is on and there is a parent. The position stays, so
// the sides shift and the margins must be read again.
void LayoutComponent::setPercentWidth(float percent) {
    _percentWidth = percent;
    Node* parent = ownerParent();
    if (_usingPercentWidth && parent != nullptr) {
        Size size = _owner->getContentSize();
        size.width = parent->getContentSize().width * percent;
        _owner->setContentSize(size);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPercentHeight(float percent) {
    _percentHeight = percent;
    Node* parent = ownerParent();
    if (_usingPercentHeight && parent != nullptr) {
        Size size = _owner->getContentSize();
        size.height = parent->getContentSize().height * percent;
        _owner->setContentSize(size);
        refreshVerticalMargin();
    }
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPositionPercentX(float percent) {
    _positionPercentX = percent;
    Node* parent = ownerParent();
    // H_CENTER counts as well, because refreshLayout places a centred owner that is not stretched
    // by this same fraction.
    if ((_usingPositionPercentX || _horizontalEdge == H_CENTER) && parent != nullptr) {
        _owner->setPositionX(parent->getContentSize().width * percent);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPositionPercentY(float percent) {
    _positionPercentY = percent;
    Node* parent = ownerParent();
    if ((_usingPositionPercentY || _verticalEdge == V_CENTER) && parent != nullptr) {
        _owner->setPositionY(parent->getContentSize().height * percent);
        refreshVerticalMargin();
    }
}

// Gives a reference, not a copy: to the owner's own value, or to the ZERO constant when there is
// no owner. Do not keep it beyond the owner's life.
const Vec2& LayoutComponent::getAnchorPosition() const {
    return hasOwner(nullptr) ? _owner->getAnchorPoint() : Vec2::ZERO;
}
const Vec2& LayoutComponent::getPosition() const { return hasOwner(nullptr) ? _owner->getPosition() : Vec2::ZERO; }
const Size& LayoutComponent::getSize() const { return hasOwner(nullptr) ? _owner->getContentSize() : Size::ZERO; }
float LayoutComponent::getSizeWidth() const { return hasOwner(nullptr) ? _owner->getContentSize().width : 0.0f; }
float LayoutComponent::getSizeHeight() const { return hasOwner(nullptr) ? _owner->getContentSize().height : 0.0f; }

void LayoutComponent::setAnchorPosition(const Vec2& anchor) {
    if (!hasOwner("setAnchorPosition")) return;
    // The box is taken before the anchor changes, so the shift can be undone afterwards. An
    // unscaled owner of width 40 at x 100 with anchor 0 has its left side at 100; anchor 0.5 moves
    // that to 80, so 20 is added and x becomes 120, with the left side at 100 again. Going through
    // setPosition also updates fractions and margins.
    const Rect oldBox = _owner->getBoundingBox();
    _owner->setAnchorPoint(anchor);
    const Rect newBox = _owner->getBoundingBox();
    setPosition(_owner->getPosition() + (oldBox.origin - newBox.origin));
}

void LayoutComponent::setPosition(const Vec2& position) {
    if (!hasOwner("setPosition")) return;
    Node* parent = ownerParent();
    if (parent == nullptr) {
        // Without a parent there is nothing to measure against: the owner moves, and the stored
        // fractions and margins keep their old values.
        _owner->setPosition(position);
        return;
    }
    const Size& parentSize = parent->getContentSize();
    Vec2 point = position;
    if (parentSize.width != 0) {
        _positionPercentX = point.x / parentSize.width;
    } else {
        // A parent without width allows no division. If the fraction drives this axis, the owner
        // goes to 0, which is what refreshLayout would work out; otherwise the requested x is
        // kept.
        _positionPercentX = 0;
        if (_usingPositionPercentX || _horizontalEdge == H_CENTER) point.x = 0;
    }
    if (parentSize.height != 0) {
        _positionPercentY = point.y / parentSize.height;
    } else {
        _positionPercentY = 0;
        if (_usingPositionPercentY || _verticalEdge == V_CENTER) point.y = 0;
    }
    _owner->setPosition(point);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

void LayoutComponent::setSize(const Size& size) {
    if (!hasOwner("setSize")) return;
    Node* parent = ownerParent();
    if (parent == nullptr) {
        _owner->setContentSize(size);
        return;
    }
    const Size& parentSize = parent->getContentSize();
    Size own = size;
    if (parentSize.width != 0) {
        // Recorded even while percent sizing is off, so switching it on later keeps the current
        // proportion: 150 in a parent of 300 is stored as 0.5.
        _percentWidth = size.width / parentSize.width;
    } else {
        _percentWidth = 0;
        // A width that follows the fraction becomes 0 here, in line with refreshLayout. A
        // stretched, centred owner is left out, since its width comes from the margins.
        if (_usingPercentWidth || (_usingStretchWidth && _horizontalEdge != H_CENTER)) own.width = 0;
    }
    if (parentSize.height != 0) {
        _percentHeight = size.height / parentSize.height;
    } else {
        _percentHeight = 0;
        if (_usingPercentHeight || (_usingStretchHeight && _verticalEdge != V_CENTER)) own.height = 0;
    }
    _owner->setContentSize(own);
    refreshHorizontalMargin();
    refreshVerticalMargin();
}

void LayoutComponent::setSizeWidth(float width) {
    if (!hasOwner("setSizeWidth")) return;
    // The size is read back first so that the height survives the change. As the position stays,
    // the sides move around the anchor and the horizontal margins are read again at the end.
    Size size = _owner->getContentSize();
    size.width = width;
    Node* parent = ownerParent();
    if (parent == nullptr) {
        _owner->setContentSize(size);
        return;
    }
    const float parentWidth = parent->getContentSize().width;
    if (parentWidth != 0) {
        _percentWidth = width / parentWidth;
    } else {
        _percentWidth = 0;
        if (_usingPercentWidth) size.width = 0;
    }
    _owner->setContentSize(size);
    refreshHorizontalMargin();
}

void LayoutComponent::setSizeHeight(float height) {
    if (!hasOwner("setSizeHeight")) return;
    Size size = _owner->getContentSize();
    size.height = height;
    Node* parent = ownerParent();
    if (parent == nullptr) {
        _owner->setContentSize(size);
        return;
    }
    const float parentHeight = parent->getContentSize().height;
    if (parentHeight != 0) {
        _percentHeight = height / parentHeight;
    } else {
        _percentHeight = 0;
        if (_usingPercentHeight) size.height = 0;
    }
    _owner->setContentSize(size);
    refreshVerticalMargin();
}

namespace {

// One axis of refreshLayout. `low`/`high` are the margins on the near and far side.
void layoutComponentAxis(int edge, bool percentOnly, bool stretch, bool usePercentSize, float percentSize,
                         bool usePositionPercent, float positionPercent, float low, float high, float parentLen,
                         float anchor, float& len, float& pos) {
    // The horizontal and vertical enums share their numbers, so one switch serves both: 0 no edge,
    // 1 the near side, 2 the far side, 3 the centre. Any other number leaves len and pos as they
    // came in.
    switch (edge) {
    case 0:
        if (stretch && !percentOnly) {
            // Without an edge, stretch scales the length and keeps the near margin: with low 10,
            // fraction 0.5, parent 300 and anchor 0.5, len is 150 and pos 10 + 75 = 85.
            len = parentLen * percentSize;
            pos = low + anchor * len;
        } else {
            // Position and size have separate flags; with both off the axis stays as it is.
            // percentOnly also lands here, which is how it keeps the fractions working while it
            // ignores stretch.
            if (usePositionPercent) pos = parentLen * positionPercent;
            if (usePercentSize) len = parentLen * percentSize;
        }
        break;
    case 1:
        if (percentOnly) break;
        // The length has to be settled before the position, which depends on it. With low 10, len
        // 40 and anchor 0.5, pos is 30.
        if (usePercentSize || stretch) len = parentLen * percentSize;
        pos = low + anchor * len;
        break;
    case 2:
        if (percentOnly) break;
        if (usePercentSize || stretch) len = parentLen * percentSize;
        // Mirrors the near side: with parent 300, high 20, len 40 and anchor 0.5, pos is 300 - 40
        // = 260, so the far side ends at 280, 20 short of the edge.
        pos = parentLen - (high + (1 - anchor) * len);
        break;
    case 3:
        if (percentOnly) break;
        if (stretch) {
            // Both margins hold and the length fills the rest: margins 80 and 180 leave 40 in a
            // parent of 300. In a parent of 200 the rest would be -60, which is raised to 0.
            len = std::max(0.0f, parentLen - low - high);
            pos = low + anchor * len;
        } else {
            if (usePercentSize) len = parentLen * percentSize;
            pos = parentLen * positionPercent;
        }
        break;
    default:
        break;
    }
}

} // namespace

// Does nothing while inactive or without a parent. Both axes are worked out on local copies before
// the owner is touched, and the stored margins and fractions are only read, so repeated calls
// start from the same rule.
void LayoutComponent::refreshLayout() {
    if (!_actived) return;
    Node* parent = ownerParent();
    if (parent == nullptr) return;
    const Size& parentSize = parent->getContentSize();
    const Vec2& anchor = _owner->getAnchorPoint();
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();
    layoutComponentAxis(_horizontalEdge, _isPercentOnly, _usingStretchWidth, _usingPercentWidth, _percentWidth,
                        _usingPositionPercentX, _positionPercentX, _leftMargin, _rightMargin, parentSize.width,
                        anchor.x, size.width, position.x);
    layoutComponentAxis(_verticalEdge, _isPercentOnly, _usingStretchHeight, _usingPercentHeight, _percentHeight,
                        _usingPositionPercentY, _positionPercentY, _bottomMargin, _topMargin, parentSize.height,
                        anchor.y, size.height, position.y);
    // The new size may reach a script (a scroll view reports the move of its content), which
    // may let the owner go, and this component with it.
    RefHold<Node> owner(_owner);
    // Needed for the test of _owner after the two setters: without this hold, that line could read
    // a component already deleted.
    RefHold<LayoutComponent> self(this);
    _owner->setPosition(position);
    _owner->setContentSize(size);
    if (_owner != owner.get()) return;  // the component left its owner meanwhile
    // A page view lays its pages out itself; their own components then follow the new size.
    if (typeid(*_owner) == typeid(PageView)) {
        // typeid matches PageView itself and not a class derived from it, so a derived one takes
        // the other branch.
        auto* pages = static_cast<PageView*>(_owner);
        pages->forceDoLayout();
        // A copy of the list, so that a page whose layout leads to pages being added or removed
        // does not change the list under this loop.
        const Vector<Widget*> items = pages->getItems();
        for (Widget* page : items) Helper::doLayout(page);
    } else {
        Helper::doLayout(_owner);
    }
}

} // namespace ui
} // namespace tessera
