#pragma once
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSScriptSupport.h"

namespace tessera {

class Scheduler;

// A member function of a Ref subclass taking the time in seconds.
typedef void (Ref::*SEL_SCHEDULE)(float);
#define TS_SCHEDULE_SELECTOR(_SELECTOR) static_cast<::tessera::SEL_SCHEDULE>(&_SELECTOR)

using SchedulerFunc = std::function<void(float)>;

// One scheduled firing rule: interval, repeat count and initial delay. Kinds differ
// only in what a firing does (trigger) and what running out does (cancel).
class Timer : public Ref {
public:
    ~Timer() override {}

    // Restarts the timer: it starts counting at its next update.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    // Advances by dt seconds and fires once per elapsed period (after the delay).
    void update(float dt);

    virtual void trigger(float dt) = 0;
    virtual void cancel() = 0;

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

protected:
    Timer();

    Scheduler* _scheduler;  // not retained
    // Seconds since the last firing; -1 means "not started", so the first update only starts it.
    float _elapsed;
    bool _runForever;
    bool _useDelay;
    unsigned int _timesExecuted;
    unsigned int _repeat;  // extra runs after the first
    float _delay;          // seconds
    float _interval;       // seconds; 0 fires once per update
};

class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector();

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }

    void trigger(float dt) override;
    void cancel() override;

protected:
    Ref* _target;  // not retained
    SEL_SCHEDULE _selector;
};

// Only looked up by isScheduled; the scheduler itself never creates one.
class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback();

    bool initWithCallback(Scheduler* scheduler, const SchedulerFunc& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);

    const SchedulerFunc& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }

    void trigger(float dt) override;
    void cancel() override;

protected:
    void* _target;
    SchedulerFunc _callback;
    std::string _key;
};

// A script function fired through the script engine's schedule event.
class TimerScriptHandler : public Timer {
public:
    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    void trigger(float dt) override;
    // Running out does nothing: a script timer is only removed through its entry.
    void cancel() override {}

private:
    int _scriptHandler = 0;
};

// A script timer's registration; destroying it frees the script function in the engine.
class SchedulerScriptHandlerEntry : public ScriptHandlerEntry {
public:
    static SchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~SchedulerScriptHandlerEntry() override;

    TimerScriptHandler* getTimer() const { return _timer; }
    bool isPaused() const { return _paused; }
    void markedForDeletion() { _markedForDeletion = true; }
    bool isMarkedForDeletion() const { return _markedForDeletion; }

private:
    explicit SchedulerScriptHandlerEntry(int handler);
    bool init(float interval, bool paused);

    TimerScriptHandler* _timer = nullptr;  // retained
    bool _paused = false;
    bool _markedForDeletion = false;
};

struct SchedulerUpdateEntry;
struct SchedulerUpdateHashEntry;
struct SchedulerTimerHashEntry;

// The engine clock: per-frame updates by priority, interval timers per target, script
// timers, and the queue of functions other threads hand to the main thread.
// Main thread only, except performFunctionInMainThread.
class Scheduler : public Ref {
public:
    // 0xFFFFFFFE, not 0xFFFFFFFF: the value callers and scripts pass for "forever".
    static constexpr unsigned int REPEAT_FOREVER = UINT_MAX - 1;
    // The action manager's priority: runs before every other per-frame update.
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale) { _timeScale = timeScale; }

    // The frame step; called by the director once per frame with the delta time in seconds.
    // Ignored, with a log line, inside a step of this scheduler (from one of its functions).
    void update(float dt);

    // Adds a selector timer, or only changes the interval of the target's existing timer
    // with the same selector.
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);

    // Calls target->update(dt) every frame; lower priorities run first.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    void schedulePerFrame(const SchedulerFunc& callback, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);

    bool isScheduled(const std::string& key, void* target);

    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Returns the entry id to pass to unscheduleScriptEntry.
    int scheduleScriptFunc(int handler, float interval, bool paused);
    void unscheduleScriptEntry(int scheduleScriptEntryID);

    // Any thread. The function runs on the main thread during a later update.
    void performFunctionInMainThread(const std::function<void()>& function);
    // Main thread. Destroys the functions queued and not run yet, for a scheduler that will
    // never be stepped again: what they hold goes with them.
    void discardQueuedFunctions();

private:
    enum ListIndex { kNegativeList = 0, kZeroList, kPositiveList, kListCount };
    struct UpdateList {
        SchedulerUpdateEntry* head = nullptr;
        SchedulerUpdateEntry* tail = nullptr;
    };

    SchedulerTimerHashEntry* findTimerEntry(void* target) const;
    SchedulerTimerHashEntry* addTimerEntry(void* target, bool paused);
    void removeHashElement(SchedulerTimerHashEntry* element);
    void removeUpdateFromHash(SchedulerUpdateEntry* entry);
    void appendIn(ListIndex list, SchedulerUpdateEntry* entry);
    void priorityIn(ListIndex list, SchedulerUpdateEntry* entry);
    void unlink(ListIndex list, SchedulerUpdateEntry* entry);

    void runUpdates(float dt);
    void runTimers(float dt);
    void runScriptTimers(float dt);
    void runQueuedFunctions();

    float _timeScale = 1.0f;

    UpdateList _updateLists[kListCount];
    std::unordered_map<void*, SchedulerUpdateHashEntry*> _hashForUpdates;

    // Lookup by target plus an intrusive list in order of first insertion, walked each frame.
    std::unordered_map<void*, SchedulerTimerHashEntry*> _hashForTimers;
    SchedulerTimerHashEntry* _timersHead = nullptr;
    SchedulerTimerHashEntry* _timersTail = nullptr;

    SchedulerTimerHashEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;
    bool _stepping = false;  // inside update

    std::vector<SchedulerScriptHandlerEntry*> _scriptHandlerEntries;  // retained
    // Bumped whenever the script entries are emptied, so a running script walk stops.
    unsigned int _scriptEntriesGeneration = 0;

    std::vector<std::function<void()>> _functionsToPerform;  // guarded by _performMutex
    std::vector<std::function<void()>> _functionsRunning;    // spare buffer; main thread only
    std::mutex _performMutex;
};

} // namespace tessera
