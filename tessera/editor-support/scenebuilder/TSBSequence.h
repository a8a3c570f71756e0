/*
 * Holds timeline data and leaves its playback to other code. A sequence carries its duration, ids
 * and two optional channels; a channel is a property track like any other, with its own list of
 * keyframes. Setters store what they are given without checking ranges or adjusting related
 * fields, so whoever fills the records keeps them consistent.
 */
#pragma once
// Timeline records of a legacy scene file: one keyframe, one property track, one sequence.

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"

namespace tessera {
namespace scenebuilder {

// The value and the object are independent slots: setting one leaves the other as it was, and a
// keyframe may carry both or neither.
class TSBKeyframe : public Ref {
public:
    static TSBKeyframe* create();

    const Value& getValue() const { return _value; }
    void setValue(const Value& value) { _value = value; }
    Ref* getObject() const { return _object; }
    void setObject(Ref* object);
    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    int getEasingType() const { return _easingType; }
    void setEasingType(int type) { _easingType = type; }
    float getEasingOption() const { return _easingOption; }
    void setEasingOption(float option) { _easingOption = option; }

    TSBKeyframe();
    ~TSBKeyframe() override;

private:
    Value _value;
    Ref* _object;  // retained
    float _time;
    int _easingType;
    float _easingOption;
};

class TSBSequenceProperty : public Ref {
public:
    static TSBSequenceProperty* create();
    bool init() { return true; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getType() const { return _type; }
    void setType(int type) { _type = type; }
    // Hands out the list itself, not a copy: callers add keyframes straight into the track, and
    // nothing here sorts them by time.
    Vector<TSBKeyframe*>& getKeyframes() { return _keyframes; }

private:
    std::string _name;
    int _type = 0;
    Vector<TSBKeyframe*> _keyframes;
};

// Both channels may be null, so check them before use. The getters pass on no reference; retain a
// channel that must outlive the sequence or a later set call.
class TSBSequence : public Ref {
public:
    static TSBSequence* create();
    ~TSBSequence() override;

    float getDuration() const { return _duration; }
    // Stored as given; keyframe times are neither scaled nor clipped to it.
    void setDuration(float duration) { _duration = duration; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int id) { _sequenceId = id; }
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int id) { _chainedSequenceId = id; }
    TSBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    void setCallbackChannel(TSBSequenceProperty* channel);
    TSBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(TSBSequenceProperty* channel);

private:
    float _duration = 0;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = 0;
    TSBSequenceProperty* _callbackChannel = nullptr;  // retained
    TSBSequenceProperty* _soundChannel = nullptr;     // retained
};

} // namespace scenebuilder
} // namespace tessera
