/*
 * Declares the key frames of a UI animation: a base with index, easing and parameters, and one
 * class for each animated property. ActionNode keeps them in lists and asks them for actions; the
 * time between two frames comes from their indices and not from the frame time. Frames are made
 * with the static create functions, as the constructors are not public.
 */
#pragma once
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {
class ActionInterval;
}

namespace studio {

// One key frame of an older UI animation; each kind builds the engine action towards its value.
class ActionFrame : public tessera::Ref {
public:
    // ActionNode's insertFrame, addFrame and deleteFrame use the type as the list number; each
    // subclass sets its own in its constructor.
    int getFrameType() const { return _frameType; }
    void setFrameType(int frameType) { _frameType = frameType; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameIndex(int frameIndex) { _frameIndex = frameIndex; }
    float getFrameTime() const { return _frameTime; }
    void setFrameTime(float frameTime) { _frameTime = frameTime; }
    int getEasingType() const { return _easingType; }
    void setEasingType(int easingType) { _easingType = easingType; }

    // Each subclass here overrides this; the base version logs and returns null.
    virtual tessera::ActionInterval* getAction(float duration);
    // The source is the frame to start from, or null; the base version ignores it.
    virtual tessera::ActionInterval* getAction(float duration, ActionFrame* sourceFrame);
    // Keeps its own copy; the values matter only for easing type -1.
    virtual void setEasingParameter(const std::vector<float>& parameters) { _easingParameters = parameters; }

protected:
    ActionFrame() = default;
    // The action in the ease of this frame's type; type -1 needs four parameters, else no ease.
    virtual tessera::ActionInterval* wrapWithEasing(tessera::ActionInterval* action);

    int _frameType = 0;
    int _frameIndex = 0;
    float _frameTime = 0.f;
    // 0 selects no ease, so by default the action runs as built.
    int _easingType = 0;
    std::vector<float> _easingParameters;
};

class ActionMoveFrame : public ActionFrame {
public:
    static ActionMoveFrame* create();
    // Overriding one form hides the other, so the using line below brings back the version with a
    // source frame.
    tessera::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;
    void setPosition(const tessera::Vec2& position) { _position = position; }
    tessera::Vec2 getPosition() const { return _position; }

private:
    ActionMoveFrame() { _frameType = 0; }
    tessera::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    static ActionScaleFrame* create();
    tessera::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

private:
    ActionScaleFrame() { _frameType = 1; }
    // Both factors start at 1, so a frame with no scale set leads to the unscaled size.
    float _scaleX = 1.f;
    float _scaleY = 1.f;
};

// Overrides both forms of getAction, so unlike its siblings it needs no using line.
class ActionRotationFrame : public ActionFrame {
public:
    static ActionRotationFrame* create();
    tessera::ActionInterval* getAction(float duration) override;
    // By the turn from the source frame; without one, to this frame's angle.
    tessera::ActionInterval* getAction(float duration, ActionFrame* sourceFrame) override;
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

private:
    ActionRotationFrame() { _frameType = 2; }
    float _rotation = 0.f;
};

class ActionTintFrame : public ActionFrame {
public:
    static ActionTintFrame* create();
    tessera::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;
    void setColor(const tessera::Color3B& color) { _color = color; }
    tessera::Color3B getColor() const { return _color; }

private:
    ActionTintFrame() { _frameType = 3; }
    tessera::Color3B _color{255, 255, 255};
};

class ActionFadeFrame : public ActionFrame {
public:
    static ActionFadeFrame* create();
    tessera::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;
    // Stored as a float but set and read as a whole number; values are expected in 0 to 255, the
    // range of the uint8_t that getAction passes on.
    void setOpacity(int opacity) { _opacity = static_cast<float>(opacity); }
    int getOpacity() const { return static_cast<int>(_opacity); }

private:
    ActionFadeFrame() { _frameType = 4; }
    float _opacity = 255.f;
};

} // namespace studio
