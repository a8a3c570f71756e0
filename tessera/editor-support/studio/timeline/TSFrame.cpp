/*
 * Applies editor key frames to scene nodes while a timeline plays. Control comes in twice:
 * onEnterFrame writes the stored value and, for tweening kinds, saves the difference to the
 * following key frame; apply then eases the fraction and hands it to applyPercent, which adds that
 * share of the difference to the stored value. Entering must come before applying, or the
 * differences are zero or belong to an earlier span. Kinds such as visibility, texture and events
 * have no applyPercent of their own and act in one step on entry. A frame without a node leaves
 * the scene unchanged.
 */
#include "tessera/editor-support/studio/timeline/TSFrame.h"

#include "tessera/actions/TSTweenFunction.h"
#include "tessera/core/TSProtocols.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/editor-support/studio/timeline/TSTimeline.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace studio {
namespace timeline {

namespace {
template <class T>
T* frameCreate()
{
    // The new object goes through the autorelease helper, so a caller that wants to keep the frame
    // should hold its own reference.
    return tessera::autoreleased(new T());
}

// float(channel) + float(between) * percent, truncated and kept in 8 bits.
uint8_t frameChannel(int channel, int between, float percent)
{
    // Channel 200 with a between of -100 at 0.25 gives 175; 10 with 5 at 0.5 gives 12.5, cut to
    // 12. The detour through int matters: converting an out-of-range float straight to uint8_t is
    // undefined, while int to uint8_t wraps modulo 256.
    return static_cast<uint8_t>(static_cast<int>(static_cast<float>(channel) + static_cast<float>(between) * percent));
}
// The frame ending the span; a frame of another kind counts as none (no difference).
template <class T>
const T* frameNextOf(const T* self, Frame* nextFrame)
{
    // The cast gives null for a null pointer as well as for another kind, and self then makes the
    // caller's differences zero. A class derived from T also passes.
    const T* next = dynamic_cast<const T*>(nextFrame);
    return next != nullptr ? next : self;
}
} // namespace

void Frame::apply(float percent)
{
    // Without tweening the value written on entry stays. The test also keeps old differences out
    // of use, since onEnterFrame does not refresh them while _tween is off.
    if (!_tween) return;
    // Nothing clamps the eased result, so applyPercent may be asked for a point outside the span.
    if (_tweenType != 0 && _tweenType != 10000) percent = easePercent(percent);
    applyPercent(percent);
}

// The curve function gets a bare pointer without a length, so the size test here is what guards
// the end of the vector. With enough values it reads the frame's own storage, not a copy.
float Frame::easePercent(float percent)
{
    // The custom curve reads eight numbers: fewer, as a file may give, count as none.
    return tessera::easing::tweenByType(_tweenType, percent,
                                        _easingParams.size() >= 8 ? _easingParams.data() : nullptr);
}

// Both hops are tested because a frame may have no timeline and a timeline may have no action. The
// action receives the frame itself, so a listener can read its data.
void Frame::raiseEvent()
{
    if (_timeline != nullptr && _timeline->getActionTimeline() != nullptr) {
        _timeline->getActionTimeline()->dispatchFrameEvent(this);
    }
}

// Copies the settings common to all kinds, on behalf of clone. Timeline and node are left out, so
// a clone starts detached and needs both set anew. _enterWhenPassed is not copied either; it comes
// from the kind's create().
void Frame::copyPropertiesFrom(Frame* frame)
{
    setFrameIndex(frame->getFrameIndex());
    setTween(frame->isTween());
    setTweenType(frame->getTweenType());
    setEasingParams(frame->getEasingParams());
}

VisibleFrame* VisibleFrame::create() { return frameCreate<VisibleFrame>(); }

// A switch has no values in between: the empty applyPercent of Frame is kept, so apply changes
// nothing here even though _tween is true by default.
void VisibleFrame::onEnterFrame(Frame*, int)
{
    if (_node != nullptr) _node->setVisible(_visible);
}

Frame* VisibleFrame::clone()
{
    auto* frame = create();
    frame->setVisible(_visible);
    frame->copyPropertiesFrom(this);
    return frame;
}

TextureFrame* TextureFrame::create() { return frameCreate<TextureFrame>(); }

void TextureFrame::setNode(tessera::Node* node)
{
    Frame::setNode(node);
    // Cast once per binding instead of on each entry. A node that is not a sprite leaves _sprite
    // null, which turns onEnterFrame into a no-op.
    _sprite = dynamic_cast<tessera::Sprite*>(node);
}

void TextureFrame::onEnterFrame(Frame*, int)
{
    if (_sprite == nullptr) return;
    // Has to be read before the image is replaced, because afterwards the sprite may already
    // report different blending.
    const tessera::BlendFunc blend = _sprite->getBlendFunc();
    // Cached sprite frames are tried first, so a cached frame wins over a texture of the same
    // name.
    if (tessera::SpriteFrame* spriteFrame = tessera::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName)) {
        _sprite->setSpriteFrame(spriteFrame);
    } else {
        _sprite->setTexture(_textureName);
    }
    // A new image never changes the sprite's blending.
    if (_sprite->getBlendFunc() != blend) _sprite->setBlendFunc(blend);
}

