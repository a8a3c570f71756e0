#include "tessera/editor-support/studio/timeline/TSTimeline.h"

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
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
    const tessera::RefHold<Timeline> hold(this);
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
    frame->setTimeline(this);
}

void Timeline::insertFrame(Frame* frame, int index)
{
    if (index < 0 || index > _frames.size()) {
        tessera::log("Timeline: cannot insert a frame at %d of %zd", index, _frames.size());
        return;
    }
    _frames.insert(index, frame);
    frame->setTimeline(this);
}

void Timeline::removeFrame(Frame* frame)
{
    if (frame == nullptr) return;
    frame->setTimeline(nullptr);
    if (_currentKeyFrame == frame) _currentKeyFrame = nullptr;
    _frames.eraseObject(frame);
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
    const ssize_t count = _frames.size();
    frame->onEnterFrame(next, frameIndex);
    // An event frame's callback may have removed or added frames of this timeline.
    return _frames.size() == count && frame->getTimeline() == this && next->getTimeline() == this;
}

void Timeline::advanceKeyFrame(unsigned int frameIndex)
{
    if (_currentKeyFrameIndex <= frameIndex && frameIndex < _currentKeyFrameIndex + _betweenDuration) return;
    const int count = static_cast<int>(_frames.size());
    Frame* from = nullptr;
    Frame* to = nullptr;
    if (frameIndex < _frames.at(0)->getFrameIndex()) {
        from = to = _frames.at(0);
        _currentKeyFrameIndex = 0;
        _betweenDuration = from->getFrameIndex();
    } else {
        if (frameIndex >= _frames.at(count - 1)->getFrameIndex()) {
            if (_currentKeyFrameIndex >= _frames.at(count - 1)->getFrameIndex()) return;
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
                // The frames changed under the walk: the next step goes on from the frame after this one.
                _currentKeyFrame = nullptr;
                _betweenDuration = 0;
                return;
            }
        }
        if (_fromIndex == count - 1) to = from;
        _betweenDuration = to->getFrameIndex() - from->getFrameIndex();
    }
    _currentKeyFrame = from;
    enterFrame(from, to, static_cast<int>(frameIndex));
}

} // namespace timeline
} // namespace studio
