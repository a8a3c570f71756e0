/*
 * Turns elapsed time into progress from 0 to 1 and applies that progress to a node or to other
 * actions. step computes the progress and update applies it. Sequence, Spawn, Repeat, ReverseTime
 * and TargetedAction retain their parts, start them, and drive them through update with remapped
 * progress, while RepeatForever steps its action so that leftover time can carry over. Before a
 * part is updated, scriptConsumesUpdate is offered the progress, and a true result replaces the
 * update. Actions that change a node read its current state in startWithTarget, so that call has
 * to come before update.
 */
#include "tessera/actions/TSActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>

#include "tessera/actions/TSActionInstant.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

// ActionInterval

bool ActionInterval::initWithDuration(float d) {
    // A zero duration becomes the smallest step above it, so divisions by _duration in Sequence
    // and Repeat stay finite.
    _duration = d == 0 ? FLT_EPSILON : d;
    _elapsed = 0;
    _firstTick = true;
    return true;
}

// _elapsed advances in step alone. A plain interval that a parent drives through update keeps
// _elapsed at 0 and so does not report itself done, even after update(1).
bool ActionInterval::isDone() const { return _elapsed >= _duration; }

// Resets the clock so the same object can run again; the next step then counts as a first frame
// once more.
void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    // Asked again by a script a part calls, it would count the frame's time twice.
    const StepGuard guard(this, _inStep, "Action: step");
    if (!guard.entered()) return;
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0;  // the first frame shows progress 0 whatever its length
    } else {
        _elapsed += dt;
    }
    // For a 2 s action, 0.5 s elapsed gives 0.25. The lower bound keeps the divisor positive even
    // for a negative duration.
    const float r = _elapsed / std::max(_duration, FLT_EPSILON);
    float t;
    // NaN fails every ordinary comparison, so it is tested by name and treated as finished rather
    // than passed on to update.
    if (r >= 1 || std::isnan(r)) {
        t = 1;
    } else if (r > 0) {
        t = r;
    } else {
        t = 0;
    }
    // The hook gets a copy: a value the script writes there does not reach update, which still
    // receives t.
    float offered = t;
    if (!scriptConsumesUpdate(this, &offered)) update(t);
}

void ActionInterval::stop() { FiniteTimeAction::stop(); }

// ExtraAction

ExtraAction* ExtraAction::create() {
    auto* ret = new ExtraAction();
    ret->autorelease();
    return ret;
}

ExtraAction* ExtraAction::clone() const { return ExtraAction::create(); }

ExtraAction* ExtraAction::reverse() const { return ExtraAction::create(); }

// Does nothing by design: Sequence::init and Spawn::init use this action as the second part when
// they are given a single one.
void ExtraAction::update(float) {}

namespace {

// Collects a null-terminated argument list.
Vector<FiniteTimeAction*> collectArguments(FiniteTimeAction* first, va_list args) {
    Vector<FiniteTimeAction*> list;
    for (FiniteTimeAction* action = first; action != nullptr;
         action = va_arg(args, FiniteTimeAction*)) {
        list.pushBack(action);
    }
    return list;
}

} // namespace

// Sequence

Sequence::Sequence() : _actions{nullptr, nullptr}, _split(0), _last(-1) {}

Sequence::~Sequence() {
    TS_SAFE_RELEASE(_actions[0]);
    TS_SAFE_RELEASE(_actions[1]);
}

Sequence* Sequence::create(FiniteTimeAction* action1, ...) {
    if (action1 == nullptr) return nullptr;
    va_list args;
    va_start(args, action1);
    Vector<FiniteTimeAction*> list = collectArguments(action1, args);
    va_end(args);
    return Sequence::create(list);
}

// An empty list gives a sequence without parts: its duration is not set here, and update returns
// at once.
Sequence* Sequence::create(const Vector<FiniteTimeAction*>& arrayOfActions) {
    auto* ret = new Sequence();
    ret->init(arrayOfActions);
    ret->autorelease();
    return ret;
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo) {
    auto* ret = new Sequence();
    ret->initWithTwoActions(actionOne, actionTwo);
    ret->autorelease();
    return ret;
}

// Folds the list into nested pairs from the left: a, b, c, d becomes ((a, b), c), d. Each pair is
// a Sequence whose duration is the sum of its parts, so update has just two parts and one split
// point to handle.
bool Sequence::init(const Vector<FiniteTimeAction*>& arrayOfActions) {
    const ssize_t count = arrayOfActions.size();
    if (count == 0) return true;
    if (count == 1) return initWithTwoActions(arrayOfActions.at(0), ExtraAction::create());
    FiniteTimeAction* prev = arrayOfActions.at(0);
    for (ssize_t i = 1; i < count - 1; ++i) {
        prev = createWithTwoActions(prev, arrayOfActions.at(i));
    }
    return initWithTwoActions(prev, arrayOfActions.at(count - 1));
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo) {
    if (actionOne == nullptr || actionTwo == nullptr) {
        log("Sequence: a part is missing");
        return false;
    }
    ActionInterval::initWithDuration(actionOne->getDuration() + actionTwo->getDuration());
    // Both new parts are retained before the old ones are released, so initialising again with a
    // part already held does not destroy it.
    actionOne->retain();
    actionTwo->retain();
    TS_SAFE_RELEASE(_actions[0]);
    TS_SAFE_RELEASE(_actions[1]);
    _actions[0] = actionOne;
    _actions[1] = actionTwo;
    return true;
}

