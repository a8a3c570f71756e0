#pragma once
// Plays an Animation3D on a node: on a Sprite3D it posts weighted values to the skeleton's
// bones (so two actions on one sprite cross-fade), on named nodes it sets their additional
// transform. Key frames given user information are announced as custom events.

#include <string>
#include <unordered_map>

#include "tessera/3d/TSAnimation3D.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSValue.h"

namespace tessera {

class Bone3D;
class EventCustom;

enum class Animate3DQuality { QUALITY_NONE = 0, QUALITY_LOW = 1, QUALITY_HIGH = 2 };

// The user data of a "TSAnimate3DDisplayedNotification" event.
struct Animate3DDisplayedEventInfo {
    int frame = 0;
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

class Animate3D : public ActionInterval {
public:
    using KeyFrameEventInfo = Animate3DDisplayedEventInfo;
    static const char* const DISPLAYED_NOTIFICATION;  // "TSAnimate3DDisplayedNotification"

    // Each gives null (logged) without an animation.
    static Animate3D* create(Animation3D* animation);
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    static Animate3D* createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate = 30.0f);

    bool init(Animation3D* animation);
    bool init(Animation3D* animation, float fromTime, float duration);
    bool initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate);

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    // Negative plays backwards; the duration follows the origin interval / |speed|.
    float getSpeed() const { return _playReverse ? -_absSpeed : _absSpeed; }
    void setSpeed(float speed);
    float getWeight() const { return _weight; }
    void setWeight(float weight);
    float getOriginInterval() const { return _originInterval; }
    void setOriginInterval(float interval) { _originInterval = interval; }
    Animate3DQuality getQuality() const { return _quality; }
    void setQuality(Animate3DQuality quality);
    Animation3D* getAnimation() const { return _animation; }

    // Process-wide cross-fade time in seconds; negative values are ignored.
    static float getTransitionTime() { return s_transTime; }
    static void setTransitionTime(float transTime);

    void setKeyFrameUserInfo(int keyFrame, const ValueMap& userInfo);
    // Null when the frame has none.
    const ValueMap* getKeyFrameUserInfo(int keyFrame) const;

    // Takes this action out of the running, fading-in and fading-out tables.
    void removeFromMap();

    // The actions the tables hold for a target, or null.
    static Animate3D* getRunningAction(Node* target);
    static Animate3D* getFadeInAction(Node* target);
    static Animate3D* getFadeOutAction(Node* target);

    size_t getBoneBindingCount() const { return _boneCurves.size(); }
    size_t getNodeBindingCount() const { return _nodeCurves.size(); }

protected:
    enum class Animate3DState { FadeIn = 0, FadeOut = 1, Running = 2 };

    Animate3D() = default;
    ~Animate3D() override;

    void bindCurves(Node* target);
    void dispatchKeyFrames(float previousTime, float curveTime);

    Animate3DState _state = Animate3DState::Running;
    Animation3D* _animation = nullptr;  // retained
    float _absSpeed = 1.0f;
    float _weight = 1.0f;
    float _start = 0.0f;  // fractions of the animation's length
    float _last = 1.0f;
    bool _playReverse = false;
    float _accTransTime = 0.0f;
    float _lastTime = 0.0f;
    float _originInterval = 0.0f;
    float _frameRate = 30.0f;
    EvaluateMode _translateEvaluate = EvaluateMode::LINEAR;
    EvaluateMode _roteEvaluate = EvaluateMode::QUAT_SLERP;
    EvaluateMode _scaleEvaluate = EvaluateMode::LINEAR;
    Animate3DQuality _quality = Animate3DQuality::QUALITY_HIGH;
    std::unordered_map<Bone3D*, Animation3D::Curve*> _boneCurves;
    std::unordered_map<Node*, Animation3D::Curve*> _nodeCurves;
    std::unordered_map<int, ValueMap> _keyFrameUserInfos;
    std::unordered_map<int, EventCustom*> _keyFrameEvent;  // owned
    std::unordered_map<int, KeyFrameEventInfo> _displayedEventInfo;

    static float s_transTime;
};

} // namespace tessera
