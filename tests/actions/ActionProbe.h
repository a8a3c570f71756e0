#pragma once
// Actions that record what their drivers do to them, for the action tests.

#include <cstdio>
#include <string>
#include <vector>

#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"

namespace tessera {
namespace testing {

using CallLog = std::vector<std::string>;

inline std::string updateEntry(const std::string& name, float t) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s.update(%g)", name.c_str(), t);
    return text;
}

// An interval action that logs start, update (with its progress) and stop.
class ProbeInterval : public ActionInterval {
public:
    static ProbeInterval* create(float duration, CallLog* log, const std::string& name) {
        auto* ret = new ProbeInterval();
        ret->initWithDuration(duration);
        ret->_log = log;
        ret->_name = name;
        ret->autorelease();
        return ret;
    }
    ProbeInterval* clone() const override { return create(_duration, _log, _name + "'"); }
    ProbeInterval* reverse() const override { return create(_duration, _log, _name + "~"); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        _log->push_back(_name + ".start");
    }
    void update(float t) override {
        _log->push_back(updateEntry(_name, t));
        lastT = t;
    }
    void stop() override {
        _log->push_back(_name + ".stop");
        ActionInterval::stop();
    }

    float lastT = -1;

private:
    CallLog* _log = nullptr;
    std::string _name;
};

// An instant action that logs the same way.
class ProbeInstant : public ActionInstant {
public:
    static ProbeInstant* create(CallLog* log, const std::string& name) {
        auto* ret = new ProbeInstant();
        ret->_log = log;
        ret->_name = name;
        ret->autorelease();
        return ret;
    }
    ProbeInstant* clone() const override { return create(_log, _name + "'"); }
    ProbeInstant* reverse() const override { return create(_log, _name + "~"); }
    void startWithTarget(Node* target) override {
        ActionInstant::startWithTarget(target);
        _log->push_back(_name + ".start");
    }
    void update(float t) override { _log->push_back(updateEntry(_name, t)); }
    void stop() override {
        _log->push_back(_name + ".stop");
        ActionInstant::stop();
    }

private:
    CallLog* _log = nullptr;
    std::string _name;
};

// Steps an action the way the action manager does, without one.
inline void runFrames(Action* action, int frames, float dt = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) action->step(dt);
}

} // namespace testing
} // namespace tessera
