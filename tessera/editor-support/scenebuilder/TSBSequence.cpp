/*
 * Creates the timeline records and manages the references they hold. A keyframe's object and a
 * sequence's two channels are retained on setting and released on replacement or destruction. The
 * create functions return autoreleased objects, so a holder that keeps one must retain it.
 */
#include "tessera/editor-support/scenebuilder/TSBSequence.h"

namespace tessera {
namespace scenebuilder {

TSBKeyframe* TSBKeyframe::create()
{
    return autoreleased(new TSBKeyframe());
}

// The setter and destructor both test the object pointer, so it has to start as null.
TSBKeyframe::TSBKeyframe() : _object(nullptr), _time(0), _easingType(0), _easingOption(0) {}

TSBKeyframe::~TSBKeyframe()
{
    if (_object != nullptr) _object->release();
}

void TSBKeyframe::setObject(Ref* object)
{
    // Retain first: setting the same object again must not free it.
    if (object != nullptr) object->retain();
    if (_object != nullptr) _object->release();
    _object = object;
}

TSBSequenceProperty* TSBSequenceProperty::create()
{
    return autoreleased(new TSBSequenceProperty());
}

TSBSequence* TSBSequence::create()
{
    return autoreleased(new TSBSequence());
}

TSBSequence::~TSBSequence()
{
    if (_callbackChannel != nullptr) _callbackChannel->release();
    if (_soundChannel != nullptr) _soundChannel->release();
}

// Retains before releasing, so passing the current channel again is harmless; null drops it.
void TSBSequence::setCallbackChannel(TSBSequenceProperty* channel)
{
    if (channel != nullptr) channel->retain();
    if (_callbackChannel != nullptr) _callbackChannel->release();
    _callbackChannel = channel;
}

void TSBSequence::setSoundChannel(TSBSequenceProperty* channel)
{
    if (channel != nullptr) channel->retain();
    if (_soundChannel != nullptr) _soundChannel->release();
    _soundChannel = channel;
}

} // namespace scenebuilder
} // namespace tessera
