#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/studio/timeline/TSFrame.h"

namespace studio {
namespace timeline {

class ActionTimeline;

// One track: the key frames of one property of one node, in ascending frame index order
// (kept so by whoever adds them), and the action tag naming that node.
class Timeline : public tessera::Ref {
public:
    static Timeline* create();
    ~Timeline() override;

    // Jumps to any frame index (halving search).
    virtual void gotoFrame(int frameIndex);
    // Moves forward from the current span, entering passed frames that ask for it; wraps from
    // the last key frame to the first. Ignored, with a log line, inside a step of this
    // timeline (from an event frame's callback).
    virtual void stepToFrame(int frameIndex);

    virtual const tessera::Vector<Frame*>& getFrames() const { return _frames; }
    virtual void addFrame(Frame* frame);
    // index: 0 to the frame count.
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { _actionTag = tag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual void setNode(tessera::Node* node);
    virtual tessera::Node* getNode() const { return _node; }
    virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

    virtual Timeline* clone();

protected:
    virtual void applyAtFrame(unsigned int frameIndex);
    virtual void seekKeyFrame(unsigned int frameIndex);
    virtual void advanceKeyFrame(unsigned int frameIndex);
    // One walk over the frames as they are; false when an event changed them under it (the
    // place is then found again in the new list).
    bool advanceThroughFrames(unsigned int frameIndex);
    // Enters `frame`, both frames held; false when the frames of this timeline changed meanwhile.
    bool enterFrame(Frame* frame, Frame* next, int frameIndex);
    // The place in the frames as they are now, past every frame up to `reached`: the span of the
    // last of them, the walk going on with the frame after it. `entered` (the frame entered
    // last) stays the current key frame if it starts that span.
    void findPlace(Frame* entered, int reached);

    tessera::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr; // not retained
    unsigned int _currentKeyFrameIndex = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    unsigned int _betweenDuration = 0;
    // Counts the changes of _frames; the place above was found in the list as it was at
    // _placeEdits, and is found again when the two differ.
    unsigned int _frameEdits = 0;
    unsigned int _placeEdits = 0;
    int _frameReached = -1; // the frame index of the last move; -1 before the first
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr; // not retained
    tessera::Node* _node = nullptr;            // retained
    bool _stepping = false;                    // inside stepToFrame
};

} // namespace timeline
} // namespace studio
