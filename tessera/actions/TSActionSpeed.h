#pragma once

#include "tessera/scene2d/TSAction.h"

namespace tessera {

// Runs an interval action faster (factor > 1) or slower. Without one (made by new, or given
// null) it is an empty action, done at once; its clone and reverse are then null.
class Speed : public Action {
public:
    static Speed* create(ActionInterval* action, float speed);
    // Retains `action`; an inner action held before is not released.
    bool initWithAction(ActionInterval* action, float speed);
    ~Speed() override;

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    // Null when the inner action has no reverse.
    Speed* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;

protected:
    Speed();

    float _speed;
    ActionInterval* _innerAction;  // retained
};

} // namespace tessera
