#pragma once
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/editor-support/armature/TSProcessBase.h"

namespace studio {

class ArmatureAnimation;
class Bone;

// Animates one bone through its key frames of the current movement: finds the frames around the
// played time, eases the fraction between them and writes the pose into the bone's tween data.
class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);
    Tween() = default;
    ~Tween() override;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    virtual bool init(Bone* bone);
    using ProcessBase::play;
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    // Retained: the data manager may let go of the movement while it plays.
    virtual void setMovementBoneData(MovementBoneData* data);
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }
    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }

protected:
    void onProgress() override;
    virtual float selectKeyFrames(float currentPercent);
    virtual void setSegment(FrameData* from, FrameData* to, bool limit = true);
    virtual FrameData* applyTween(float percent, FrameData* node = nullptr);
    virtual void applyColorTween(float percent, FrameData* node);
    virtual void enterKeyFrame(FrameData* keyFrameData);

    MovementBoneData* _movementBoneData = nullptr; // retained
    FrameData* _tweenData = nullptr;               // the bone's
    FrameData* _from = nullptr;                    // owned
    FrameData* _between = nullptr;                 // owned
    Bone* _bone = nullptr;                         // not retained
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr; // not retained
    bool _passLastFrame = false;
};

} // namespace studio
