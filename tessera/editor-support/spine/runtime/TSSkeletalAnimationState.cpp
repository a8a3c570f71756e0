#include <algorithm>
#include <cmath>

#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace tessera {
namespace skeletal {

namespace {

// Track indices come from scripts; a bound keeps a stray number from sizing the track list.
constexpr int kSkeletalMaxTracks = 1024;
// Passes of a looping entry reported in one update: a huge step on a tiny animation would
// otherwise report millions of events.
constexpr double kSkeletalMaxPassesPerUpdate = 1000;

void stateNotify(AnimationState* state, int track, int kind, TrackEntry* entry, const Event* event, int loopCount) {
    StateNotice notice{track, kind, Event(), event != nullptr, loopCount, entry};
    if (event != nullptr) notice.event = *event;
    state->notices.push_back(std::move(notice));
}

// The entry and every entry it links to, freed once the listeners have run.
void stateDisposeChain(AnimationState* state, TrackEntry* entry) {
    while (entry != nullptr) {
        stateDisposeChain(state, entry->previous);
        entry->previous = nullptr;
        TrackEntry* next = entry->next;
        entry->next = nullptr;
        state->disposed.push_back(entry);
        entry = next;
    }
}

// Runs the queued notices; listeners may change the state, whose own notices join the
// queue. Entries disposed meanwhile are freed at the end, so no notice outlives its entry.
// False when a listener disposed of the state, which is then freed.
bool stateDrain(AnimationState* state) {
    if (state->draining) return true;
    state->draining = true;
    for (size_t i = 0; i < state->notices.size() && !state->disposing; ++i) {
        StateNotice notice = state->notices[i];
        const Event* event = notice.hasEvent ? &notice.event : nullptr;
        if (notice.entry != nullptr && notice.entry->listener != nullptr) {
            notice.entry->listener(state, notice.track, notice.kind, event, notice.loopCount);
        }
        if (state->disposing) break;
        if (state->listener != nullptr) state->listener(state, notice.track, notice.kind, event, notice.loopCount);
    }
    state->notices.clear();
    Vec<TrackEntry*> disposed;
    disposed.swap(state->disposed);
    for (TrackEntry* entry : disposed) {
        if (state->disposeTrackEntry != nullptr) {
            state->disposeTrackEntry(state, entry);
        } else {
            disposeTrackEntryDefault(state, entry);
        }
    }
    state->draining = false;
    if (!state->disposing) return true;
    runtimeDelete(state);
    return false;
}

// Whether the entry is still the state's: current, mixing out or queued on a track.
bool stateHoldsEntry(const AnimationState* state, const TrackEntry* entry) {
    for (const TrackEntry* current : state->tracks) {
        for (const TrackEntry* e = current; e != nullptr; e = e->next) {
            if (e == entry) return true;
            for (const TrackEntry* p = e->previous; p != nullptr; p = p->previous) {
                if (p == entry) return true;
            }
        }
    }
    return false;
}

TrackEntry* stateNewEntry(Animation* animation, bool loop) {
    TrackEntry* entry = runtimeNew<TrackEntry>();
    if (entry == nullptr) return nullptr;
    entry->animation = animation;
    entry->loop = loop;
    return entry;
}

// Makes `entry` the track's current one: the old entry ends (mixing out when a mix is set),
// then the new one starts, already current when its start is reported.
void stateSetCurrent(AnimationState* state, int index, TrackEntry* entry) {
    if (size_t(index) >= state->tracks.size()) state->tracks.resize(size_t(index) + 1, nullptr);
    TrackEntry* old = state->tracks[size_t(index)];
    if (old != nullptr) {
        stateNotify(state, index, EVENT_END, old, nullptr, 0);
        stateDisposeChain(state, old->previous);
        old->previous = nullptr;
        stateDisposeChain(state, old->next);
        old->next = nullptr;
        const float mix = state->data->getMix(old->animation, entry->animation);
        if (mix > 0) {
            entry->previous = old;
            entry->mixDuration = mix;
            entry->mixTime = 0;
        } else {
            stateDisposeChain(state, old);
        }
    }
    state->tracks[size_t(index)] = entry;
    stateNotify(state, index, EVENT_START, entry, nullptr, 0);
}

void stateQueueEvent(AnimationState* state, int index, TrackEntry* entry, const EventKey& key) {
    Event event;
    event.data = state->data->skeletonData->events[size_t(key.data)];
    event.time = key.time;
    event.intValue = key.intValue;
    event.floatValue = key.floatValue;
    event.stringValue = key.stringValue;
    stateNotify(state, index, EVENT_USER, entry, &event, 0);
}

// Advances one entry by dt: keyed events passed in every pass, in time order, then one
// completion per finished pass.
void stateAdvanceEntry(AnimationState* state, int index, TrackEntry* entry, float dt) {
    const bool fresh = entry->lastTime < 0;
    const float before = entry->time;
    const float after = before + dt;
    entry->lastTime = before;
    entry->time = after;
    if (entry->previous != nullptr) {
        entry->previous->time += dt;
        entry->mixTime += dt;
        if (entry->mixTime >= entry->mixDuration) {
            stateDisposeChain(state, entry->previous);
            entry->previous = nullptr;
        }
    }
    const Animation* animation = entry->animation;
    const float duration = animation->duration;
    auto inWindow = [&](double t) { return (fresh ? t >= before : t > before) && t <= after; };
    if (entry->loop && duration > 0) {
        const double firstPass = std::floor(double(before) / duration);
        // A pass number this large no longer counts by one: report nothing rather than spin.
        if (!(firstPass < 1e9)) return;
        const double lastPass = std::min(std::floor(double(after) / duration), firstPass + kSkeletalMaxPassesPerUpdate);
        for (double pass = firstPass; pass <= lastPass; ++pass) {
            for (const EventKey& key : animation->events) {
                if (inWindow(pass * duration + key.time)) stateQueueEvent(state, index, entry, key);
            }
        }
        for (double pass = firstPass; pass < lastPass; ++pass) {
            stateNotify(state, index, EVENT_COMPLETE, entry, nullptr, int(std::min(pass + 1, 2147483647.0)));
        }
        return;
    }
    for (const EventKey& key : animation->events) {
        if (inWindow(key.time)) stateQueueEvent(state, index, entry, key);
    }
    if ((before < duration || (fresh && before <= duration)) && after >= duration) {
        stateNotify(state, index, EVENT_COMPLETE, entry, nullptr, 1);
    }
}

float stateRotationAt(const Animation* animation, float time, int bone, bool* found) {
    for (const RotateTimeline& timeline : animation->rotations) {
        if (timeline.bone != bone) continue;
        *found = true;
        const Vec<float>& f = timeline.frames;
        const size_t keys = f.size() / 2;
        if (time <= f[0]) return f[1];
        if (time >= f[(keys - 1) * 2]) return f[(keys - 1) * 2 + 1];
        size_t k = 0;
        while (k + 1 < keys && f[(k + 1) * 2] <= time) ++k;
        const float t0 = f[k * 2], t1 = f[(k + 1) * 2];
        const float d0 = f[k * 2 + 1], d1 = f[(k + 1) * 2 + 1];
        if (t1 <= t0) return d1;
        return d0 + (d1 - d0) * (time - t0) / (t1 - t0);
    }
    *found = false;
    return 0;
}

float stateEntryTime(const TrackEntry* entry) {
    const float duration = entry->animation->duration;
    if (entry->loop && duration > 0) return std::fmod(entry->time, duration);
    return std::min(entry->time, duration);
}

} // namespace

float AnimationStateData::getMix(const Animation* from, const Animation* to) const {
    for (const MixEntry& mix : mixes) {
        if (mix.from == from && mix.to == to) return mix.duration;
    }
    return 0;
}

AnimationStateData* createAnimationStateData(SkeletonData* data) {
    AnimationStateData* stateData = runtimeNew<AnimationStateData>();
    if (stateData != nullptr) stateData->skeletonData = data;
    return stateData;
}

void disposeAnimationStateData(AnimationStateData* data) { runtimeDelete(data); }

void setMixByName(AnimationStateData* data, const char* from, const char* to, float duration) {
    const Animation* a = findAnimation(data->skeletonData, from);
    const Animation* b = findAnimation(data->skeletonData, to);
    if (a == nullptr || b == nullptr) return;
    for (MixEntry& mix : data->mixes) {
        if (mix.from == a && mix.to == b) {
            mix.duration = duration;
            return;
        }
    }
    data->mixes.push_back(MixEntry{a, b, duration});
}

AnimationState* createAnimationState(AnimationStateData* data) {
    AnimationState* state = runtimeNew<AnimationState>();
    if (state != nullptr) state->data = data;
    return state;
}

void disposeTrackEntryDefault(AnimationState*, TrackEntry* entry) { runtimeDelete(entry); }

void disposeAnimationState(AnimationState* state) {
    if (state == nullptr) return;
    // Disposal reports nothing: the owner is going away.
    state->notices.clear();
    for (TrackEntry* entry : state->tracks) stateDisposeChain(state, entry);
    state->tracks.clear();
    state->listener = nullptr;
    // Asked by a listener: the drain under way frees the state once the listener returns.
    if (state->draining) {
        state->disposing = true;
        return;
    }
    stateDrain(state);
    runtimeDelete(state);
}

void updateAnimationState(AnimationState* state, float dt) {
    for (size_t i = 0; i < state->tracks.size(); ++i) {
        float remaining = dt;
        // A queued entry whose delay has passed takes over with the time left over.
        for (;;) {
            TrackEntry* entry = state->tracks[i];
            if (entry == nullptr) break;
            stateAdvanceEntry(state, int(i), entry, remaining);
            TrackEntry* next = entry->next;
            if (next == nullptr || entry->time < next->delay) break;
            remaining = entry->time - next->delay;
            entry->next = nullptr;
            stateSetCurrent(state, int(i), next);
        }
    }
    stateDrain(state);
}

void applyAnimationState(AnimationState* state, Skeleton* skeleton) {
    const size_t boneCount = skeleton->bones.size();
    for (TrackEntry* entry : state->tracks) {
        if (entry == nullptr) continue;
        const float time = stateEntryTime(entry);
        const TrackEntry* previous = entry->previous;
        const bool mixing = previous != nullptr && entry->mixDuration > 0 && entry->mixTime < entry->mixDuration;
        const float alpha = mixing ? entry->mixTime / entry->mixDuration : 1;
        const float previousTime = mixing ? stateEntryTime(previous) : 0;
        auto pose = [&](int boneIndex) {
            if (boneIndex < 0 || size_t(boneIndex) >= boneCount) return;
            Bone* bone = skeleton->bones[size_t(boneIndex)];
            bool found = false;
            float value = stateRotationAt(entry->animation, time, boneIndex, &found);
            if (mixing) {
                bool previousFound = false;
                const float from = stateRotationAt(previous->animation, previousTime, boneIndex, &previousFound);
                value = from + (value - from) * alpha;
            }
            bone->rotation = bone->data->rotation + value;
        };
        for (const RotateTimeline& timeline : entry->animation->rotations) pose(timeline.bone);
        if (mixing) {
            for (const RotateTimeline& timeline : previous->animation->rotations) {
                bool own = false;
                stateRotationAt(entry->animation, 0, timeline.bone, &own);
                if (!own) pose(timeline.bone);
            }
        }
    }
}

void clearTrack(AnimationState* state, int trackIndex) {
    if (trackIndex < 0 || size_t(trackIndex) >= state->tracks.size()) return;
    TrackEntry* entry = state->tracks[size_t(trackIndex)];
    if (entry == nullptr) return;
    stateNotify(state, trackIndex, EVENT_END, entry, nullptr, 0);
    stateDisposeChain(state, entry);
    state->tracks[size_t(trackIndex)] = nullptr;
    stateDrain(state);
}

void clearTracks(AnimationState* state) {
    // Listeners run after every track is empty: a listener that sets an animation keeps it.
    const bool wasDraining = state->draining;
    state->draining = true;
    for (size_t i = 0; i < state->tracks.size(); ++i) clearTrack(state, int(i));
    state->tracks.clear();
    state->draining = wasDraining;
    stateDrain(state);
}

TrackEntry* setTrackAnimation(AnimationState* state, int trackIndex, Animation* animation, bool loop) {
    if (animation == nullptr || trackIndex < 0 || trackIndex >= kSkeletalMaxTracks) return nullptr;
    TrackEntry* entry = stateNewEntry(animation, loop);
    if (entry == nullptr) return nullptr;
    stateSetCurrent(state, trackIndex, entry);
    if (!stateDrain(state)) return nullptr;
    // A start listener may have set another animation, freeing this entry.
    return stateHoldsEntry(state, entry) ? entry : nullptr;
}

TrackEntry* addTrackAnimation(AnimationState* state, int trackIndex, Animation* animation, bool loop, float delay) {
    if (animation == nullptr || trackIndex < 0 || trackIndex >= kSkeletalMaxTracks) return nullptr;
    TrackEntry* last = getCurrentTrackEntry(state, trackIndex);
    if (last == nullptr) return setTrackAnimation(state, trackIndex, animation, loop);
    while (last->next != nullptr) last = last->next;
    TrackEntry* entry = stateNewEntry(animation, loop);
    if (entry == nullptr) return nullptr;
    // Measured in the previous entry's time; 0 or less counts from the end of its first pass.
    entry->delay = delay > 0 ? delay : std::max(0.0f, last->animation->duration + delay);
    last->next = entry;
    return entry;
}

TrackEntry* getCurrentTrackEntry(const AnimationState* state, int trackIndex) {
    if (trackIndex < 0 || size_t(trackIndex) >= state->tracks.size()) return nullptr;
    return state->tracks[size_t(trackIndex)];
}

} // namespace skeletal
} // namespace tessera