Frame* TextureFrame::clone()
{
    auto* frame = create();
    frame->setTextureName(_textureName);
    frame->copyPropertiesFrom(this);
    return frame;
}

RotationFrame* RotationFrame::create() { return frameCreate<RotationFrame>(); }

void RotationFrame::onEnterFrame(Frame* nextFrame, int)
{
    if (_node == nullptr) return;
    _node->setRotation(_rotation);
    // The difference is plain, with no search for the shorter way round: from 350 to 10 it is
    // -340, so the node turns back through 340 degrees, not on by 20.
    if (_tween) _betweenRotation = frameNextOf(this, nextFrame)->_rotation - _rotation;
}

void RotationFrame::applyPercent(float percent)
{
    // A zero difference is skipped because entry already wrote the value. From 30 to 90 the
    // difference is 60, and 0.25 of it gives 45.
    if (_node != nullptr && _betweenRotation != 0) _node->setRotation(_rotation + percent * _betweenRotation);
}

Frame* RotationFrame::clone()
{
    auto* frame = create();
    frame->setRotation(_rotation);
    frame->copyPropertiesFrom(this);
    return frame;
}

SkewFrame* SkewFrame::create() { return frameCreate<SkewFrame>(); }

// Shared with RotationSkewFrame, which calls it from its own onEnterFrame. The next frame is
// looked up as a SkewFrame, so either of the two kinds can end a span of the other.
void SkewFrame::enterBetween(Frame* nextFrame)
{
    if (!_tween) return;
    const auto* next = frameNextOf(this, nextFrame);
    _betweenSkewX = next->_skewX - _skewX;
    _betweenSkewY = next->_skewY - _skewY;
}

void SkewFrame::onEnterFrame(Frame* nextFrame, int)
{
    if (_node == nullptr) return;
    _node->setSkewX(_skewX);
    _node->setSkewY(_skewY);
    enterBetween(nextFrame);
}

void SkewFrame::applyPercent(float percent)
{
    // The skip needs both differences to be zero. When one axis changes, both are written, the
    // other with its unchanged value.
    if (_node == nullptr || (_betweenSkewX == 0 && _betweenSkewY == 0)) return;
    _node->setSkewX(_skewX + percent * _betweenSkewX);
    _node->setSkewY(_skewY + percent * _betweenSkewY);
}

Frame* SkewFrame::clone()
{
    auto* frame = create();
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->copyPropertiesFrom(this);
    return frame;
}

RotationSkewFrame* RotationSkewFrame::create() { return frameCreate<RotationSkewFrame>(); }

