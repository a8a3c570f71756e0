#pragma once
// A timed list of sprite frames that the animate action plays on a sprite.

#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/TSVector.h"

namespace tessera {

class SpriteFrame;
class Texture2D;

// One entry of an animation: a sprite frame, its length in delay units and the user
// information handed on when the frame is shown.
class AnimationFrame : public Ref, public Clonable {
public:
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    AnimationFrame();
    ~AnimationFrame() override;
    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // Clones the sprite frame too.
    AnimationFrame* clone() const override;

protected:
    SpriteFrame* _spriteFrame;  // retained
    float _delayUnits;
    ValueMap _userInfo;
};

class Animation : public Ref, public Clonable {
public:
    static Animation* create();
    // Every sprite frame becomes one delay unit long.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    static Animation* create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops = 1);

    Animation();
    ~Animation() override;

    bool init();
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f, unsigned int loops = 1);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                                 unsigned int loops);

    void addSpriteFrame(SpriteFrame* frame);
    // The whole image as one frame; nothing when the image does not load.
    void addSpriteFrameWithFile(const std::string& filename);
    // `rect` in points.
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    // Seconds per delay unit.
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    // Seconds: total delay units x delay per unit.
    float getDuration() const;

    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    // Keeps the total delay units as they are.
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }

    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restoreOriginalFrame) { _restoreOriginalFrame = restoreOriginalFrame; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }

    // Shares the animation frames with this animation.
    Animation* clone() const override;

protected:
    float _totalDelayUnits;
    float _delayPerUnit;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame;
    unsigned int _loops;
};

} // namespace tessera
