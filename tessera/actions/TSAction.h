#pragma once
// Minimal version for now: the action contract only; the action kinds come later.

#include <string>

#include "tessera/core/TSRef.h"

namespace tessera {

class Node;

// Changes one node over time: started on a target, stepped once per frame by the
// action manager until done, then stopped.
class Action : public Ref, public Clonable {
public:
    static const int INVALID_TAG = -1;

    ~Action() override;

    virtual std::string description() const;
    Action* clone() const override { return nullptr; }
    virtual Action* reverse() const { return nullptr; }
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // dt: the frame's time in seconds.
    virtual void step(float dt);
    // t: progress, 0 at the start and 1 at the end.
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

    Node* _originalTarget;  // not retained
    Node* _target;          // not retained; null once stopped
    int _tag;
    unsigned int _flags;
    int _scriptType;
};

} // namespace tessera
