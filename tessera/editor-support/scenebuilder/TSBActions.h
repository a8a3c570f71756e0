#pragma once
// The timeline's own actions: rotations that turn through the whole difference, an instant
// frame change, an instant sound and an easing that jumps to the end value.

#include <string>

#include "tessera/actions/TSActionEase.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"

namespace tessera {

class SpriteFrame;

namespace scenebuilder {

// Shared body of the three rotations; the subclasses only pick the angle they read and write.
class TSBRotateBase : public ActionInterval {
public:
    bool initWithDuration(float duration, float angle);
    ActionInterval* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    virtual float readAngle(Node* target) const = 0;
    virtual void writeAngle(Node* target, float angle) const = 0;

    float _startAngle = 0;
    float _dstAngle = 0;
    float _diffAngle = 0;
};

class TSBRotateTo : public TSBRotateBase {
public:
    static TSBRotateTo* create(float duration, float angle);
    TSBRotateTo* clone() const override;

protected:
    float readAngle(Node* target) const override;
    void writeAngle(Node* target, float angle) const override;
};

class TSBRotateXTo : public TSBRotateBase {
public:
    static TSBRotateXTo* create(float duration, float angle);
    TSBRotateXTo* clone() const override;

protected:
    float readAngle(Node* target) const override;
    void writeAngle(Node* target, float angle) const override;
};

class TSBRotateYTo : public TSBRotateBase {
public:
    static TSBRotateYTo* create(float duration, float angle);
    TSBRotateYTo* clone() const override;

protected:
    float readAngle(Node* target) const override;
    void writeAngle(Node* target, float angle) const override;
};

class TSBSetSpriteFrame : public ActionInstant {
public:
    static TSBSetSpriteFrame* create(SpriteFrame* spriteFrame);
    ~TSBSetSpriteFrame() override;

    TSBSetSpriteFrame* clone() const override;
    TSBSetSpriteFrame* reverse() const override;
    void update(float time) override;

private:
    SpriteFrame* _spriteFrame = nullptr;  // retained
};

class TSBSoundEffect : public ActionInstant {
public:
    static TSBSoundEffect* create(const std::string& soundFile, float pitch, float pan, float gain);

    TSBSoundEffect* clone() const override;
    TSBSoundEffect* reverse() const override;
    // Plays the file once with the keyframe's own pitch, pan and gain.
    void update(float time) override;

    const std::string& getSoundFile() const { return _soundFile; }
    float getPitch() const { return _pitch; }
    float getPan() const { return _pan; }
    float getGain() const { return _gain; }

private:
    std::string _soundFile;
    float _pitch = 1;
    float _pan = 0;
    float _gain = 1;
};

class TSBEaseInstant : public ActionEase {
public:
    static TSBEaseInstant* create(ActionInterval* action);

    // Clones the inner action too: two running copies must not share one.
    TSBEaseInstant* clone() const override;
    TSBEaseInstant* reverse() const override;
    void update(float time) override;
};

} // namespace scenebuilder
} // namespace tessera
