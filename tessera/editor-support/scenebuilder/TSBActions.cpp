/*
 * Actions that a timeline is assembled from. The rotations share one base that reads the start
 * angle when the action starts and then adds a linear share of the difference; each subclass
 * supplies only the getter and setter for its angle. Their reverse() returns null, as the start
 * angle is unknown until then. The frame and sound actions do their work in update() and ignore
 * the time, while the instant ease passes its inner action an end point instead of the time.
 */
#include "tessera/editor-support/scenebuilder/TSBActions.h"

#include "tessera/audio/TSSimpleAudioEngine.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"

namespace tessera {
namespace scenebuilder {

bool TSBRotateBase::initWithDuration(float duration, float angle)
{
    if (!ActionInterval::initWithDuration(duration)) return false;
    _dstAngle = angle;
    return true;
}

// The angle is read here rather than at creation, so in a sequence the turn begins from wherever
// the previous action left the node.
void TSBRotateBase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _startAngle = readAngle(target);
    // No wrapping: the editor's timeline turns through the stored difference.
    _diffAngle = _dstAngle - _startAngle;
}

void TSBRotateBase::update(float time)
{
    if (_target != nullptr) writeAngle(_target, _startAngle + _diffAngle * time);
}

// The new action holds one reference: it is released when init fails, and otherwise handed to the
// autorelease pool.
template <class T>
static T* tsbRotateCreate(float duration, float angle)
{
    T* action = new T();
    if (!action->initWithDuration(duration, angle)) {
        action->release();
        return nullptr;
    }
    return autoreleased(action);
}

TSBRotateTo* TSBRotateTo::create(float duration, float angle) { return tsbRotateCreate<TSBRotateTo>(duration, angle); }
// Copies only the duration and the end angle; the copy reads its own start angle when it starts.
TSBRotateTo* TSBRotateTo::clone() const { return create(_duration, _dstAngle); }
float TSBRotateTo::readAngle(Node* target) const { return target->getRotation(); }
void TSBRotateTo::writeAngle(Node* target, float angle) const { target->setRotation(angle); }

TSBRotateXTo* TSBRotateXTo::create(float duration, float angle) { return tsbRotateCreate<TSBRotateXTo>(duration, angle); }
TSBRotateXTo* TSBRotateXTo::clone() const { return create(_duration, _dstAngle); }
float TSBRotateXTo::readAngle(Node* target) const { return target->getRotationSkewX(); }
void TSBRotateXTo::writeAngle(Node* target, float angle) const { target->setRotationSkewX(angle); }

TSBRotateYTo* TSBRotateYTo::create(float duration, float angle) { return tsbRotateCreate<TSBRotateYTo>(duration, angle); }
TSBRotateYTo* TSBRotateYTo::clone() const { return create(_duration, _dstAngle); }
float TSBRotateYTo::readAngle(Node* target) const { return target->getRotationSkewY(); }
void TSBRotateYTo::writeAngle(Node* target, float angle) const { target->setRotationSkewY(angle); }

TSBSetSpriteFrame* TSBSetSpriteFrame::create(SpriteFrame* spriteFrame)
{
    auto* action = new TSBSetSpriteFrame();
    action->_spriteFrame = spriteFrame;
    // Balanced by the release in the destructor. A null frame is accepted, and update() then does
    // nothing.
    if (spriteFrame != nullptr) spriteFrame->retain();
    return autoreleased(action);
}

TSBSetSpriteFrame::~TSBSetSpriteFrame()
{
    if (_spriteFrame != nullptr) _spriteFrame->release();
}

TSBSetSpriteFrame* TSBSetSpriteFrame::clone() const { return create(_spriteFrame); }
// The frame shown before is not recorded, so the reverse sets the same frame again.
TSBSetSpriteFrame* TSBSetSpriteFrame::reverse() const { return create(_spriteFrame); }

void TSBSetSpriteFrame::update(float)
{
    // The action can be run on a node that is not a sprite, where it has no effect.
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (sprite != nullptr && _spriteFrame != nullptr) sprite->setSpriteFrame(_spriteFrame);
}

TSBSoundEffect* TSBSoundEffect::create(const std::string& soundFile, float pitch, float pan, float gain)
{
    auto* action = new TSBSoundEffect();
    action->_soundFile = soundFile;
    action->_pitch = pitch;
    action->_pan = pan;
    action->_gain = gain;
    return autoreleased(action);
}

TSBSoundEffect* TSBSoundEffect::clone() const { return create(_soundFile, _pitch, _pan, _gain); }
TSBSoundEffect* TSBSoundEffect::reverse() const { return clone(); }

void TSBSoundEffect::update(float)
{
    simpleaudio::SimpleAudioEngine::getInstance()->playEffect(_soundFile.c_str(), false, _pitch, _pan, _gain);
}

TSBEaseInstant* TSBEaseInstant::create(ActionInterval* action)
{
    auto* ease = new TSBEaseInstant();
    if (!ease->initWithAction(action)) {
        ease->release();
        return nullptr;
    }
    return autoreleased(ease);
}

TSBEaseInstant* TSBEaseInstant::clone() const
{
    ActionInterval* inner = _inner != nullptr ? _inner->clone() : nullptr;
    // An inner action that cannot be copied, or in reverse() cannot be reversed, gives null
    // instead of an ease without content. The rotations above are such a case for reverse().
    return inner != nullptr ? create(inner) : nullptr;
}

TSBEaseInstant* TSBEaseInstant::reverse() const
{
    ActionInterval* inner = _inner != nullptr ? _inner->reverse() : nullptr;
    return inner != nullptr ? create(inner) : nullptr;
}

void TSBEaseInstant::update(float time)
{
    if (_inner == nullptr) return;
    // Time 0 already counts as finished, so the inner action reaches its end value on the first
    // update rather than after its duration.
    _inner->update(time < 0 ? 0.0f : 1.0f);
}

} // namespace scenebuilder
} // namespace tessera
