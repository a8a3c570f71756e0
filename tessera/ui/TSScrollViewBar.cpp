/*
 * Draws a scroll indicator from three sprites: a stretched body and a half disc at each end. Each
 * updatePlacement call reads the inner container's size and position from the parent view, sets
 * length and offset, and restarts the auto-hide countdown. From then on update runs the countdown
 * down and fades the sprites, unless a touch holds it. The configured _opacity is kept apart from
 * the opacity on screen, which showAt writes, so fading does not lose the configured value.
 */
#include "tessera/ui/TSScrollViewBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessera/scene2d/TSSceneUtils.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace ui {

namespace {
// A white half disc, 12 x 6, flat side at the bottom, anti-aliased alpha.
const char* const kScrollViewBarHalfCircle =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAAGCAQAAABd57cKAAAANElEQVR42mP4zwCGBf/P/weB80AWWARECEAFYeA8UAQsgSoMkWIAGYINFGBT"
    "D9bD8B8HAAAN5X/h0u9nEAAAAABJRU5ErkJggg==";
// An opaque white strip, 12 x 1.
const char* const kScrollViewBarBody =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAABCAAAAADPgBDlAAAAC0lEQVR42mP4jwQATb8L9UULHnIAAAAASUVORK5CYII=";
const Color3B kScrollViewBarColor(52, 65, 87);
// While the content is pulled past an edge each point of overshoot counts this many times
// in the length, so the bar shortens quickly.
constexpr float kScrollViewBarOutShrink = 20.0f;
} // namespace

// The parent is held as a plain pointer without a retain, so it must outlive the bar.
ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : _parent(parent), _direction(direction) {
    // Colour and opacity are set on the bar node alone; cascading passes them on to the three
    // sprites.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction) {
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    if (bar != nullptr && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

// Fails when either image cannot be turned into a sprite, and create then deletes the half-built
// bar.
bool ScrollViewBar::init() {
    if (!Node::init()) return false;
    _upperHalfCircle = utils::createSpriteFromBase64(kScrollViewBarHalfCircle);
    _body = utils::createSpriteFromBase64(kScrollViewBarBody);
    if (_upperHalfCircle == nullptr || _body == nullptr) return false;
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle, 0, ScrollViewBar::kUpperHalfCircleTag);

    _lowerHalfCircle = Sprite::createWithTexture(_upperHalfCircle->getTexture(), _upperHalfCircle->getTextureRect(),
                                                 _upperHalfCircle->isTextureRectRotated());
    // Flipped about its flat edge, the same picture serves as the lower end and hangs below the
    // body.
    _lowerHalfCircle->setScaleY(-1.0f);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle, 0, ScrollViewBar::kLowerHalfCircleTag);

    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body, 0, ScrollViewBar::kBodyTag);

    setColor(kScrollViewBarColor);
    if (_direction == ScrollView::Direction::HORIZONTAL) setRotation(90.0f);
    // Starts invisible until updatePlacement shows it; setOpacity would only store the value.
    if (_autoHideEnabled) showAt(0);
    return true;
}

void ScrollViewBar::onEnter() {
    ProtectedNode::onEnter();
    scheduleUpdate();
}

