/*
 * Keeps, for each axis, an edge, two margins, a position fraction and a size fraction, with flags
 * that tell which of them count. Setters for edges, margins and flags only record, while those for
 * fractions, position, size and anchor can also change the owner at once. refreshLayout applies
 * the whole record to the owner, so call it after recording a change or when the parent's size has
 * changed.
 */
#pragma once
// The "__ui_layout" component: pins its owner to the parent's edges, or places and sizes
// it by fractions of the parent's content size.

#include "tessera/core/TSGeometry.h"
#include "tessera/scene2d/TSComponent.h"

namespace tessera {
namespace ui {

class LayoutComponent : public Component {
public:
    // Both enums must keep the same numbers, near side 1, far side 2 and centre 3, because a
    // single switch in refreshLayout's helper serves both axes.
    enum HorizontalEdge { H_NONE = 0, LEFT = 1, RIGHT = 2, H_CENTER = 3 };
    enum VerticalEdge { V_NONE = 0, BOTTOM = 1, TOP = 2, V_CENTER = 3 };

    static const char* const kComponentName;

    static LayoutComponent* create();
    // The node's component, added when it has none.
    static LayoutComponent* bindLayoutComponent(Node* node);
    bool init() override;

    int getHorizontalEdge() const { return _horizontalEdge; }
    // Stores the int unchecked; a number outside the enum makes refreshLayout leave this axis
    // alone.
    void setHorizontalEdge(int edge);
    int getVerticalEdge() const { return _verticalEdge; }
    void setVerticalEdge(int edge);

    float getLeftMargin() const { return _leftMargin; }
    // Takes effect at the next refreshLayout. With a parent present, setPosition and setSize read
    // the margins anew from the owner and overwrite this one, so set margins after them.
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }

    bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
    void setPositionPercentXEnabled(bool on);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentX(float percent);
    bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }
    void setPositionPercentYEnabled(bool on);
    float getPositionPercentY() const { return _positionPercentY; }
    void setPositionPercentY(float percent);

    bool isStretchWidthEnabled() const { return _usingStretchWidth; }
    void setStretchWidthEnabled(bool on);
    bool isStretchHeightEnabled() const { return _usingStretchHeight; }
    void setStretchHeightEnabled(bool on);

    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    void setPercentWidthEnabled(bool on);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentWidth(float percent);
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setPercentHeightEnabled(bool on);
    float getPercentHeight() const { return _percentHeight; }
    void setPercentHeight(float percent);

    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    void setPercentContentSize(const Vec2& percent);
    // True only when both axes use percent; one axis alone gives false.
    bool getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }
    void setUsingPercentContentSize(bool on);

    const Vec2& getAnchorPosition() const;
    void setAnchorPosition(const Vec2& anchor);
    const Vec2& getPosition() const;
    void setPosition(const Vec2& position);
    const Size& getSize() const;
    void setSize(const Size& size);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getSizeHeight() const;
    void setSizeHeight(float height);

    bool isActiveEnabled() const { return _actived; }
    // Gates refreshLayout alone: the direct setters still move and size the owner while this is
    // off.
    void setActiveEnabled(bool on) { _actived = on; }
    bool isPercentOnlyEnabled() const { return _isPercentOnly; }
    // While on, refreshLayout leaves an axis that has an edge untouched and ignores stretch on one
    // that has none.
    void setPercentOnlyEnabled(bool on) { _isPercentOnly = on; }

    void refreshLayout();

protected:
    LayoutComponent();

private:
    Node* ownerParent() const;
    bool hasOwner(const char* call) const;
    void refreshHorizontalMargin();
    void refreshVerticalMargin();

    int _horizontalEdge = H_NONE;
    int _verticalEdge = V_NONE;
    float _leftMargin = 0;
    float _rightMargin = 0;
    float _bottomMargin = 0;
    float _topMargin = 0;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    // A fraction of the parent's width, so 1 means full width. setSize and setSizeWidth rewrite it
    // when there is a parent, even while _usingPercentWidth is off.
    float _percentWidth = 0;
    bool _usingPercentWidth = false;
    float _percentHeight = 0;
    bool _usingPercentHeight = false;
    bool _actived = true;
    bool _isPercentOnly = false;
};

} // namespace ui
} // namespace tessera
