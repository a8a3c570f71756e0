/*
 * Builds timed lists of sprite frames and keeps their length in delay units. The create functions
 * allocate without throwing, run one of the init methods and return an autoreleased object, or
 * null when the allocation fails. The total of the entries' units, times the seconds per unit,
 * gives the duration. That total is stored beside the list instead of being summed on demand, so
 * code that changes the list or a frame's units has to keep the two in step.
 */
#include "tessera/scene2d/TSAnimation.h"

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSSpriteFrame.h"

namespace tessera {

// --- AnimationFrame ------------------------------------------------------------------

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    auto* frame = new (std::nothrow) AnimationFrame();
    if (frame == nullptr) return nullptr;
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    // The pool takes over the reference that new gave, so a caller who keeps the frame must retain
    // it.
    frame->autorelease();
    return frame;
}

AnimationFrame::AnimationFrame() : _spriteFrame(nullptr), _delayUnits(0.0f) {}

AnimationFrame::~AnimationFrame() { TS_SAFE_RELEASE(_spriteFrame); }

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) {
    // Retaining comes first for the case where the same frame is set again: releasing first could
    // drop its last reference before it is stored.
    TS_SAFE_RETAIN(frame);
    TS_SAFE_RELEASE(_spriteFrame);
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const {
    auto* copy = new (std::nothrow) AnimationFrame();
    if (copy == nullptr) return nullptr;
    // The copy retains the cloned sprite frame through setSpriteFrame; an entry without a sprite
    // frame stays without one.
    copy->initWithSpriteFrame(_spriteFrame != nullptr ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
    copy->autorelease();
    return copy;
}

// --- Animation -----------------------------------------------------------------------

Animation* Animation::create() {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) return nullptr;
    animation->init();
    animation->autorelease();
    return animation;
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) return nullptr;
    animation->initWithSpriteFrames(frames, delay, loops);
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames, float delayPerUnit,
                             unsigned int loops) {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) return nullptr;
    animation->initWithAnimationFrames(arrayOfAnimationFrameNames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

Animation::Animation() : _totalDelayUnits(0.0f), _delayPerUnit(0.0f), _restoreOriginalFrame(false), _loops(0) {}

Animation::~Animation() {}

bool Animation::init() {
    // The constructor leaves the loop count at 0, so a plain animation depends on this to play
    // once.
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

// Appends to the list and adds to the total, counting on the constructor's zero, so it belongs on
// a new animation. Three frames with a delay of 0.2 make 3 units and last 0.6 seconds.
bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops) {
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* spriteFrame : frames) {
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        if (frame == nullptr) continue;
        _frames.pushBack(frame);
        _totalDelayUnits += 1.0f;
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames,
                                        float delayPerUnit, unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    setFrames(arrayOfAnimationFrameNames);
    // Frames of 1, 2 and 0.5 units add up to 3.5 units.
    for (AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame) {
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
    if (frame == nullptr) return;
    _frames.pushBack(frame);
    // Counted after the push, so a frame that could not be made adds no time.
    _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    TextureCache* cache = EngineServices::getInstance()->getTextureCache();
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    if (texture == nullptr) return;  // nothing to measure: no frame rather than an empty one
    Rect rect(Vec2::ZERO, texture->getContentSize());
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

float Animation::getDuration() const { return _totalDelayUnits * _delayPerUnit; }

Animation* Animation::clone() const {
    auto* copy = new (std::nothrow) Animation();
    if (copy == nullptr) return nullptr;
    // Sums the units afresh from the shared frames, so the copy's total can differ from this one's
    // if setFrames or a frame's setDelayUnits was used in between.
    copy->initWithAnimationFrames(_frames, _delayPerUnit, _loops);
    copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    copy->autorelease();
    return copy;
}

} // namespace tessera