// An empty sequence clones to another empty one. If either part has no clone (the base
// ActionInstant returns null), the whole clone is null rather than half a sequence.
Sequence* Sequence::clone() const {
    if (_actions[0] == nullptr || _actions[1] == nullptr) return Sequence::create(Vector<FiniteTimeAction*>());
    FiniteTimeAction* first = _actions[0]->clone();
    FiniteTimeAction* second = _actions[1]->clone();
    if (first == nullptr || second == nullptr) return nullptr;
    return createWithTwoActions(first, second);
}

// Reverses each part and also swaps their order, so the last movement is undone first. One part
// without a reverse makes the result null.
Sequence* Sequence::reverse() const {
    if (_actions[0] == nullptr || _actions[1] == nullptr) return nullptr;
    FiniteTimeAction* second = _actions[1]->reverse();
    FiniteTimeAction* first = _actions[0]->reverse();
    if (second == nullptr || first == nullptr) return nullptr;
    return createWithTwoActions(second, first);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // _split is the share of the total taken by the first part: 1 s followed by 3 s gives 0.25.
    // Two instant parts give 0 / FLT_EPSILON = 0, so the second part is chosen from the first
    // update on.
    _split = _actions[0] ? _actions[0]->getDuration() / _duration : 0;
    // -1 means that no part has been started in this run; update and stop both rely on it.
    _last = -1;
}

// Stops only the part that is under way; update has already stopped the other one if it ran.
void Sequence::stop() {
    if (_last != -1 && _actions[_last] != nullptr) _actions[_last]->stop();
    ActionInterval::stop();
}

// Picks the part that t falls in, finishes or rewinds the other one if it was left behind, then
// starts the chosen part if it is new and passes it its own progress. With a split of 0.25, t =
// 0.1 gives the first part 0.4 and t = 0.5 gives the second (0.5 - 0.25) / 0.75, about 0.33.
void Sequence::update(float t) {
    // Asked again by a script a part calls, it would run the other parts inside this one.
    const StepGuard guard(this, _inUpdate, "Action: update");
    if (!guard.entered()) return;
    if (_actions[0] == nullptr || _actions[1] == nullptr) return;
    // Remembered before any part runs, because a part may call code that starts this sequence
    // again.
    const unsigned int starts = _starts;
    int found;
    float newT;
    if (t < _split) {
        found = 0;
        // With a split of 0 this branch is reached only for a negative t, and the test avoids
        // dividing by zero.
        newT = _split != 0 ? t / _split : 1;
        if (_last == 1) {
            // Moving backwards out of the second part (under a reversing parent).
            float zero = 0;
            if (!scriptConsumesUpdate(_actions[1], &zero)) _actions[1]->update(0);
            _actions[1]->stop();
        }
    } else {
        found = 1;
        // A split of 1 means the second part takes no measurable share; without the test, t = 1
        // would compute 0 / 0.
        newT = _split == 1 ? 1 : (t - _split) / (1 - _split);
        if (_last == -1) {
            // The first part was jumped over without ever being started.
            _actions[0]->startWithTarget(_target);
            float one = 1;
            if (!scriptConsumesUpdate(_actions[0], &one)) _actions[0]->update(1);
            _actions[0]->stop();
        } else if (_last == 0) {
            // The first part may last have been updated at, say, 0.9, so it is brought to exactly
            // 1 before it is stopped and the second part reads the node's state.
            float one = 1;
            if (!scriptConsumesUpdate(_actions[0], &one)) _actions[0]->update(1);
            _actions[0]->stop();
        }
    }

    FiniteTimeAction* part = _actions[found];
    // Keeps a finished part from acting again at every later update: an instant second part, whose
    // isDone is true at once, fires one time. An interval part does not stop here, since its
    // _elapsed stays 0 under a parent.
    if (found == _last && part->isDone()) return;
    // Started only on entering the part, so a relative move takes its start values from where the
    // part before it left the node.
    if (found != _last) part->startWithTarget(_target);
    float offered = newT;
    if (!scriptConsumesUpdate(part, &offered)) part->update(newT);
    // After a restart, _last was set back to -1 by startWithTarget; writing found over it would
    // make the new run skip starting its part.
    if (restartedSince(starts)) return;
    _last = found;
}

// Spawn

Spawn::Spawn() : _one(nullptr), _two(nullptr) {}

Spawn::~Spawn() {
    TS_SAFE_RELEASE(_one);
    TS_SAFE_RELEASE(_two);
}

Spawn* Spawn::create(FiniteTimeAction* action1, ...) {
    if (action1 == nullptr) return nullptr;
    va_list args;
    va_start(args, action1);
    Vector<FiniteTimeAction*> list = collectArguments(action1, args);
    va_end(args);
    return Spawn::create(list);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& arrayOfActions) {
    auto* ret = new Spawn();
    ret->init(arrayOfActions);
    ret->autorelease();
    return ret;
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2) {
    auto* ret = new Spawn();
    ret->initWithTwoActions(action1, action2);
    ret->autorelease();
    return ret;
}

