#pragma once
// The skeleton renderer plus an animation state: named animations on numbered tracks,
// queued with delays and cross-faded by mix durations, posing the skeleton every frame and
// reporting the tracks' start, end, completion and keyed events to four listeners.

#include <functional>

#include "tessera/editor-support/spine/TSSkeletonRenderer.h"

namespace tessera {
namespace skeletal {
struct AnimationState;
struct Event;
struct TrackEntry;
}
}

namespace spine {

using StartListener = std::function<void(int trackIndex)>;
using EndListener = std::function<void(int trackIndex)>;
using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
using EventListener = std::function<void(int trackIndex, const tessera::skeletal::Event* event)>;

// Listeners one track entry may carry besides the node's, kept in its renderer object.
struct TrackEntryListeners {
    StartListener startListener;
    EndListener endListener;
    CompleteListener completeListener;
    EventListener eventListener;
};

class SkeletonAnimation : public SkeletonRenderer {
public:
    // Null (with the runtime's message in the log) when either file cannot be read.
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                             float scale = 1);

    ~SkeletonAnimation() override;

    virtual void onAnimationStateEvent(int trackIndex, int kind, const tessera::skeletal::Event* event,
                                       int loopCount);
    virtual void onTrackEntryEvent(int trackIndex, int kind, const tessera::skeletal::Event* event, int loopCount);

    // Clock, then the state advanced and applied by dt times the time scale, then the
    // skeleton's world transforms. Ignored, with a log line, inside an update of this node
    // (from a listener).
    void update(float dt) override;

    // Nothing happens when either name is not an animation of the skeleton data.
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    // Null, with "Spine: Animation not found: NAME" logged, for an unknown name.
    tessera::skeletal::TrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    tessera::skeletal::TrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }

    tessera::skeletal::AnimationState* getState() const { return _state; }

protected:
    SkeletonAnimation();
    void initialize() override;
    // The track calls run listeners, which may remove or release the node while its caller (a
    // script's binding) still uses it: the node lives to the end of the frame.
    void holdToFrameEnd();
    // The entry's own listener set, made and hooked up on first use; freed with the entry.
    TrackEntryListeners* trackEntryListeners(tessera::skeletal::TrackEntry* entry);

    tessera::skeletal::AnimationState* _state = nullptr;
    bool _ownsAnimationStateData = false;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
    bool _stepping = false;  // inside update
};

} // namespace spine
