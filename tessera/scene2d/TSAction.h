#pragma once

#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

class Node;
class ActionInterval;

// Changes one node over time: started on a target, stepped once per frame by the
// action manager until done, then stopped. Actions never retain their target; whoever
// runs an action (the action manager, a composite) retains the action.
class Action : public Ref, public Clonable {
public:
    static constexpr int INVALID_TAG = -1;

    ~Action() override;

    virtual std::string description() const;
    // A new, autoreleased, unstarted action with the same parameters; null here.
    Action* clone() const override { return nullptr; }
    // A new, autoreleased action doing the opposite change, or null when there is none.
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // dt: the frame's time in seconds.
    virtual void step(float dt);
    // t: progress, 0 at the start and 1 at the end (composites may pass values outside).
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* target) { _originalTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }

protected:
    Action();

    // Offers `action`'s coming update with progress *t to an object-owning script engine
    // first; true when the engine consumed it (the update is then skipped). Only script
    // type 2 asks; the engine may change *t.
    bool scriptConsumesUpdate(Action* action, float* t) const;
    // A part's update can run a script that starts this action again (on any node): the
    // composite then leaves the new start's state alone. Compare with `_starts` taken before.
    bool restartedSince(unsigned int starts) const { return _starts != starts; }

    Node* _originalTarget;  // not retained; the node of the last start
    Node* _target;          // not retained; null once stopped
    int _tag;
    unsigned int _flags;
    int _scriptType;        // of the script engine installed at construction
    unsigned int _starts = 0;
    // Inside a step, or inside an update that updates parts or calls a script: a step or an
    // update asked for meanwhile (by a script the action calls) is refused (StepGuard).
    bool _inStep = false;
    bool _inUpdate = false;
};

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() : _duration(0) {}

    float _duration;
};

// Keeps its target positioned so that the followed node stays mid-screen, optionally
// limited to a world rectangle. Done when the followed node stops running. Without a followed
// node (made by new, or given null, which logs) it is done at once, moves nothing and has no
// clone or reverse.
class Follow : public Action {
public:
    // Rect::ZERO means no limits.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);
    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);
    ~Follow() override;

    bool isBoundarySet() const { return _boundarySet; }
    // Stores the flag only; the boundaries are not recomputed.
    void setBoundarySet(bool value) { _boundarySet = value; }

    Follow* clone() const override;
    Follow* reverse() const override;
    void step(float dt) override;
    bool isDone() const override;
    void stop() override;

protected:
    Follow();

    Node* _followedNode;  // retained
    bool _boundarySet;
    bool _boundaryFullyCovered;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;  // points
    float _leftBoundary;
    float _rightBoundary;
    float _topBoundary;
    float _bottomBoundary;
    Rect _worldRect;
};

} // namespace tessera