// Folds the list into nested pairs as Sequence::init does, here with each pair running side by
// side and lasting as long as its longer part.
bool Spawn::init(const Vector<FiniteTimeAction*>& arrayOfActions) {
    const ssize_t count = arrayOfActions.size();
    if (count == 0) return true;
    if (count == 1) return initWithTwoActions(arrayOfActions.at(0), ExtraAction::create());
    FiniteTimeAction* prev = arrayOfActions.at(0);
    for (ssize_t i = 1; i < count - 1; ++i) {
        prev = createWithTwoActions(prev, arrayOfActions.at(i));
    }
    return initWithTwoActions(prev, arrayOfActions.at(count - 1));
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2) {
    if (action1 == nullptr || action2 == nullptr) {
        log("Spawn: a part is missing");
        return false;
    }
    const float d1 = action1->getDuration();
    const float d2 = action2->getDuration();
    ActionInterval::initWithDuration(std::max(d1, d2));
    FiniteTimeAction* one = action1;
    FiniteTimeAction* two = action2;
    // Pad the shorter part so that both last as long as the spawn.
    if (d1 > d2) {
        // With 3 s and 1 s, the second part becomes a sequence of itself and a 2 s delay. Equal
        // lengths let update hand the same t to both: at t = 0.25 the short part is at 0.75, as it
        // should be after 0.75 s.
        two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
    }
    // The padded part is a new autoreleased sequence, so the spawn needs its own reference, and it
    // takes it before dropping the old parts.
    one->retain();
    two->retain();
    TS_SAFE_RELEASE(_one);
    TS_SAFE_RELEASE(_two);
    _one = one;
    _two = two;
    return true;
}

Spawn* Spawn::clone() const {
    if (_one == nullptr || _two == nullptr) return Spawn::create(Vector<FiniteTimeAction*>());
    FiniteTimeAction* one = _one->clone();
    FiniteTimeAction* two = _two->clone();
    if (one == nullptr || two == nullptr) return nullptr;
    return createWithTwoActions(one, two);
}

// The stored parts already include their padding. A padded part is a sequence, so its reverse puts
// the delay first: a 1 s part in a 3 s spawn runs backwards during the last second, mirroring the
// forward run.
Spawn* Spawn::reverse() const {
    if (_one == nullptr || _two == nullptr) return nullptr;
    FiniteTimeAction* one = _one->reverse();
    FiniteTimeAction* two = _two->reverse();
    if (one == nullptr || two == nullptr) return nullptr;
    return createWithTwoActions(one, two);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_one) _one->startWithTarget(target);
    if (_two) _two->startWithTarget(target);
}

void Spawn::stop() {
    if (_one) _one->stop();
    if (_two) _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    // Asked again by a script a part calls, it would run the other part inside this one.
    const StepGuard guard(this, _inUpdate, "Action: update");
    if (!guard.entered()) return;
    // The first part may restart the spawn through a script; the second is then skipped, since t
    // belongs to the run that was abandoned.
    const unsigned int starts = _starts;
    if (_one) {
        float offered = t;
        if (!scriptConsumesUpdate(_one, &offered)) _one->update(t);
    }
    if (_two && !restartedSince(starts)) {
        float offered = t;
        if (!scriptConsumesUpdate(_two, &offered)) _two->update(t);
    }
}

// Repeat

Repeat::Repeat() : _times(0), _total(0), _nextDt(0), _actionInstant(false), _innerAction(nullptr) {}

Repeat::~Repeat() { TS_SAFE_RELEASE(_innerAction); }

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    auto* ret = new Repeat();
    ret->initWithAction(action, times);
    ret->autorelease();
    return ret;
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    if (action == nullptr) {
        log("Repeat: no action to repeat");
        return false;
    }
    // The total covers all repetitions: a 1 s action repeated 3 times lasts 3 s, so each
    // repetition takes a third of this action's progress.
    ActionInterval::initWithDuration(static_cast<float>(times) * action->getDuration());
    _times = times;
    action->retain();
    TS_SAFE_RELEASE(_innerAction);
    _innerAction = action;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    // An instant inner action only acts on restarts: one fewer than asked. A count of 0
    // would wrap around to run forever, so it stays 0.
    if (_actionInstant && _times > 0) --_times;
    _total = 0;
    return true;
}

void Repeat::setInnerAction(FiniteTimeAction* action) {
    if (_innerAction == action) return;
    if (action) action->retain();
    TS_SAFE_RELEASE(_innerAction);
    _innerAction = action;
}

Repeat* Repeat::clone() const {
    FiniteTimeAction* inner = _innerAction ? _innerAction->clone() : nullptr;
    return inner ? Repeat::create(inner, _times) : nullptr;
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* inner = _innerAction ? _innerAction->reverse() : nullptr;
    return inner ? Repeat::create(inner, _times) : nullptr;
}

// _nextDt is the progress at which the current repetition ends, and _total counts those completed.
// Both go back to the first repetition here, and the inner action is started so that update can
// use it straight away.
void Repeat::startWithTarget(Node* target) {
    _total = 0;
    _nextDt = _innerAction ? _innerAction->getDuration() / _duration : 0;
    ActionInterval::startWithTarget(target);
    if (_innerAction) _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    if (_innerAction) _innerAction->stop();
    ActionInterval::stop();
}