// Uses the values of SkewFrame but writes the node's rotation skew. It does not call the inherited
// version, which would set the plain skew as well.
void RotationSkewFrame::onEnterFrame(Frame* nextFrame, int)
{
    if (_node == nullptr) return;
    _node->setRotationSkewX(_skewX);
    _node->setRotationSkewY(_skewY);
    enterBetween(nextFrame);
}

// Must stay paired with the onEnterFrame above: the inherited version would animate the plain skew
// instead.
void RotationSkewFrame::applyPercent(float percent)
{
    if (_node == nullptr || (_betweenSkewX == 0 && _betweenSkewY == 0)) return;
    _node->setRotationSkewX(_skewX + percent * _betweenSkewX);
    _node->setRotationSkewY(_skewY + percent * _betweenSkewY);
}

Frame* RotationSkewFrame::clone()
{
    auto* frame = create();
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
    frame->copyPropertiesFrom(this);
    return frame;
}

PositionFrame* PositionFrame::create() { return frameCreate<PositionFrame>(); }

void PositionFrame::onEnterFrame(Frame* nextFrame, int)
{
    if (_node == nullptr) return;
    _node->setPosition(_position);
    if (_tween) {
        const auto* next = frameNextOf(this, nextFrame);
        _betweenX = next->_position.x - _position.x;
        _betweenY = next->_position.y - _position.y;
    }
}

void PositionFrame::applyPercent(float percent)
{
    if (_node == nullptr || (_betweenX == 0 && _betweenY == 0)) return;
    // Always computed from the stored start, not from the node's current place, so repeated calls
    // do not add up. From (10, 20) to (30, 20) the differences are 20 and 0, and 0.5 gives (20,
    // 20).
    _node->setPosition(tessera::Vec2(_position.x + _betweenX * percent, _position.y + _betweenY * percent));
}

Frame* PositionFrame::clone()
{
    auto* frame = create();
    frame->setPosition(_position);
    frame->copyPropertiesFrom(this);
    return frame;
}

ScaleFrame* ScaleFrame::create() { return frameCreate<ScaleFrame>(); }

void ScaleFrame::onEnterFrame(Frame* nextFrame, int)
{
    if (_node == nullptr) return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
    // Recomputed on each entry while tweening, so a frame that has become the last one gets zeros
    // instead of keeping its former differences.
    if (_tween) {
        const auto* next = frameNextOf(this, nextFrame);
        _betweenScaleX = next->_scaleX - _scaleX;
        _betweenScaleY = next->_scaleY - _scaleY;
    }
}

void ScaleFrame::applyPercent(float percent)
{
    if (_node == nullptr || (_betweenScaleX == 0 && _betweenScaleY == 0)) return;
    _node->setScaleX(_scaleX + _betweenScaleX * percent);
    _node->setScaleY(_scaleY + _betweenScaleY * percent);
}

Frame* ScaleFrame::clone()
{
    auto* frame = create();
    frame->setScaleX(_scaleX);
    frame->setScaleY(_scaleY);
    frame->copyPropertiesFrom(this);
    return frame;
}

AnchorPointFrame* AnchorPointFrame::create() { return frameCreate<AnchorPointFrame>(); }

void AnchorPointFrame::onEnterFrame(Frame* nextFrame, int)
{
    if (_node == nullptr) return;
    if (_tween) {
        const auto* next = frameNextOf(this, nextFrame);
        _betweenAnchorPointX = next->_anchorPoint.x - _anchorPoint.x;
        _betweenAnchorPointY = next->_anchorPoint.y - _anchorPoint.y;
    }
    // Neither this write nor the differences above depend on each other, so their order has no
    // effect.
    _node->setAnchorPoint(_anchorPoint);
}

void AnchorPointFrame::applyPercent(float percent)
{
    if (_node == nullptr || (_betweenAnchorPointX == 0 && _betweenAnchorPointY == 0)) return;
    _node->setAnchorPoint(tessera::Vec2(_anchorPoint.x + _betweenAnchorPointX * percent,
                                        _anchorPoint.y + _betweenAnchorPointY * percent));
}

