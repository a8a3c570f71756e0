#pragma once
// The thin rounded indicator a scroll view shows along its right or bottom edge: its
// length tells how much of the content shows, it shrinks while the content is pulled past
// an edge and fades out shortly after scrolling stops.

#include "tessera/scene2d/TSProtectedNode.h"
#include "tessera/ui/TSScrollView.h"

namespace tessera {

class Sprite;

namespace ui {

class ScrollViewBar : public ProtectedNode {
public:
    // Tags of the three sprites among the protected children.
    static constexpr int kUpperHalfCircleTag = 1;
    static constexpr int kLowerHalfCircleTag = 2;
    static constexpr int kBodyTag = 3;

    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);
    ~ScrollViewBar() override = default;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    // Vertical bar: (margin from the right edge, margin at both ends); horizontal bar:
    // (margin at both ends, margin from the bottom edge).
    void setPositionFromCorner(const Vec2& positionFromCorner);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    void setAutoHideEnabled(bool autoHideEnabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void setAutoHideTime(float autoHideTime) { _autoHideTime = autoHideTime; }
    float getAutoHideTime() const { return _autoHideTime; }

    // The opacity the bar shows at when visible; what is shown changes only on scrolls and fades.
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }
    uint8_t getOpacity() const override { return _opacity; }

    // Called by the scroll view after every container move with its out-of-bounds amount.
    virtual void updatePlacement(const Vec2& outOfBoundary);
    void onTouchBegan();
    void onTouchEnded();

private:
    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);
    void showAt(uint8_t opacity) { ProtectedNode::setOpacity(opacity); }
    void setLength(float length);

    ScrollView* _parent;
    ScrollView::Direction _direction;
    Sprite* _upperHalfCircle = nullptr;
    Sprite* _lowerHalfCircle = nullptr;
    Sprite* _body = nullptr;
    uint8_t _opacity = 102;
    float _marginFromBoundary = 20.0f;
    float _marginForLength = 20.0f;
    bool _touching = false;
    bool _autoHideEnabled = true;
    float _autoHideTime = 0.2f;
    float _autoHideRemainingTime = 0.0f;
};

} // namespace ui
} // namespace tessera