// Completes every repetition that ends before t, then shows the current one at its partial
// progress. The tests after the loop settle the end of the run, where rounding can put the last
// threshold slightly above or below 1.
void Repeat::update(float t) {
    // Asked again by a script its action calls, it would run repetitions inside this one.
    const StepGuard guard(this, _inUpdate, "Action: update");
    if (!guard.entered()) return;
    FiniteTimeAction* inner = _innerAction;
    if (inner == nullptr) return;
    const unsigned int starts = _starts;
    const float share = inner->getDuration() / _duration;
    if (t >= _nextDt) {
        bool lastCompleted = false;
        // A loop, because one long frame can pass several ends. With 3 repetitions and t going
        // from 0.1 to 0.8, it completes the first at 1/3 and the second at 2/3, and leaves the
        // third running.
        while (t > _nextDt && _total < _times) {
            float one = 1;
            if (!scriptConsumesUpdate(inner, &one)) inner->update(1);
            // The counters now belong to the new run; counting this repetition or restarting the
            // inner action would disturb it.
            if (restartedSince(starts)) return;
            ++_total;
            inner->stop();
            if (_total == _times) {
                // The threshold product can round below 1: never begin a repetition
                // past the count.
                lastCompleted = true;
                break;
            }
            inner->startWithTarget(_target);
            // Computed from the count rather than by adding share each time, so rounding errors do
            // not pile up over many repetitions.
            _nextDt = share * static_cast<float>(_total + 1);
        }
        // Guards against a float error that would leave the last repetition uncounted.
        if (t >= 1.0f && _total < _times) ++_total;
        // After lastCompleted the inner action has already been brought to 1 and stopped; going on
        // would do both a second time.
        if (_actionInstant || lastCompleted) return;
        // Reached when t is 1 and the line above has counted the last repetition: the loop did not
        // run its end, so it is brought to 1 and stopped here.
        if (_total == _times) {
            float one = 1;
            if (!scriptConsumesUpdate(inner, &one)) inner->update(1);
            inner->stop();
        } else {
            // Progress within the current repetition, in the inner action's own units.
            const float innerT = share > 0 ? (t - (_nextDt - share)) / share : t;
            float offered = innerT;
            if (!scriptConsumesUpdate(inner, &offered)) inner->update(innerT);
        }
    } else {
        // No end is crossed in this update, so the fraction of t × _times is the progress within
        // the repetition: t = 0.2 with 3 repetitions gives 0.6.
        const float innerT = fmodf(t * static_cast<float>(_times), 1.0f);
        float offered = innerT;
        if (!scriptConsumesUpdate(inner, &offered)) inner->update(innerT);
    }
}

// Goes by the count of completed repetitions, not by elapsed time as the base class does.
bool Repeat::isDone() const { return _total == _times; }

// RepeatForever

RepeatForever::RepeatForever() : _innerAction(nullptr) {}

RepeatForever::~RepeatForever() { TS_SAFE_RELEASE(_innerAction); }

RepeatForever* RepeatForever::create(ActionInterval* action) {
    auto* ret = new RepeatForever();
    ret->initWithAction(action);
    ret->autorelease();
    return ret;
}

bool RepeatForever::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        log("RepeatForever: no action to repeat");
        return false;
    }
    action->retain();
    TS_SAFE_RELEASE(_innerAction);
    _innerAction = action;
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action) {
    if (_innerAction == action) return;
    // Releasing first is fine here because the test above has ruled out the same action.
    TS_SAFE_RELEASE(_innerAction);
    _innerAction = action;
    if (_innerAction) _innerAction->retain();
}

RepeatForever* RepeatForever::clone() const {
    ActionInterval* inner = _innerAction ? _innerAction->clone() : nullptr;
    return inner ? RepeatForever::create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* inner = _innerAction ? _innerAction->reverse() : nullptr;
    return inner ? RepeatForever::create(inner) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_innerAction) _innerAction->startWithTarget(target);
}

void RepeatForever::stop() { Action::stop(); }

// Steps the inner action with real time instead of passing progress on, so its own _elapsed shows
// how far it ran past its end.
void RepeatForever::step(float dt) {
    // Asked again by a script its action calls, it would start the next run inside this one.
    const StepGuard guard(this, _inStep, "Action: step");
    if (!guard.entered()) return;
    if (_innerAction == nullptr) return;
    _innerAction->step(dt);
    if (_innerAction->isDone()) {
        const float duration = _innerAction->getDuration();
        float diff = _innerAction->getElapsed() - duration;
        // A frame longer than a whole further cycle keeps just the remainder: with a 1 s action
        // and 2.5 s left over, 0.5 s goes into the next cycle.
        if (diff > duration) diff = fmodf(diff, duration);
        // Carry the overshoot into the next cycle so repeated animations do not drift.
        _innerAction->startWithTarget(_target);
        // The first step after a start ignores its dt, so this empty one uses it up; otherwise the
        // overshoot in the next line would be lost.
        _innerAction->step(0);
        _innerAction->step(diff);
    }
}