Frame* AnchorPointFrame::clone()
{
    auto* frame = create();
    frame->setAnchorPoint(_anchorPoint);
    frame->copyPropertiesFrom(this);
    return frame;
}

// Compared before the lookup by name in onEnterFrame, so a nested animation registered under this
// very text would not be reached.
const std::string InnerActionFrame::WholeAnimationName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create() { return frameCreate<InnerActionFrame>(); }

void InnerActionFrame::setStartFrameIndex(int index)
{
    if (!_enterWithName) _startFrameIndex = index;
}

void InnerActionFrame::setEndFrameIndex(int index)
{
    if (!_enterWithName) _endFrameIndex = index;
}

void InnerActionFrame::setAnimationName(const std::string& name)
{
    if (_enterWithName) _animationName = name;
}

void InnerActionFrame::onEnterFrame(Frame*, int)
{
    if (_node == nullptr) return;
    // The nested timeline is found by the node's own tag, so the action must carry the same tag as
    // the node it runs on. No such action, or one of another kind, leaves the frame without
    // effect.
    auto* nested = dynamic_cast<ActionTimeline*>(_node->getActionByTag(_node->getTag()));
    if (nested == nullptr) return;
    if (_innerActionType == SingleFrame) {
        nested->gotoFrameAndPause(_singleFrameIndex);
        return;
    }
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    // A name the nested timeline does not know leaves start and end at the stored indices, which
    // are 0 unless they were set before the flag was turned on.
    if (_enterWithName) {
        if (_animationName == WholeAnimationName) {
            start = 0;
            end = nested->getDuration();
        } else if (nested->IsAnimationInfoExists(_animationName)) {
            const AnimationInfo info = nested->getAnimationInfo(_animationName);
            start = info.startIndex;
            end = info.endIndex;
        }
    }
    // The nested range is clipped to what is left of the outer timeline from this frame on.
    const int outer = _timeline != nullptr && _timeline->getActionTimeline() != nullptr
                          ? _timeline->getActionTimeline()->getDuration()
                          : 0;
    const int frameIndex = static_cast<int>(_frameIndex);
    // Shortens the range when end - start exceeds outer - frameIndex. With outer 60, frame 40,
    // start 5 and end 50, the test gives 60 - 40 - 50 + 5 = -25, so end becomes 60 - 40 + 5 = 25
    // and 20 frames remain.
    if (outer - frameIndex - end + start < 0) end = outer - frameIndex + start;
    if (_innerActionType == LoopAction) {
        nested->gotoFrameAndPlay(start, end, true);
    } else if (_innerActionType == NoLoopAction) {
        nested->gotoFrameAndPlay(start, end, false);
    }
}

Frame* InnerActionFrame::clone()
{
    auto* frame = create();
    frame->setInnerActionType(_innerActionType);
    frame->setSingleFrameIndex(_singleFrameIndex);
    // The flag has to go first, since setAnimationName drops the name while it is off. Just the
    // data of the mode in use is copied, either the name or the two indices.
    if (_enterWithName) {
        frame->setEnterWithName(true);
        frame->setAnimationName(_animationName);
    } else {
        frame->setStartFrameIndex(_startFrameIndex);
        frame->setEndFrameIndex(_endFrameIndex);
    }
    frame->copyPropertiesFrom(this);
    return frame;
}

ColorFrame* ColorFrame::create() { return frameCreate<ColorFrame>(); }

void ColorFrame::onEnterFrame(Frame* nextFrame, int)
{
    if (_node == nullptr) return;
    _node->setColor(_color);
    if (_tween) {
        const tessera::Color3B& next = frameNextOf(this, nextFrame)->_color;
        // The 8-bit channels are promoted to int before subtracting, so 100 - 200 gives -100 and
        // does not wrap.
        _betweenRed = next.r - _color.r;
        _betweenGreen = next.g - _color.g;
        _betweenBlue = next.b - _color.b;
    }
}

