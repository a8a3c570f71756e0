#pragma once
#include <functional>
#include <map>
#include <string>

#include "tessera/scene2d/TSAction.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/studio/timeline/TSTimeline.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {
namespace timeline {

// A named frame range; scripts see a table with "name", "startIndex" and "endIndex".
struct AnimationInfo {
    AnimationInfo() = default;
    AnimationInfo(const std::string& otherName, int otherStartIndex, int otherEndIndex)
        : name(otherName), startIndex(otherStartIndex), endIndex(otherEndIndex)
    {
    }
    std::string name;
    int startIndex = 0;
    int endIndex = 0;
    std::function<void()> endCallback;
};

// Carries a node's action tag (held by its ComExtensionData component).
class ActionTimelineData : public tessera::Ref {
public:
    static ActionTimelineData* create(int actionTag);
    virtual bool init(int actionTag);
    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }

protected:
    int _actionTag = 0;
};

// Plays an editor animation: the timelines of every node of a tree, bound to their nodes when
// the action starts on the tree's root, at 60 frames per second over a frame range.
class ActionTimeline : public tessera::Action {
public:
    static ActionTimeline* create();
    ~ActionTimeline() override;

    virtual void play(const std::string& animationName, bool loop);
    virtual bool init() { return true; }

    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);
    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    // Ignored outside the range being played; the timelines move on the next step.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const tessera::Vector<Timeline*>& getTimelines() const { return _timelineList; }

    // An existing name keeps its first record.
    virtual void addAnimationInfo(const AnimationInfo& animationInfo);
    virtual void removeAnimationInfo(const std::string& animationName);
    virtual bool IsAnimationInfoExists(const std::string& animationName) const;
    // An empty record for a name that has none.
    virtual AnimationInfo getAnimationInfo(const std::string& animationName) const;
    virtual void setAnimationEndCallFunc(const std::string& animationName, const std::function<void()>& func);

    // Run when the play head lands on the frame, in ascending byte order of the keys.
    virtual void addFrameEndCallFunc(int frameIndex, const std::string& funcKey, const std::function<void()>& func);
    virtual void removeFrameEndCallFunc(int frameIndex, const std::string& funcKey);
    virtual void removeFrameEndCallFuncs(int frameIndex);
    virtual void clearFrameEndCallFuncs() { _frameEndCallFuncs.clear(); }

    void setFrameEventCallFunc(const std::function<void(Frame*)>& listener) { _frameEventListener = listener; }
    void clearFrameEventCallFunc() { _frameEventListener = nullptr; }
    void setLastFrameCallFunc(const std::function<void()>& listener) { _lastFrameListener = listener; }
    void clearLastFrameCallFunc() { _lastFrameListener = nullptr; }

    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void startWithTarget(tessera::Node* target) override;
    // delta: the frame's elapsed seconds. Ignored, with a log line, inside a step of this
    // action (from its callbacks).
    void step(float delta) override;

    virtual void dispatchFrameEvent(Frame* frame);

protected:
    virtual void seekAllTimelines(int frameIndex);
    virtual void stepAllTimelines(int frameIndex);
    virtual void emitFrameEndCallbacks(int frameIndex);
    void forEachTimeline(const std::function<void(Timeline*)>& call);
    void callLastFrameListener();
    void bindTimelines(tessera::Node* node);

    std::map<int, tessera::Vector<Timeline*>> _timelineMap;
    tessera::Vector<Timeline*> _timelineList; // the order of playing
    int _duration = 0;
    double _time = 0;
    float _timeSpeed = 1.f;
    float _frameInternal = 1.f / 60.f;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    std::function<void(Frame*)> _frameEventListener;
    std::function<void()> _lastFrameListener;
    std::map<int, std::map<std::string, std::function<void()>>> _frameEndCallFuncs;
    std::map<std::string, AnimationInfo> _animationInfos;
};

// A node that pairs a root node (its child) with an action timeline (not retained).
class ActionTimelineNode : public tessera::Node {
public:
    static ActionTimelineNode* create(tessera::Node* root, ActionTimeline* action);
    using tessera::Node::init;
    virtual bool init(tessera::Node* root, ActionTimeline* action);

    virtual void setRoot(tessera::Node* root) { _root = root; }
    virtual tessera::Node* getRoot() const { return _root; }
    virtual void setActionTimeline(ActionTimeline* action) { _action = action; }
    virtual ActionTimeline* getActionTimeline() const { return _action; }

protected:
    tessera::Node* _root = nullptr;
    ActionTimeline* _action = nullptr;
};

} // namespace timeline
} // namespace studio
