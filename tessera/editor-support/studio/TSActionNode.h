/*
 * Declares the per-widget part of an animation, which ActionObject drives: it initialises a node
 * from JSON or from a binary tree, hands it the unit time, and then moves it to a time, plays,
 * stops and polls it. Frames sit in five lists, and the unit time turns a count of frame indices
 * into a length of time. The virtual methods let a subclass replace single stages.
 */
#pragma once
#include <rapidjson/document.h>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"
#include "tessera/editor-support/studio/TSActionFrame.h"

namespace tessera {
class Node;
class Sequence;
class Spawn;
} // namespace tessera

namespace studio {

class BinLoader;
struct stExpBinNode;

// The key frames of one widget of an older UI animation, one list per property (move, scale,
// rotation, fade, tint), turned into engine actions on the widget.
class ActionNode : public tessera::Ref {
public:
    static constexpr int kFrameListCount = 5;

    ActionNode();
    ~ActionNode() override;

    virtual bool updateToTime(float time);
    virtual void play();
    virtual void stop();
    virtual void initWithDictionary(const rapidjson::Value& value, tessera::Ref* root);
    virtual void initWithBinary(BinLoader* loader, stExpBinNode* node, tessera::Ref* root);
    // ActionObject polls this on each scheduled step and ends the run once every node returns
    // true.
    virtual bool isDoneOnce();
    virtual tessera::Node* getTargetNode();

    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setTarget(tessera::Ref* target);
    void insertFrame(int index, ActionFrame* frame);
    void addFrame(ActionFrame* frame);
    void deleteFrame(ActionFrame* frame);
    int firstFrameIndex() const;
    int lastFrameIndex() const;
    // The index is not checked: it must lie from 0 to 4, or the read leaves the array.
    const tessera::Vector<ActionFrame*>& getFrames(int list) const { return _frameLists[list]; }

protected:
    virtual void buildActions();
    virtual void runOnTarget();
    virtual void bindTargetFromRoot(tessera::Ref* root);
    virtual void applyFrameEasing(float duration, float fraction, ActionFrame* source, ActionFrame* destination);

private:
    float _unitTime = 0.1f;
    int _actionTag = 0;
    tessera::Spawn* _actionSpawn = nullptr;
    tessera::Sequence* _action = nullptr;
    tessera::Ref* _target = nullptr;
    tessera::Vector<ActionFrame*> _frameLists[kFrameListCount];
};

} // namespace studio