// Never done while it has something to repeat.
bool RepeatForever::isDone() const { return _innerAction == nullptr; }

// The work happens in step, so a parent that only passes progress through update does not advance
// the inner action.
void RepeatForever::update(float) {}

// DelayTime

DelayTime* DelayTime::create(float d) {
    auto* ret = new DelayTime();
    ret->initWithDuration(d);
    ret->autorelease();
    return ret;
}

DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }

DelayTime* DelayTime::reverse() const { return DelayTime::create(_duration); }

// Waiting needs no work: step counts the time, or a parent such as Sequence gives the delay its
// share of the progress.
void DelayTime::update(float) {}

// ReverseTime

ReverseTime::ReverseTime() : _other(nullptr) {}

ReverseTime::~ReverseTime() { TS_SAFE_RELEASE(_other); }

// Plays a clone, so the caller's action keeps its own state and can be used elsewhere.
// initWithAction itself makes no copy and retains exactly the action it is given.
ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    auto* ret = new ReverseTime();
    // An action without a clone (a bare ease) leaves it empty.
    ret->initWithAction(action ? action->clone() : nullptr);
    ret->autorelease();
    return ret;
}

bool ReverseTime::initWithAction(FiniteTimeAction* action) {
    if (action == nullptr) {
        log("ReverseTime: no action to play backwards");
        return false;
    }
    ActionInterval::initWithDuration(action->getDuration());
    action->retain();
    TS_SAFE_RELEASE(_other);
    _other = action;
    return true;
}

ReverseTime* ReverseTime::clone() const {
    FiniteTimeAction* copy = _other ? _other->clone() : nullptr;
    if (copy == nullptr) return nullptr;
    auto* ret = new ReverseTime();
    ret->initWithAction(copy);
    ret->autorelease();
    return ret;
}

// Playing backwards twice is playing forwards, so the reverse is a plain copy of the inner action.
// A copy that is not an interval is wrapped in a Sequence to fit the return type.
ActionInterval* ReverseTime::reverse() const {
    FiniteTimeAction* copy = _other ? _other->clone() : nullptr;
    if (copy == nullptr) return nullptr;
    if (auto* interval = dynamic_cast<ActionInterval*>(copy)) return interval;
    return Sequence::create(copy, nullptr);
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_other) _other->startWithTarget(target);
}

void ReverseTime::stop() {
    if (_other) _other->stop();
    ActionInterval::stop();
}

// As t goes from 0 to 1 the inner action sees 1 down to 0. A Sequence inside therefore gets its
// end first, and enters its second part before its first.
void ReverseTime::update(float t) {
    if (_other == nullptr) return;
    float offered = 1 - t;
    if (!scriptConsumesUpdate(_other, &offered)) _other->update(1 - t);
}

// TargetedAction

TargetedAction::TargetedAction() : _action(nullptr), _forcedTarget(nullptr) {}

TargetedAction::~TargetedAction() {
    TS_SAFE_RELEASE(_forcedTarget);
    TS_SAFE_RELEASE(_action);
}

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    auto* ret = new TargetedAction();
    ret->initWithTarget(target, action);
    ret->autorelease();
    return ret;
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action) {
    if (action == nullptr) {
        log("TargetedAction: no action to run");
        return false;
    }
    ActionInterval::initWithDuration(action->getDuration());
    // The forced target is retained, so the node outlives its removal from the scene for as long
    // as this action exists.
    setForcedTarget(target);
    action->retain();
    TS_SAFE_RELEASE(_action);
    _action = action;
    return true;
}

void TargetedAction::setForcedTarget(Node* forcedTarget) {
    if (_forcedTarget == forcedTarget) return;
    if (forcedTarget) forcedTarget->retain();
    TS_SAFE_RELEASE(_forcedTarget);
    _forcedTarget = forcedTarget;
}

TargetedAction* TargetedAction::clone() const {
    FiniteTimeAction* copy = _action ? _action->clone() : nullptr;
    return copy ? create(_forcedTarget, copy) : nullptr;
}

TargetedAction* TargetedAction::reverse() const {
    FiniteTimeAction* reversed = _action ? _action->reverse() : nullptr;
    return reversed ? create(_forcedTarget, reversed) : nullptr;
}

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The inner action is bound to the forced node; the node this action was started on becomes
    // its own _target and is not passed on.
    if (_action) _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() {
    if (_action) _action->stop();
}

void TargetedAction::update(float t) {
    if (_action == nullptr) return;
    float offered = t;
    if (!scriptConsumesUpdate(_action, &offered)) _action->update(t);
}

bool TargetedAction::isDone() const { return _action == nullptr || _action->isDone(); }

// MoveBy, MoveTo

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    return MoveBy::create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    auto* ret = new MoveBy();
    ret->initWithDuration(duration, deltaPosition);
    ret->autorelease();
    return ret;
}

bool MoveBy::initWithDuration(float duration, const Vec2& deltaPosition) {
    return initWithDuration(duration, Vec3(deltaPosition.x, deltaPosition.y, 0));
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const { return MoveBy::create(_duration, _positionDelta); }

MoveBy* MoveBy::reverse() const { return MoveBy::create(_duration, -_positionDelta); }

// A null target (started bare, as a script may) has no start values to take; update then
// does nothing. The same holds for every action below that reads its target.
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _previousPosition = _startPosition = target->getPosition3D();
}

