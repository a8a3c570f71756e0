/*
 * Drives a skeleton from an animation state and passes the state's notices to listeners. Each
 * update advances the state, applies it to the skeleton and then recomputes the world transforms
 * that drawing reads. Notices arrive through plain functions, which find the node in the state's
 * renderer object and forward to its event methods. Listeners can belong to the node or to a
 * single track entry; an entry's set hangs on the entry and is freed with it.
 */
#include "tessera/editor-support/spine/TSSkeletonAnimation.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace sk = tessera::skeletal;

namespace spine {

namespace {

// The state knows nothing of the node's type; the cast relies on initialize having stored this
// node in the renderer object. The forwarded call is virtual, so a subclass can intercept notices.
void skeletonAnimationStateListener(sk::AnimationState* state, int trackIndex, int kind, const sk::Event* event,
                                    int loopCount) {
    static_cast<SkeletonAnimation*>(state->rendererObject)->onAnimationStateEvent(trackIndex, kind, event, loopCount);
}

void skeletonAnimationEntryListener(sk::AnimationState* state, int trackIndex, int kind, const sk::Event* event,
                                    int loopCount) {
    static_cast<SkeletonAnimation*>(state->rendererObject)->onTrackEntryEvent(trackIndex, kind, event, loopCount);
}

// Replaces the state's own disposal of entries so that the listener set goes too. The set is freed
// first, because the entry holding its pointer is given up by the default disposal.
void skeletonAnimationDisposeEntry(sk::AnimationState* state, sk::TrackEntry* entry) {
    sk::runtimeDelete(static_cast<TrackEntryListeners*>(entry->rendererObject));
    entry->rendererObject = nullptr;
    sk::disposeTrackEntryDefault(state, entry);
}

} // namespace

SkeletonAnimation::SkeletonAnimation() = default;

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                     const std::string& atlasFile, float scale) {
    SkeletonAnimation* node = new (std::nothrow) SkeletonAnimation();
    if (node != nullptr && node->initWithFile(skeletonDataFile, atlasFile, scale)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// Needs the skeleton to exist, as the state data is built from its skeleton data; initWithFile
// creates the skeleton before calling this.
void SkeletonAnimation::initialize() {
    SkeletonRenderer::initialize();
    _ownsAnimationStateData = true;
    _state = sk::createAnimationState(sk::createAnimationStateData(_skeleton->data));
    // The three hooks belong together: both listener functions read the renderer object, and the
    // disposal hook frees what trackEntryListeners attaches.
    _state->rendererObject = this;
    _state->listener = skeletonAnimationStateListener;
    _state->disposeTrackEntry = skeletonAnimationDisposeEntry;
}

SkeletonAnimation::~SkeletonAnimation() {
    if (_state != nullptr) {
        if (_ownsAnimationStateData) sk::disposeAnimationStateData(_state->data);
        sk::disposeAnimationState(_state);
    }
}

void SkeletonAnimation::update(float dt) {
    // A listener may remove or release this node; its state and skeleton are used after them.
    // One that updates it again would advance the state inside its own notices, which report
    // the next loop to the same listener, without bound.
    const tessera::StepGuard step(this, _stepping, "Spine: SkeletonAnimation::update");
    if (!step.entered()) return;
    SkeletonRenderer::update(dt);
    // The base update scaled its own copy of dt, so this is the first scaling here: 0.016 at a
    // time scale of 2 advances the state by 0.032.
    dt *= _timeScale;
    sk::updateAnimationState(_state, dt);
    sk::applyAnimationState(_state, _skeleton);
    // Must follow the applied pose; otherwise drawing would use the bones of the frame before.
    sk::updateWorldTransform(_skeleton);
}

// Durations are kept in the state's data, by animation name, so the state must exist.
void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
    sk::setMixByName(_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
}

// The returned entry belongs to the state, which disposes of it through the hook above; don't keep
// it beyond that.
sk::TrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    holdToFrameEnd();
    sk::Animation* animation = sk::findAnimation(_skeleton->data, name.c_str());
    if (animation == nullptr) {
        tessera::log("Spine: Animation not found: %s", name.c_str());
        return nullptr;
    }
    return sk::setTrackAnimation(_state, trackIndex, animation, loop);
}

sk::TrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    holdToFrameEnd();
    sk::Animation* animation = sk::findAnimation(_skeleton->data, name.c_str());
    if (animation == nullptr) {
        tessera::log("Spine: Animation not found: %s", name.c_str());
        return nullptr;
    }
    return sk::addTrackAnimation(_state, trackIndex, animation, loop, delay);
}

void SkeletonAnimation::clearTracks() {
    holdToFrameEnd();
    sk::clearTracks(_state);
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    holdToFrameEnd();
    sk::clearTrack(_state, trackIndex);
}

// The extra reference is balanced by the autorelease, so repeated calls in one frame add up and
// are all given back.
void SkeletonAnimation::holdToFrameEnd() {
    // Not while the node is being deleted: a destructor's own calls must not revive it.
    if (getReferenceCount() == 0) return;
    retain();
    autorelease();
}

// Empty listeners are skipped, so a node without any set still runs normally.
void SkeletonAnimation::onAnimationStateEvent(int trackIndex, int kind, const sk::Event* event, int loopCount) {
    switch (kind) {
    case sk::EVENT_START:
        if (_startListener) _startListener(trackIndex);
        break;
    case sk::EVENT_END:
        if (_endListener) _endListener(trackIndex);
        break;
    case sk::EVENT_COMPLETE:
        if (_completeListener) _completeListener(trackIndex, loopCount);
        break;
    case sk::EVENT_USER:
        if (_eventListener) _eventListener(trackIndex, event);
        break;
    default: break;
    }
}

void SkeletonAnimation::onTrackEntryEvent(int trackIndex, int kind, const sk::Event* event, int loopCount) {
    // The notice carries a track number, not an entry, so the set used is that of the track's
    // current entry.
    sk::TrackEntry* entry = sk::getCurrentTrackEntry(_state, trackIndex);
    if (entry == nullptr || entry->rendererObject == nullptr) return;
    // Copied: a listener may replace the entry, and with it the set.
    const TrackEntryListeners listeners = *static_cast<TrackEntryListeners*>(entry->rendererObject);
    switch (kind) {
    case sk::EVENT_START:
        if (listeners.startListener) listeners.startListener(trackIndex);
        break;
    case sk::EVENT_END:
        if (listeners.endListener) listeners.endListener(trackIndex);
        break;
    case sk::EVENT_COMPLETE:
        if (listeners.completeListener) listeners.completeListener(trackIndex, loopCount);
        break;
    case sk::EVENT_USER:
        if (listeners.eventListener) listeners.eventListener(trackIndex, event);
        break;
    default: break;
    }
}

// The set and the entry's listener hook are installed together, once; later calls return the same
// set, so listeners already in it are kept. The pointer is valid until the entry is disposed of.
TrackEntryListeners* SkeletonAnimation::trackEntryListeners(sk::TrackEntry* entry) {
    if (entry == nullptr) return nullptr;
    if (entry->rendererObject == nullptr) {
        entry->rendererObject = sk::runtimeNew<TrackEntryListeners>();
        entry->listener = skeletonAnimationEntryListener;
    }
    return static_cast<TrackEntryListeners*>(entry->rendererObject);
}

} // namespace spine