// The margins are only stored here; the bar moves at the next updatePlacement.
void ScrollViewBar::setPositionFromCorner(const Vec2& positionFromCorner) {
    if (_direction == ScrollView::Direction::VERTICAL) {
        _marginForLength = positionFromCorner.y;
        _marginFromBoundary = positionFromCorner.x;
    } else {
        _marginForLength = positionFromCorner.x;
        _marginFromBoundary = positionFromCorner.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const {
    if (_direction == ScrollView::Direction::VERTICAL) return Vec2(_marginFromBoundary, _marginForLength);
    return Vec2(_marginForLength, _marginFromBoundary);
}

void ScrollViewBar::setWidth(float width) {
    const float scale = width / _body->getContentSize().width;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    // Negative on both axes: y keeps the lower end flipped, and x merely mirrors a symmetric
    // shape.
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const { return _body->getBoundingBox().size.width; }

void ScrollViewBar::setAutoHideEnabled(bool autoHideEnabled) {
    _autoHideEnabled = autoHideEnabled;
    // Switching off has to restore the opacity, because update then returns early and would leave
    // a half-faded bar as it is.
    showAt(_opacity);
}

void ScrollViewBar::onTouchBegan() {
    if (!_autoHideEnabled) return;
    _touching = true;
}

void ScrollViewBar::onTouchEnded() {
    if (!_autoHideEnabled) return;
    _touching = false;
    // A countdown already at zero means the bar has faded out, so a touch that scrolled nothing
    // does not bring it back.
    if (_autoHideRemainingTime <= 0.0f) return;
    _autoHideRemainingTime = _autoHideTime;
}

void ScrollViewBar::update(float dt) {
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0.0f || _touching) return;
    _autoHideRemainingTime -= dt;
    if (_autoHideRemainingTime <= _autoHideTime) {
        _autoHideRemainingTime = std::max(0.0f, _autoHideRemainingTime);
        const float shown = _autoHideTime > 0.0f ? _autoHideRemainingTime / _autoHideTime : 0.0f;
        // Scaled from the configured opacity, so the steps do not compound: 0.1 s left of 0.2 s at
        // opacity 102 shows 51.
        showAt(static_cast<uint8_t>(static_cast<float>(_opacity) * shown));
    }
}

void ScrollViewBar::setLength(float length) {
    const float ratio = length / _body->getTextureRect().size.height;
    _body->setScaleY(ratio);
    // Only the body stretches; the upper end is moved to its top and keeps its round shape.
    _upperHalfCircle->setPositionY(_body->getPositionY() + length);
}

void ScrollViewBar::updatePlacement(const Vec2& outOfBoundary) {
    if (_autoHideEnabled) {
        _autoHideRemainingTime = _autoHideTime;
        showAt(_opacity);
    }
    Layout* inner = _parent->getInnerContainer();
    float innerLength;
    float viewLength;
    float out;
    float position;
    if (_direction == ScrollView::Direction::VERTICAL) {
        innerLength = inner->getContentSize().height;
        viewLength = _parent->getContentSize().height;
        out = outOfBoundary.y;
        position = -inner->getPositionY();
    } else {
        innerLength = inner->getContentSize().width;
        viewLength = _parent->getContentSize().width;
        out = outOfBoundary.x;
        position = -inner->getPositionX();
    }

    float lengthDenominator = innerLength;
    if (out != 0.0f) lengthDenominator += std::fabs(out) * kScrollViewBarOutShrink;
    // A view of 400 over content of 1000 with margins of 20 gives 400 / 1000 * 360 = 144. Pulled
    // 50 past an edge, the divisor becomes 2000 and the length 72.
    const float length =
        lengthDenominator != 0.0f ? viewLength / lengthDenominator * std::fabs(viewLength - 2 * _marginForLength)
                                  : 0.0f;
    setLength(length);

    float offsetDenominator = innerLength - viewLength;
    if (out != 0.0f) offsetDenominator += std::fabs(out);
    float ratio = 0.0f;
    if (offsetDenominator != 0.0f) ratio = std::min(1.0f, std::max(0.0f, position / offsetDenominator));
    // In the same example a container at y -300 has ratio 300 / 600 = 0.5, so the offset is (400 -
    // 144 - 40) * 0.5 + 20 = 128. Content exactly as large as the view keeps ratio 0 and the bar
    // rests at the margin.
    const float offset = (viewLength - length - 2 * _marginForLength) * ratio + _marginForLength;

    if (_direction == ScrollView::Direction::VERTICAL) {
        setPosition(Vec2(_parent->getContentSize().width - _marginFromBoundary, offset));
    } else {
        setPosition(Vec2(offset, _marginFromBoundary));
    }
}

} // namespace ui
} // namespace tessera