// With a delta of 100 in x, t = 0.5 puts the node at 50. If something else then moves it by 10,
// diff is 10 at the next update, the start shifts to 10, and t = 0.6 gives 70.
void MoveBy::update(float t) {
    if (_target == nullptr) return;
    // Carry whatever moved the node since the last update, so concurrent moves add up.
    const Vec3 current = _target->getPosition3D();
    const Vec3 diff = current - _previousPosition;
    _startPosition = _startPosition + diff;
    const Vec3 newPos = _startPosition + _positionDelta * t;
    _target->setPosition3D(newPos);
    _previousPosition = newPos;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    // The 2D form aims at z = 0, so a node at another depth also moves to 0.
    return MoveTo::create(duration, Vec3(position.x, position.y, 0));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    auto* ret = new MoveTo();
    ret->initWithDuration(duration, position);
    ret->autorelease();
    return ret;
}

bool MoveTo::initWithDuration(float duration, const Vec2& position) {
    return initWithDuration(duration, Vec3(position.x, position.y, 0));
}

bool MoveTo::initWithDuration(float duration, const Vec3& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const { return MoveTo::create(_duration, _endPosition); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // The distance is worked out at each start from where the node is then, so one MoveTo can be
    // run again from another place and still ends at _endPosition.
    if (target) _positionDelta = _endPosition - target->getPosition3D();
}

// JumpBy, JumpTo

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps) {
    auto* ret = new JumpBy();
    ret->initWithDuration(duration, position, height, jumps);
    ret->autorelease();
    return ret;
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    if (jumps < 0) return false;
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const { return JumpBy::create(_duration, _delta, _height, _jumps); }

JumpBy* JumpBy::reverse() const { return JumpBy::create(_duration, -_delta, _height, _jumps); }

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _previousPos = _startPosition = target->getPosition();
}

// Adds one parabola per jump to a straight move, and carries outside movement the way
// MoveBy::update does.
void JumpBy::update(float t) {
    if (_target == nullptr) return;
    // The fraction is the progress within one jump, and 4 × frac × (1 - frac) peaks at 1 halfway.
    // With 2 jumps, t = 0.25 gives frac 0.5 and the full height; t = 1 gives frac 0, so the node
    // lands exactly on the delta. With 0 jumps the path is a straight line.
    const float frac = fmodf(t * static_cast<float>(_jumps), 1.0f);
    float y = _height * 4 * frac * (1 - frac);
    y += _delta.y * t;
    const float x = _delta.x * t;
    const Vec2 current = _target->getPosition();
    const Vec2 diff = current - _previousPos;
    _startPosition = diff + _startPosition;
    const Vec2 newPos = _startPosition + Vec2(x, y);
    _target->setPosition(newPos);
    _previousPos = newPos;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* ret = new JumpTo();
    ret->initWithDuration(duration, position, height, jumps);
    ret->autorelease();
    return ret;
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    if (jumps < 0) return false;
    _endPosition = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpTo* JumpTo::clone() const { return JumpTo::create(_duration, _endPosition, _height, _jumps); }

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // Uses the start position that JumpBy::startWithTarget has just read, so that call must come
    // first.
    _delta = _endPosition - _startPosition;
}

// BezierBy, BezierTo

static float bezierAt(float a, float b, float c, float d, float t) {
    return powf(1 - t, 3) * a + (t * 3) * ((1 - t) * (1 - t)) * b + (1 - t) * ((t * t) * 3) * c +
           powf(t, 3) * d;
}

BezierBy* BezierBy::create(float t, const BezierConfig& c) {
    auto* ret = new BezierBy();
    ret->initWithDuration(t, c);
    ret->autorelease();
    return ret;
}

bool BezierBy::initWithDuration(float t, const BezierConfig& c) {
    ActionInterval::initWithDuration(t);
    _config = c;
    return true;
}

BezierBy* BezierBy::clone() const { return BezierBy::create(_duration, _config); }

// Moves the origin to the old end point and swaps the controls, which traces the same curve
// backwards. Controls (10, 0) and (20, 10) with end (30, 0) become (-10, 10) and (-20, 0) with end
// (-30, 0).
BezierBy* BezierBy::reverse() const {
    BezierConfig r;
    r.endPosition = -_config.endPosition;
    r.controlPoint1 = _config.controlPoint2 + (-_config.endPosition);
    r.controlPoint2 = _config.controlPoint1 + (-_config.endPosition);
    return BezierBy::create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float t) {
    if (_target == nullptr) return;
    // The curve starts at 0 because all points in _config are relative to the node's start
    // position, which is added below.
    const float x = bezierAt(0, _config.controlPoint1.x, _config.controlPoint2.x,
                             _config.endPosition.x, t);
    const float y = bezierAt(0, _config.controlPoint1.y, _config.controlPoint2.y,
                             _config.endPosition.y, t);
    const Vec2 current = _target->getPosition();
    const Vec2 diff = current - _previousPosition;
    _startPosition = _startPosition + diff;
    const Vec2 newPos = _startPosition + Vec2(x, y);
    _target->setPosition(newPos);
    _previousPosition = newPos;
}

