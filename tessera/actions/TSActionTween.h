#pragma once
// Animates one named float of its target without knowing it: the target hears every
// value with the property's key and decides what the key means.

#include <string>

#include "tessera/actions/TSActionInterval.h"

namespace tessera {

// What a node implements, beside its node class, to be the target of an ActionTween.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() {}
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

// Hands the target from at t = 0 and exactly to at t = 1. A target that is not a tween
// delegate hears nothing (one log line at the start).
class ActionTween : public ActionInterval {
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);
    bool initWithDuration(float duration, const std::string& key, float from, float to);

    void startWithTarget(Node* target) override;
    void update(float dt) override;
    // from and to exchanged.
    ActionTween* reverse() const override;
    ActionTween* clone() const override;

protected:
    ActionTween() : _from(0), _to(0), _delta(0) {}

    std::string _key;
    float _from;
    float _to;
    float _delta;  // to - from, set at every start
};

} // namespace tessera