void ColorFrame::applyPercent(float percent)
{
    if (_node == nullptr || (_betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0)) return;
    tessera::Color3B color;
    color.r = frameChannel(_color.r, _betweenRed, percent);
    color.g = frameChannel(_color.g, _betweenGreen, percent);
    color.b = frameChannel(_color.b, _betweenBlue, percent);
    _node->setColor(color);
}

Frame* ColorFrame::clone()
{
    auto* frame = create();
    frame->setColor(_color);
    frame->copyPropertiesFrom(this);
    return frame;
}

AlphaFrame* AlphaFrame::create() { return frameCreate<AlphaFrame>(); }

void AlphaFrame::onEnterFrame(Frame* nextFrame, int)
{
    if (_node == nullptr) return;
    _node->setOpacity(_alpha);
    // From 255 to 0 the difference is -255; at 0.5 that leads to 127.5, cut to 127.
    if (_tween) _betweenAlpha = frameNextOf(this, nextFrame)->_alpha - _alpha;
}

void AlphaFrame::applyPercent(float percent)
{
    // Written on every apply, also without a difference.
    if (_node != nullptr) _node->setOpacity(frameChannel(_alpha, _betweenAlpha, percent));
}

Frame* AlphaFrame::clone()
{
    auto* frame = create();
    frame->setAlpha(_alpha);
    frame->copyPropertiesFrom(this);
    return frame;
}

EventFrame* EventFrame::create()
{
    auto* frame = frameCreate<EventFrame>();
    frame->init();
    return frame;
}

void EventFrame::init() { _enterWhenPassed = true; }

// The timeline must be set before the node: _bound records whether it had an action at this
// moment. In the other order the frame stays silent until setNode is called again.
void EventFrame::setNode(tessera::Node* node)
{
    Frame::setNode(node);
    _bound = _timeline != nullptr && _timeline->getActionTimeline() != nullptr;
}

void EventFrame::onEnterFrame(Frame*, int currentFrameIndex)
{
    // Looked up now, not when bound: the timeline may have left its action since, which may be gone.
    ActionTimeline* action = _timeline != nullptr ? _timeline->getActionTimeline() : nullptr;
    if (!_bound || action == nullptr) return;
    const int index = static_cast<int>(_frameIndex);
    // The frame must lie in the action's play range and already be reached. With range 10 to 50
    // and current frame 30, an event at 20 fires, while those at 5 and 40 do not.
    if (action->getStartFrame() <= index && index <= action->getEndFrame() && index <= currentFrameIndex) {
        raiseEvent();
    }
}

Frame* EventFrame::clone()
{
    auto* frame = create();
    frame->setEvent(_event);
    frame->copyPropertiesFrom(this);
    return frame;
}

ZOrderFrame* ZOrderFrame::create() { return frameCreate<ZOrderFrame>(); }

void ZOrderFrame::onEnterFrame(Frame*, int)
{
    if (_node != nullptr) _node->setLocalZOrder(_zOrder);
}

Frame* ZOrderFrame::clone()
{
    auto* frame = create();
    frame->setZOrder(_zOrder);
    frame->copyPropertiesFrom(this);
    return frame;
}

BlendFuncFrame* BlendFuncFrame::create() { return frameCreate<BlendFuncFrame>(); }

void BlendFuncFrame::onEnterFrame(Frame*, int)
{
    // A cast across to the blending interface: a null node, or one that does not implement it,
    // gives null and is left alone.
    if (auto* blending = dynamic_cast<tessera::BlendProtocol*>(_node)) blending->setBlendFunc(_blendFunc);
}

Frame* BlendFuncFrame::clone()
{
    auto* frame = create();
    frame->setBlendFunc(_blendFunc);
    frame->copyPropertiesFrom(this);
    return frame;
}

} // namespace timeline
} // namespace studio
