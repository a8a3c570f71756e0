#pragma once

#include "tessera/scene2d/TSAction.h"
#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

// Turns frame time into progress: elapsed seconds / duration, handed to update.
// The first step after a start drops its delta time, so the first frame shows progress 0.
class ActionInterval : public FiniteTimeAction {
public:
    // A duration of exactly 0 is stored as FLT_EPSILON, so progress never divides by 0.
    bool initWithDuration(float d);

    float getElapsed() const { return _elapsed; }
    virtual void setAmplitudeRate(float) {}
    virtual float getAmplitudeRate() { return 0; }

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;

protected:
    ActionInterval() : _elapsed(0), _firstTick(false) {}

    float _elapsed;   // seconds counted by step since the start
    bool _firstTick;  // the next step is the first after a start
};

// Do-nothing filler that composites pair with a single action; its duration stays 0.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void update(float t) override;
};

// A composite without its parts (made by new and never initialised, or initialised with a null
// part, which logs) is an empty action: done at once; its start, update and stop touch nothing.
// Its reverse is null, and so is its clone, except that an empty Sequence or Spawn clones to an
// empty one of its kind, as one made from an empty list always has. A part without a clone
// leaves its composite without one (null), as a part without a reverse does for reverse.

// Runs its parts one after the other; longer lists fold into nested pairs.
class Sequence : public ActionInterval {
public:
    // Arguments up to the first null; null when the first is null.
    static Sequence* create(FiniteTimeAction* action1, ...);
    static Sequence* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);
    ~Sequence() override;

    bool init(const Vector<FiniteTimeAction*>& arrayOfActions);
    bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    Sequence* clone() const override;
    // Null when a part has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Sequence();

    FiniteTimeAction* _actions[2];  // retained
    float _split;                   // the first part's share of the duration
    int _last;                      // -1 none yet, 0 first, 1 second
};

// Runs its parts together; the shorter part is padded with a delay.
class Spawn : public ActionInterval {
public:
    static Spawn* create(FiniteTimeAction* action1, ...);
    static Spawn* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);
    ~Spawn() override;

    bool init(const Vector<FiniteTimeAction*>& arrayOfActions);
    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn();

    FiniteTimeAction* _one;  // retained
    FiniteTimeAction* _two;  // retained
};

// Runs its inner action a number of times. An instant inner action is stored with one
// repetition fewer and only acts on restarts, so it runs times - 1 times.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    bool initWithAction(FiniteTimeAction* action, unsigned int times);
    ~Repeat() override;

    // Duration, count and instant flag are not recomputed.
    void setInnerAction(FiniteTimeAction* action);
    FiniteTimeAction* getInnerAction() { return _innerAction; }

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

protected:
    Repeat();

    unsigned int _times;   // stored count
    unsigned int _total;   // repetitions completed
    float _nextDt;         // progress at which the current repetition ends
    bool _actionInstant;
    FiniteTimeAction* _innerAction;  // retained
};

// Restarts its inner action whenever it finishes, carrying the overshoot; never done while it
// has one.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    bool initWithAction(ActionInterval* action);
    ~RepeatForever() override;

    void setInnerAction(ActionInterval* action);
    ActionInterval* getInnerAction() { return _innerAction; }

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    // The inner action is not stopped.
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    void update(float t) override;

protected:
    RepeatForever();

    ActionInterval* _innerAction;  // retained
};

// Waits for its duration.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;
};

// Plays a clone of an action backwards (progress 1 - t).
class ReverseTime : public ActionInterval {
public:
    static ReverseTime* create(FiniteTimeAction* action);
    bool initWithAction(FiniteTimeAction* action);
    ~ReverseTime() override;

    ReverseTime* clone() const override;
    // The played action's clone; an instant one comes wrapped in a one-part sequence.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    ReverseTime();

    FiniteTimeAction* _other;  // retained
};

