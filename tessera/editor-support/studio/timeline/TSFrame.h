/*
 * Declares key frames for node properties, nested animations and events on one abstract base. A
 * frame is given its index and value, then a timeline and a node in that order; onEnterFrame
 * starts its span and apply moves within it. Values set by the user and the differences derived on
 * entry are kept apart, so a span can be replayed or run backwards from the same data. Frames do
 * not own the node or timeline they point at, so whoever attaches them must keep both alive or
 * reset the pointers.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {
// Forward declarations are enough, as just pointers to these types appear here; code that calls
// into them needs their headers.
class Node;
class Sprite;
} // namespace tessera

// Key frames of editor timelines. Entering a frame writes its value to the node and, for an
// interpolated span, records the difference to the next key frame ("between" values); `apply`
// then writes the value at a fraction of the span.
namespace studio {
namespace timeline {

class Timeline;
class ActionTimeline;

// A new kind must supply onEnterFrame and clone, and overrides applyPercent if its value can be
// interpolated. The tween test and the easing stay in apply, so applyPercent receives a fraction
// that is already eased.
class Frame : public tessera::Ref {
public:
    virtual void setFrameIndex(unsigned int frameIndex) { _frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return _frameIndex; }
    // Call this before setNode, because EventFrame examines the timeline when its node is set.
    virtual void setTimeline(Timeline* timeline) { _timeline = timeline; }
    virtual Timeline* getTimeline() const { return _timeline; }
    // Virtual because TextureFrame and EventFrame derive further state from the node. Change the
    // node through this setter; assigning _node directly would leave that state stale.
    virtual void setNode(tessera::Node* node) { _node = node; }
    virtual tessera::Node* getNode() const { return _node; }
    virtual void setTween(bool tween) { _tween = tween; }
    virtual bool isTween() const { return _tween; }
    // 0 and 10000 both mean no easing.
    virtual void setTweenType(int tweenType) { _tweenType = tweenType; }
    virtual int getTweenType() const { return _tweenType; }
    // Accepts any length and keeps its own copy; whether the values suffice for a curve is decided
    // later, in easePercent.
    virtual void setEasingParams(const std::vector<float>& easingParams) { _easingParams = easingParams; }
    virtual const std::vector<float>& getEasingParams() const { return _easingParams; }
    // Sequential stepping enters the frame even when a step passes over it.
    virtual bool isEnterWhenPassed() const { return _enterWhenPassed; }

    // `nextFrame` ends the span (this frame itself when there is none).
    virtual void onEnterFrame(Frame* nextFrame, int currentFrameIndex) = 0;
    // percent: the covered fraction of the span; not clamped.
    virtual void apply(float percent);
    // The copy carries the value and the tween settings but no node or timeline. The result is
    // typed as the base, so a caller needing the concrete kind has to cast.
    virtual Frame* clone() = 0;

protected:
    // Does nothing by default, which suits kinds that switch at once. An override should start
    // from the stored value, not from the node's current one, so that repeated calls do not
    // accumulate.
    virtual void applyPercent(float percent) { (void)percent; }
    // Not reached for tween types 0 and 10000, which apply handles itself.
    virtual float easePercent(float percent);
    virtual void raiseEvent();
    // Each clone override calls this after copying the value of its own kind; a setting added to
    // the base belongs here.
    virtual void copyPropertiesFrom(Frame* frame);

    // Unsigned, so the implementations cast it to int before comparing it with an action's signed
    // range or subtracting.
    unsigned int _frameIndex = 0;
    bool _tween = true;
    // EventFrame::init turns this on; the other kinds here keep false.
    bool _enterWhenPassed = false;
    int _tweenType = 0;
    std::vector<float> _easingParams;
    Timeline* _timeline = nullptr;   // not retained
    tessera::Node* _node = nullptr;  // not retained
};

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

protected:
    bool _visible = true;
};

// Changes the image of a sprite, keeping its blending.
class TextureFrame : public Frame {
public:
    static TextureFrame* create();
    void setNode(tessera::Node* node) override;
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }

protected:
    tessera::Sprite* _sprite = nullptr; // not retained; the node when it is a sprite
    std::string _textureName;
};

class RotationFrame : public Frame {
public:
    static RotationFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

protected:
    void applyPercent(float percent) override;
    float _rotation = 0.f;
    // Filled on entry while tweening. Zero, the state before the first entry, makes applyPercent
    // leave the node alone.
    float _betweenRotation = 0.f;
};

class SkewFrame : public Frame {
public:
    static SkewFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setSkewX(float skewX) { _skewX = skewX; }
    float getSkewX() const { return _skewX; }
    void setSkewY(float skewY) { _skewY = skewY; }
    float getSkewY() const { return _skewY; }

protected:
    void applyPercent(float percent) override;
    // Leaves both differences as they are when tweening is off; apply then does not use them.
    void enterBetween(Frame* nextFrame);
    float _skewX = 0.f;
    float _skewY = 0.f;
    float _betweenSkewX = 0.f;
    float _betweenSkewY = 0.f;
};

// Reuses the stored pair and the differences of SkewFrame for another pair of node properties. It
// passes a cast to SkewFrame, which matters when a span's next frame is looked up.
class RotationSkewFrame : public SkewFrame {
public:
    static RotationSkewFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void applyPercent(float percent) override;
};

class PositionFrame : public Frame {
public:
    static PositionFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setPosition(const tessera::Vec2& position) { _position = position; }
    const tessera::Vec2& getPosition() const { return _position; }
    // Changes one coordinate of the vector that setPosition replaces as a whole, so a later
    // setPosition discards it.
    void setX(float x) { _position.x = x; }
    float getX() const { return _position.x; }
    void setY(float y) { _position.y = y; }
    float getY() const { return _position.y; }

protected:
    void applyPercent(float percent) override;
    tessera::Vec2 _position;
    float _betweenX = 0.f;
    float _betweenY = 0.f;
};

class ScaleFrame : public Frame {
public:
    static ScaleFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    // Overwrites both axes, so call it before setScaleX or setScaleY when one axis should differ.
    void setScale(float scale) { _scaleX = _scaleY = scale; }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

protected:
    void applyPercent(float percent) override;
    // Starts at 1, not 0, so a frame without a value set shows the node unscaled instead of
    // collapsing it.
    float _scaleX = 1.f;
    float _scaleY = 1.f;
    float _betweenScaleX = 0.f;
    float _betweenScaleY = 0.f;
};

class AnchorPointFrame : public Frame {
public:
    static AnchorPointFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setAnchorPoint(const tessera::Vec2& point) { _anchorPoint = point; }
    const tessera::Vec2& getAnchorPoint() const { return _anchorPoint; }

protected:
    void applyPercent(float percent) override;
    float _betweenAnchorPointX = 0.f;
    float _betweenAnchorPointY = 0.f;
    // The centre in normalized coordinates. A frame left at this default still moves the node's
    // anchor there on entry.
    tessera::Vec2 _anchorPoint{0.5f, 0.5f};
};

// Starts or pauses the timeline action running on the node itself (a nested animation).
class InnerActionFrame : public Frame {
public:
    // The type is stored as a plain int. The first two values play a range and the third holds one
    // index; a number outside the three makes entry do nothing.
    enum InnerActionType { LoopAction = 0, NoLoopAction = 1, SingleFrame = 2 };
    // An animation name standing for the whole nested timeline.
    static const std::string WholeAnimationName;

    static InnerActionFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    void setInnerActionType(int type) { _innerActionType = type; }
    int getInnerActionType() const { return _innerActionType; }
    // Ignored while entering by name.
    void setStartFrameIndex(int index);
    int getStartFrameIndex() const { return _startFrameIndex; }
    void setEndFrameIndex(int index);
    int getEndFrameIndex() const { return _endFrameIndex; }
    void setSingleFrameIndex(int index) { _singleFrameIndex = index; }
    int getSingleFrameIndex() const { return _singleFrameIndex; }
    // Ignored unless entering by name: set the flag first.
    void setAnimationName(const std::string& name);
    // Decides which setters take effect but clears nothing stored earlier. To have a range to fall
    // back on for an unknown name, set the range first, then this flag, then the name.
    void setEnterWithName(bool enterWithName) { _enterWithName = enterWithName; }

protected:
    int _innerActionType = SingleFrame;
    int _startFrameIndex = 0;
    int _endFrameIndex = 0;
    int _singleFrameIndex = 0;
    std::string _animationName;
    bool _enterWithName = false;
};

class ColorFrame : public Frame {
public:
    static ColorFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setColor(const tessera::Color3B& color) { _color = color; }
    const tessera::Color3B& getColor() const { return _color; }

protected:
    void applyPercent(float percent) override;
    tessera::Color3B _color{255, 255, 255};
    // These are int because a difference runs from -255 to 255, which an 8-bit channel cannot
    // hold.
    int _betweenRed = 0;
    int _betweenGreen = 0;
    int _betweenBlue = 0;
};

class AlphaFrame : public Frame {
public:
    static AlphaFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setAlpha(uint8_t alpha) { _alpha = alpha; }
    uint8_t getAlpha() const { return _alpha; }

protected:
    void applyPercent(float percent) override;
    uint8_t _alpha = 255;
    int _betweenAlpha = 0;
};

// Reports a named event to the owning action's frame-event callback.
class EventFrame : public Frame {
public:
    static EventFrame* create();
    // Run by create(). An instance built without it would keep _enterWhenPassed false, and its
    // event could be lost when a step jumps over it.
    void init();
    void setNode(tessera::Node* node) override;
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }

protected:
    std::string _event;
    bool _bound = false; // the node was set while the timeline had an action
};

// Not interpolated: the order changes at once on entry and apply adds nothing.
class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setZOrder(int zOrder) { _zOrder = zOrder; }
    int getZOrder() const { return _zOrder; }

protected:
    int _zOrder = 0;
};

class BlendFuncFrame : public Frame {
public:
    static BlendFuncFrame* create();
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setBlendFunc(const tessera::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const tessera::BlendFunc& getBlendFunc() const { return _blendFunc; }

protected:
    // Entering a frame left at this default sets premultiplied-alpha blending; it does not keep
    // what the node had.
    tessera::BlendFunc _blendFunc = tessera::BlendFunc::ALPHA_PREMULTIPLIED;
};

} // namespace timeline
} // namespace studio
