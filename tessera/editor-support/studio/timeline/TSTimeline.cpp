#include "tessera/editor-support/studio/timeline/TSTimeline.h"

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/scene2d/TSNode.h"

namespace studio {
namespace timeline {

Timeline* Timeline::create() { return tessera::autoreleased(new Timeline()); }

Timeline::~Timeline()
{
    if (_node != nullptr) _node->release();
}

void Timeline::gotoFrame(int frameIndex)
{
    if (_frames.empty()) return;
    // Entering a frame may reach a script, which may let go of this timeline.
    const tessera::RefHold<Timeline> hold(this);
    seekKeyFrame(static_cast<unsigned int>(frameIndex));
    applyAtFrame(static_cast<unsigned int>(frameIndex));
}

void Timeline::stepToFrame(int frameIndex)
{
    if (_frames.empty()) return;
    // An event frame's callback asking for a step would walk the frames inside this walk,
    // which then goes on from where that one stopped, entering frames again.
    const tessera::StepGuard step(this, _stepping, "Timeline: stepToFrame");
    if (!step.entered()) return;
    advanceKeyFrame(static_cast<unsigned int>(frameIndex));
    applyAtFrame(static_cast<unsigned int>(frameIndex));
}

void Timeline::addFrame(Frame* frame)
{
    if (frame == nullptr) {
        tessera::log("Timeline: addFrame without a frame ignored");
        return;
    }
    _frames.pushBack(frame);
    ++_frameEdits;
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index)
{
    if (index < 0 || index > _frames.size()) {
        tessera::log("Timeline: cannot insert a frame at %d of %zd", index, _frames.size());
        return;
    }
    _frames.insert(index, frame);
    ++_frameEdits;
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame)
{
    if (frame == nullptr) return;
    frame->setTimeline(nullptr);
    if (_currentKeyFrame == frame) _currentKeyFrame = nullptr;
    if (!_frames.contains(frame)) return;
    _frames.eraseObject(frame);
    ++_frameEdits;
}

void Timeline::setNode(tessera::Node* node)
{
    // Held: a frame-event callback may remove the node while later frames still write to it.
    if (node != nullptr) node->retain();
    if (_node != nullptr) _node->release();
    _node = node;
    for (Frame* frame : _frames) frame->setNode(node);
}

Timeline* Timeline::clone()
{
    auto* timeline = create();
    timeline->_actionTag = _actionTag;
    for (Frame* frame : _frames) timeline->addFrame(frame->clone());
    return timeline;
}

void Timeline::applyAtFrame(unsigned int frameIndex)
{
    if (_currentKeyFrame == nullptr) return;
    const float percent = _betweenDuration == 0
                              ? 0.f
                              : static_cast<float>(frameIndex - _currentKeyFrameIndex) / static_cast<float>(_betweenDuration);
    _currentKeyFrame->apply(percent);
}

void Timeline::seekKeyFrame(unsigned int frameIndex)
{
    // The place is found anew here, in the frames as they are.
    _placeEdits = _frameEdits;
    _frameReached = static_cast<int>(frameIndex);
    const int count = static_cast<int>(_frames.size());
    Frame* from = nullptr;
    Frame* to = nullptr;
    bool force = false;
    if (frameIndex < _frames.at(0)->getFrameIndex()) {
        force = _currentKeyFrameIndex >= _frames.at(0)->getFrameIndex();
        from = to = _frames.at(0);
        _fromIndex = _toIndex = 0;
        _currentKeyFrameIndex = 0;
        _betweenDuration = from->getFrameIndex();
    } else if (frameIndex >= _frames.at(count - 1)->getFrameIndex()) {
        from = to = _frames.at(count - 1);
        _fromIndex = count - 1;
        _toIndex = 0;
        _currentKeyFrameIndex = from->getFrameIndex();
        _betweenDuration = 0;
    } else {
        int low = 0;
        int high = count - 1;
        int mid = -1;
        while (low <= high) {
            const int probe = (low + high) / 2;
            if (_frames.at(probe)->getFrameIndex() <= frameIndex && frameIndex < _frames.at(probe + 1)->getFrameIndex()) {
                mid = probe;
                break;
            }
            if (_frames.at(probe)->getFrameIndex() > frameIndex) {
                high = probe - 1;
            } else {
                low = probe + 1;
            }
        }
        if (mid < 0) {
            // Frames out of order: no bracketing pair exists.
            tessera::log("Timeline: key frames of tag %d are not in ascending order", _actionTag);
            return;
        }
        _fromIndex = mid;
        _toIndex = mid + 1;
        from = _frames.at(_fromIndex);
        to = _frames.at(_toIndex);
        force = mid == 0 && _currentKeyFrameIndex < from->getFrameIndex();
        _currentKeyFrameIndex = from->getFrameIndex();
        _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    }
    if (force || from != _currentKeyFrame) {
        _currentKeyFrame = from;
        enterFrame(from, to, static_cast<int>(frameIndex));
    }
}

bool Timeline::enterFrame(Frame* frame, Frame* next, int frameIndex)
{
    const tessera::RefHold<Frame> holdFrame(frame);
    const tessera::RefHold<Frame> holdNext(next);
    const unsigned int edits = _frameEdits;
    frame->onEnterFrame(next, frameIndex);
    // An event frame's callback may have removed or added frames of this timeline.
    return _frameEdits == edits;
}

void Timeline::findPlace(Frame* entered, int reached)
{
    _placeEdits = _frameEdits;
    const int count = static_cast<int>(_frames.size());
    int at = -1;
    while (at + 1 < count && static_cast<int>(_frames.at(at + 1)->getFrameIndex()) <= reached) ++at;
    // The key frame applied stays only if it starts the span: another one was never entered.
    Frame* from = count == 0 ? nullptr : _frames.at(at < 0 ? 0 : at);
    _currentKeyFrame = from != nullptr && from == entered ? from : nullptr;
    if (at < 0) {
        // Before the first frame: the next move enters it, unless it was entered already.
        _fromIndex = _toIndex = 0;
        _currentKeyFrameIndex = 0;
        _betweenDuration = _currentKeyFrame != nullptr ? _currentKeyFrame->getFrameIndex() : 0;
        return;
    }
    _fromIndex = at;
    _toIndex = at + 1 == count ? 0 : at + 1;
    _currentKeyFrameIndex = from->getFrameIndex();
    _betweenDuration = at + 1 == count ? 0 : _frames.at(at + 1)->getFrameIndex() - _currentKeyFrameIndex;
}

void Timeline::advanceKeyFrame(unsigned int frameIndex)
{
    // Frames changed since the last move (by a script, or by an event of another timeline).
    if (_frameReached >= 0 && _placeEdits != _frameEdits) findPlace(_currentKeyFrame, _frameReached);
    _frameReached = static_cast<int>(frameIndex);
    // A walk cut short by an event that changed the frames goes on after the frame that raised
    // it, in the new list, to the step's end. Each walk starts past a later frame than the one
    // before, and not past the step's end, so the walks end.
    bool done = false;
    while (!done && !_frames.empty()) done = advanceThroughFrames(frameIndex);
}

bool Timeline::advanceThroughFrames(unsigned int frameIndex)
{
    if (_currentKeyFrameIndex <= frameIndex && frameIndex < _currentKeyFrameIndex + _betweenDuration) return true;
    const int count = static_cast<int>(_frames.size());
    Frame* from = nullptr;
    Frame* to = nullptr;
    if (frameIndex < _frames.at(0)->getFrameIndex()) {
        from = to = _frames.at(0);
        _currentKeyFrameIndex = 0;
        _betweenDuration = from->getFrameIndex();
    } else {
        if (frameIndex >= _frames.at(count - 1)->getFrameIndex()) {
            if (_currentKeyFrameIndex >= _frames.at(count - 1)->getFrameIndex()) return true;
            frameIndex = _frames.at(count - 1)->getFrameIndex();
        }
        // At most one lap: a walk that met no stopping frame in a whole lap (frames out of
        // order) would otherwise never end.
        for (int walked = 0; walked <= count; ++walked) {
            _fromIndex = _toIndex;
            if (_fromIndex < 0 || _fromIndex >= count) _fromIndex = 0;
            from = _frames.at(_fromIndex);
            _currentKeyFrameIndex = from->getFrameIndex();
            _toIndex = _fromIndex + 1 == count ? 0 : _fromIndex + 1;
            to = _frames.at(_toIndex);
            if (frameIndex == from->getFrameIndex() ||
                (from->getFrameIndex() < frameIndex && frameIndex < to->getFrameIndex())) {
                break;
            }
            if (from->isEnterWhenPassed() && !enterFrame(from, to, static_cast<int>(from->getFrameIndex()))) {
                findPlace(from, static_cast<int>(from->getFrameIndex()));
                // A step back walks round through the frames after the place: one of those that
                // changes the frames ends the step there (a handler adding frames after its own
                // would otherwise never let it end).
                return from->getFrameIndex() > frameIndex;
            }
        }
        if (_fromIndex == count - 1) to = from;
        _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    }
    _currentKeyFrame = from;
    if (enterFrame(from, to, static_cast<int>(frameIndex))) return true;
    findPlace(from, static_cast<int>(from->getFrameIndex()));
    return from->getFrameIndex() > frameIndex;
}

} // namespace timeline
} // namespace studio