// Runs an action on another node than its own target.
class TargetedAction : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action);
    bool initWithTarget(Node* target, FiniteTimeAction* action);
    ~TargetedAction() override;

    void setForcedTarget(Node* forcedTarget);
    Node* getForcedTarget() { return _forcedTarget; }
    const Node* getForcedTarget() const { return _forcedTarget; }

    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    // Stops the action only; this action's own target stays set.
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

protected:
    TargetedAction();

    FiniteTimeAction* _action;  // retained
    Node* _forcedTarget;        // retained when not null
};

// Moves by a delta in points. Position actions stack: movement made by others since the
// previous update is carried into the start position, so concurrent moves add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);
    bool initWithDuration(float duration, const Vec2& deltaPosition);
    bool initWithDuration(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() {}

    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

// Moves to a position; a Vec2 position drives z to 0.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);
    bool initWithDuration(float duration, const Vec2& position);
    bool initWithDuration(float duration, const Vec3& position);

    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    MoveTo() {}

    Vec3 _endPosition;
};

// Moves by a delta in `jumps` parabolic hops of `height` points.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);
    // False for a negative jump count (only the duration is stored then).
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() : _height(0), _jumps(0) {}

    Vec2 _startPosition;
    Vec2 _delta;
    float _height;
    int _jumps;
    Vec2 _previousPos;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    JumpTo() {}

    Vec2 _endPosition;
};

// Cubic Bezier curve: relative to the start for BezierBy, absolute for BezierTo.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint1;
    Vec2 controlPoint2;
};

class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float t, const BezierConfig& c);
    bool initWithDuration(float t, const BezierConfig& c);

    BezierBy* clone() const override;
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() {}

    BezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class BezierTo : public BezierBy {
public:
    static BezierTo* create(float t, const BezierConfig& c);
    bool initWithDuration(float t, const BezierConfig& c);

    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    BezierTo() {}

    BezierConfig _toConfig;
};

// Rotates to an angle in degrees along the shortest turn.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float dstAngle);
    static RotateTo* create(float duration, float dstAngleX, float dstAngleY);
    static RotateTo* create(float duration, const Vec3& dstAngle3D);
    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);
    bool initWithDuration(float duration, const Vec3& dstAngle3D);

    RotateTo* clone() const override;
    RotateTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() : _is3D(false) {}

    bool _is3D;
    Vec3 _dstAngle;
    Vec3 _startAngle;
    Vec3 _diffAngle;
};

// Rotates by an angle in degrees.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);
    bool initWithDuration(float duration, float deltaAngle);
    bool initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y);
    bool initWithDuration(float duration, const Vec3& deltaAngle3D);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() : _is3D(false) {}

    bool _is3D;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

// Skews to angles in degrees.
class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float t, float sx, float sy);
    bool initWithDuration(float t, float sx, float sy);

    SkewTo* clone() const override;
    SkewTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SkewTo();

    float _skewX;  // the amounts of SkewBy
    float _skewY;
    float _startSkewX;
    float _startSkewY;
    float _endSkewX;
    float _endSkewY;
    float _deltaX;
    float _deltaY;
};

class SkewBy : public SkewTo {
public:
    static SkewBy* create(float t, float deltaSkewX, float deltaSkewY);
    bool initWithDuration(float t, float sx, float sy);

    SkewBy* clone() const override;
    SkewBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    SkewBy() {}
};

// Scales to factors; the two-factor forms drive z to 1.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float s);
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);
    bool initWithDuration(float duration, float s);
    bool initWithDuration(float duration, float sx, float sy);
    bool initWithDuration(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo();

    float _startScaleX;
    float _startScaleY;
    float _startScaleZ;
    float _endScaleX;
    float _endScaleY;
    float _endScaleZ;
    float _deltaX;
    float _deltaY;
    float _deltaZ;
};

// Multiplies the scale by factors (kept in the end-scale fields).
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() {}
};

} // namespace tessera
