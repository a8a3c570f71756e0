#pragma once
// Actions that move a progress timer's percentage (0 to 100). On a node that is not a
// ProgressTimer they do nothing but time out (one log line at the start).

#include "tessera/actions/TSActionInterval.h"

namespace tessera {

class ProgressTimer;

// From the timer's percentage at the start to a target.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);

    ProgressTo* clone() const override;
    // None: null.
    ProgressTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    ProgressTo() : _to(0), _from(0) {}

    float _to;
    float _from;
};

// From a given percentage to another; the timer jumps to the first at the first update.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    ProgressFromTo* clone() const override;
    ProgressFromTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    ProgressFromTo() : _to(0), _from(0) {}

    float _to;
    float _from;
};

} // namespace tessera