BezierTo* BezierTo::create(float t, const BezierConfig& c) {
    auto* ret = new BezierTo();
    ret->initWithDuration(t, c);
    ret->autorelease();
    return ret;
}

bool BezierTo::initWithDuration(float t, const BezierConfig& c) {
    ActionInterval::initWithDuration(t);
    _toConfig = c;
    return true;
}

BezierTo* BezierTo::clone() const { return BezierTo::create(_duration, _toConfig); }

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    // _toConfig holds the absolute points and stays unchanged, while the relative ones are derived
    // anew here, so a second run from another position still reaches the same end.
    _config.controlPoint1 = _toConfig.controlPoint1 - _startPosition;
    _config.controlPoint2 = _toConfig.controlPoint2 - _startPosition;
    _config.endPosition = _toConfig.endPosition - _startPosition;
}

// RotateTo, RotateBy

// Writes start + delta × t as one rotation when both axes agree, else as two skew angles.
static void applyRotation(Node* target, bool is3D, const Vec3& start, const Vec3& delta, float t) {
    if (is3D) {
        target->setRotation3D(Vec3(start.x + delta.x * t, start.y + delta.y * t, start.z + delta.z * t));
    } else if (start.x == start.y && delta.x == delta.y) {
        target->setRotation(start.x + delta.x * t);
    } else {
        target->setRotationSkewX(start.x + delta.x * t);
        target->setRotationSkewY(start.y + delta.y * t);
    }
}

RotateTo* RotateTo::create(float duration, float dstAngle) {
    return RotateTo::create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY) {
    auto* ret = new RotateTo();
    ret->initWithDuration(duration, dstAngleX, dstAngleY);
    ret->autorelease();
    return ret;
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D) {
    auto* ret = new RotateTo();
    ret->initWithDuration(duration, dstAngle3D);
    ret->autorelease();
    return ret;
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY) {
    ActionInterval::initWithDuration(duration);
    _dstAngle.x = dstAngleX;
    _dstAngle.y = dstAngleY;
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D) {
    ActionInterval::initWithDuration(duration);
    _dstAngle = dstAngle3D;
    _is3D = true;
    return true;
}

RotateTo* RotateTo::clone() const {
    if (_is3D) return RotateTo::create(_duration, _dstAngle);
    return RotateTo::create(_duration, _dstAngle.x, _dstAngle.y);
}

// Reduces the start angle and picks the shorter way round to the destination.
static void shortestTurn(float& start, float destination, float& difference) {
    start = start > 0 ? fmodf(start, 360.0f) : fmodf(start, -360.0f);
    difference = destination - start;
    if (difference > 180) difference -= 360;
    if (difference < -180) difference += 360;
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
    shortestTurn(_startAngle.x, _dstAngle.x, _diffAngle.x);
    shortestTurn(_startAngle.y, _dstAngle.y, _diffAngle.y);
    // Worked out in the 2D case too, but applyRotation reads z only when _is3D is set.
    shortestTurn(_startAngle.z, _dstAngle.z, _diffAngle.z);
}

void RotateTo::update(float t) {
    if (_target) applyRotation(_target, _is3D, _startAngle, _diffAngle, t);
}

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    auto* ret = new RotateBy();
    ret->initWithDuration(duration, deltaAngle);
    ret->autorelease();
    return ret;
}

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y) {
    auto* ret = new RotateBy();
    ret->initWithDuration(duration, deltaAngleZ_X, deltaAngleZ_Y);
    ret->autorelease();
    return ret;
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    auto* ret = new RotateBy();
    ret->initWithDuration(duration, deltaAngle3D);
    ret->autorelease();
    return ret;
}

bool RotateBy::initWithDuration(float duration, float deltaAngle) {
    return initWithDuration(duration, deltaAngle, deltaAngle);
}

bool RotateBy::initWithDuration(float duration, float deltaAngleZ_X, float deltaAngleZ_Y) {
    ActionInterval::initWithDuration(duration);
    _deltaAngle.x = deltaAngleZ_X;
    _deltaAngle.y = deltaAngleZ_Y;
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D) {
    ActionInterval::initWithDuration(duration);
    _deltaAngle = deltaAngle3D;
    _is3D = true;
    return true;
}

RotateBy* RotateBy::clone() const {
    if (_is3D) return RotateBy::create(_duration, _deltaAngle);
    return RotateBy::create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    if (_is3D) return RotateBy::create(_duration, -_deltaAngle);
    return RotateBy::create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

// The start angle is kept as it is and the delta is not shortened, unlike in RotateTo: a delta of
// 720 makes two full turns.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        _startAngle.x = target->getRotationSkewX();
        _startAngle.y = target->getRotationSkewY();
    }
}

void RotateBy::update(float t) {
    if (_target) applyRotation(_target, _is3D, _startAngle, _deltaAngle, t);
}

// SkewTo, SkewBy

SkewTo::SkewTo()
    : _skewX(0), _skewY(0), _startSkewX(0), _startSkewY(0), _endSkewX(0), _endSkewY(0),
      _deltaX(0), _deltaY(0) {}

