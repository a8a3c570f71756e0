#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSVector.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/editor-support/armature/TSProcessBase.h"
#include "tessera/editor-support/armature/TSTween.h"

namespace studio {

class Armature;
class Bone;

enum MovementEventType {
    START = 0,         // the blend-in ended and the movement proper begins
    COMPLETE = 1,      // a non-looping movement ended
    LOOP_COMPLETE = 2, // a pass of a looping movement ended
};

// Plays the movements of one armature; events raised during an update are delivered at its end,
// frame events before movement events.
class ArmatureAnimation : public ProcessBase {
public:
    using MovementListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameListener = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);
    virtual void setAnimationScale(float scale) { setSpeedScale(scale); }
    virtual float getAnimationScale() const { return getSpeedScale(); }
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }

    // durationTo -1 and loop -1: the movement's own values.
    using ProcessBase::play;
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1)
    {
        playWithIndex(animationIndex, durationTo, loop);
    }
    // An index outside the movement names is refused with a log line.
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    // Raises no frame event.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    void pause() override;
    void resume() override;
    void stop() override;
    // Ignored, with a log line, inside an update of this animation (from a listener), unless
    // dt is 0.
    void update(float dt) override;

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    ssize_t getMovementCount() const;
    // "" once complete.
    std::string getCurrentMovementID() const;
    MovementData* getCurrentMovementData() const { return _movementData; }

    void setMovementEventCallFunc(const MovementListener& listener) { _movementEventListener = listener; }
    void setFrameEventCallFunc(const FrameListener& listener) { _frameEventListener = listener; }
    virtual tessera::Ref* getUserObject() { return _userObject; }
    virtual const tessera::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(tessera::Ref* userObject);

    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }
    // Called by the tweens and the progress; dropped when no listener of the kind is set.
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);
    void movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID);
    // The armature lets go of the bone: its tween leaves the movement being played.
    void removeBoneTween(Bone* bone);

protected:
    void onProgress() override;
    void playNextInList();
    void deliverQueuedEvents();
    // The bone's child armature, when it has an animation, follows this one's speed.
    void setChildSpeedScale(Bone* bone) const;

    // The queues hold their bone and armature: a listener may remove them before a later event.
    struct QueuedFrameEvent {
        tessera::RefHold<Bone> bone;
        std::string frameEventName;
        int originFrameIndex;
        int currentFrameIndex;
    };
    struct QueuedMovementEvent {
        tessera::RefHold<Armature> armature;
        MovementEventType movementType;
        std::string movementID;
    };

    AnimationData* _animationData = nullptr; // retained
    float _speedScale = 1.f;
    MovementData* _movementData = nullptr; // retained: the data manager may let go of it
    Armature* _armature = nullptr;         // not retained
    std::string _movementID;
    tessera::Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::deque<QueuedFrameEvent> _frameEventQueue;
    std::deque<QueuedMovementEvent> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    tessera::Ref* _userObject = nullptr; // retained
    MovementListener _movementEventListener;
    FrameListener _frameEventListener;
};

} // namespace studio
