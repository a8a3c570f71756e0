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
    // the last key frame to the first.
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
    // Enters `frame`, both frames held; false when the frames of this timeline changed meanwhile.
    bool enterFrame(Frame* frame, Frame* next, int frameIndex);

    tessera::Vector<Frame*> _frames;
    Frame* _currentKeyFrame = nullptr; // not retained
    unsigned int _currentKeyFrameIndex = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    unsigned int _betweenDuration = 0;
    int _actionTag = 0;
    ActionTimeline* _actionTimeline = nullptr; // not retained
    tessera::Node* _node = nullptr;            // retained
};

} // namespace timeline
} // namespace studio