SkewTo* SkewTo::create(float t, float sx, float sy) {
    auto* ret = new SkewTo();
    ret->initWithDuration(t, sx, sy);
    ret->autorelease();
    return ret;
}

bool SkewTo::initWithDuration(float t, float sx, float sy) {
    ActionInterval::initWithDuration(t);
    _endSkewX = sx;
    _endSkewY = sy;
    return true;
}

SkewTo* SkewTo::clone() const { return SkewTo::create(_duration, _endSkewX, _endSkewY); }

// Brings a difference back by one turn when it exceeds half a turn: from -170 to 170 it is 340,
// which becomes -20.
static float wrapDelta(float delta) {
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    return delta;
}

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    _startSkewX = target->getSkewX();
    _startSkewX = _startSkewX > 0 ? fmodf(_startSkewX, 180.0f) : fmodf(_startSkewX, -180.0f);
    _deltaX = wrapDelta(_endSkewX - _startSkewX);
    // y reduces modulo 360, not 180 as x does.
    _startSkewY = target->getSkewY();
    _startSkewY = _startSkewY > 0 ? fmodf(_startSkewY, 360.0f) : fmodf(_startSkewY, -360.0f);
    _deltaY = wrapDelta(_endSkewY - _startSkewY);
}

void SkewTo::update(float t) {
    if (_target == nullptr) return;
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

SkewBy* SkewBy::create(float t, float deltaSkewX, float deltaSkewY) {
    auto* ret = new SkewBy();
    ret->initWithDuration(t, deltaSkewX, deltaSkewY);
    ret->autorelease();
    return ret;
}

bool SkewBy::initWithDuration(float t, float sx, float sy) {
    SkewTo::initWithDuration(t, sx, sy);
    // Kept apart from _endSkewX and _endSkewY because startWithTarget overwrites those with
    // absolute angles; clone and reverse need the original deltas.
    _skewX = sx;
    _skewY = sy;
    return true;
}

SkewBy* SkewBy::clone() const { return SkewBy::create(_duration, _skewX, _skewY); }

SkewBy* SkewBy::reverse() const { return SkewBy::create(_duration, -_skewX, -_skewY); }

void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    // Replaces the wrapped deltas the base class has just computed, so a skew by 270 runs the full
    // 270 instead of -90.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

// ScaleTo, ScaleBy

ScaleTo::ScaleTo()
    : _startScaleX(0), _startScaleY(0), _startScaleZ(0), _endScaleX(0), _endScaleY(0),
      _endScaleZ(0), _deltaX(0), _deltaY(0), _deltaZ(0) {}

ScaleTo* ScaleTo::create(float duration, float s) {
    auto* ret = new ScaleTo();
    ret->initWithDuration(duration, s);
    ret->autorelease();
    return ret;
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    auto* ret = new ScaleTo();
    ret->initWithDuration(duration, sx, sy);
    ret->autorelease();
    return ret;
}

ScaleTo* ScaleTo::create(float duration, float sx, float sy, float sz) {
    auto* ret = new ScaleTo();
    ret->initWithDuration(duration, sx, sy, sz);
    ret->autorelease();
    return ret;
}

bool ScaleTo::initWithDuration(float duration, float s) { return initWithDuration(duration, s, s, s); }

bool ScaleTo::initWithDuration(float duration, float sx, float sy) {
    // For ScaleTo the 1 is the final z scale. ScaleBy inherits this and reads it as a factor,
    // which leaves z as it was.
    return initWithDuration(duration, sx, sy, 1.0f);
}

bool ScaleTo::initWithDuration(float duration, float sx, float sy, float sz) {
    ActionInterval::initWithDuration(duration);
    _endScaleX = sx;
    _endScaleY = sy;
    _endScaleZ = sz;
    return true;
}

ScaleTo* ScaleTo::clone() const { return ScaleTo::create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

// The differences are taken from the node's scale at each start, so update can interpolate in a
// straight line and reach the end scale at t = 1.
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target == nullptr) return;
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t) {
    if (_target == nullptr) return;
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

ScaleBy* ScaleBy::create(float duration, float s) {
    auto* ret = new ScaleBy();
    ret->initWithDuration(duration, s);
    ret->autorelease();
    return ret;
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
    auto* ret = new ScaleBy();
    ret->initWithDuration(duration, sx, sy);
    ret->autorelease();
    return ret;
}

ScaleBy* ScaleBy::create(float duration, float sx, float sy, float sz) {
    auto* ret = new ScaleBy();
    ret->initWithDuration(duration, sx, sy, sz);
    ret->autorelease();
    return ret;
}

ScaleBy* ScaleBy::clone() const { return ScaleBy::create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

// The inverse factor undoes the scaling: 3 becomes 1/3, so a node taken from 2 to 6 goes back to
// 2. Every factor must be nonzero for this.
ScaleBy* ScaleBy::reverse() const {
    return ScaleBy::create(_duration, 1 / _endScaleX, 1 / _endScaleY, 1 / _endScaleZ);
}

// Here _endScaleX and its siblings are factors, not final scales, so the base class's deltas are
// replaced. A start of 2 with factor 3 gives a delta of 4 and ends at 6. The factors stay
// untouched, so clone and reverse work after a start too.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

} // namespace tessera
