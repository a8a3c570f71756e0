#pragma once
// Interval actions that change how a node looks: visibility, opacity, colour and sprite frames,
// and one that animates a plain number through a callback.

#include <cstdint>
#include <functional>
#include <vector>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSValue.h"

namespace tessera {

class Animation;
class EventCustom;
class SpriteFrame;

// Toggles visibility: each of the `times` slices of progress is invisible in its first half and
// visible in its second. Stopping restores the visibility found at the start.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int blinks);
    // False for a negative count, which leaves the count at 0.
    bool initWithDuration(float duration, int blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    Blink();

    int _times;
    bool _originalState;
};

// Fades the node's opacity from what it has at each start to a fixed value.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    FadeTo();
    friend class FadeOut;
    friend class FadeIn;

    uint8_t _toOpacity;
    uint8_t _fromOpacity;
};

// To 255, or, when linked to the fade it reverses, back to the opacity that fade started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    // Retains the link so that it can still be read when this fade starts.
    void setReverseAction(FadeTo* ac);

    FadeIn* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn();
    ~FadeIn() override;

    FadeTo* _reverseAction;  // retained
};

// To 0, or, when linked to the fade it reverses, back to the opacity that fade started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    // Retains the link so that it can still be read when this fade starts.
    void setReverseAction(FadeTo* ac);

    FadeOut* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut();
    ~FadeOut() override;

    FadeTo* _reverseAction;  // retained
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);
    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    TintTo* clone() const override;
    TintTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    TintTo();

    Color3B _to;
    Color3B _from;
};

// Adds a signed delta to each colour component; a component that leaves 0..255 wraps modulo 256.
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    TintBy();

    int16_t _deltaR;
    int16_t _deltaG;
    int16_t _deltaB;
    int16_t _fromR;
    int16_t _fromG;
    int16_t _fromB;
};

// What the "TSAnimationFrameDisplayedNotification" event's user data points to.
struct AnimationFrameDisplayedEventInfo {
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

// Plays an animation's sprite frames on a sprite. Frames that carry user information are
// announced through the director's event dispatcher each time they are shown.
class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation);
    bool initWithAnimation(Animation* animation);
    void setAnimation(Animation* animation);
    Animation* getAnimation() { return _animation; }
    const Animation* getAnimation() const { return _animation; }
    int getCurrentFrameIndex() { return _currFrameIndex; }

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    Animate();
    ~Animate() override;

    std::vector<float>* _splitTimes;  // owned; the progress at which each frame starts
    int _nextFrame;
    SpriteFrame* _origFrame;  // retained; shown again on stop when the animation asks
    int _currFrameIndex;
    unsigned int _executedLoops;
    Animation* _animation;  // retained
    EventCustom* _frameDisplayedEvent;  // owned; made on first need
    AnimationFrameDisplayedEventInfo _frameDisplayedEventInfo;
};

// Hands the callback a value from `from` to `to` as the progress runs; drives no node.
class ActionFloat : public ActionInterval {
public:
    using ActionFloatCallback = std::function<void(float value)>;

    static ActionFloat* create(float duration, float from, float to, ActionFloatCallback callback);
    bool initWithDuration(float duration, float from, float to, ActionFloatCallback callback);

    ActionFloat* clone() const override;
    ActionFloat* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float delta) override;

protected:
    ActionFloat();

    float _from;
    float _to;
    float _delta;
    ActionFloatCallback _callback;
};

} // namespace tessera
