#include "tessera/core/TSScheduler.h"

#include <utility>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSStepGuard.h"

namespace tessera {

// One per-frame registration, a link of one of the three priority lists.
struct SchedulerUpdateEntry {
    SchedulerUpdateEntry* prev = nullptr;
    SchedulerUpdateEntry* next = nullptr;
    SchedulerFunc callback;
    void* target = nullptr;  // not retained
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

struct SchedulerUpdateHashEntry {
    int list;  // Scheduler::ListIndex of the list holding `entry`
    SchedulerUpdateEntry* entry;
    void* target;
};

struct SchedulerTimerHashEntry {
    std::vector<Timer*> timers;  // retained
    void* target = nullptr;      // the key, not retained
    int timerIndex = 0;          // position of the timer being run
    Timer* currentTimer = nullptr;
    bool currentTimerSalvaged = false;
    bool paused = false;
    // Order of first insertion.
    SchedulerTimerHashEntry* prev = nullptr;
    SchedulerTimerHashEntry* next = nullptr;
};

// ---------------------------------------------------------------------------
// Timers

Timer::Timer()
    : _scheduler(nullptr),
      _elapsed(-1),
      _runForever(false),
      _useDelay(false),
      _timesExecuted(0),
      _repeat(0),
      _delay(0.0f),
      _interval(0.0f) {}

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1;
    _interval = seconds;
    _delay = delay;
    _useDelay = _delay > 0.0f;
    _repeat = repeat;
    _runForever = _repeat == Scheduler::REPEAT_FOREVER;
}

void Timer::update(float dt) {
    if (_elapsed == -1) {
        _elapsed = 0;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_useDelay) {
        if (_elapsed < _delay) return;
        trigger(_delay);
        _elapsed -= _delay;
        _timesExecuted += 1;
        _useDelay = false;
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            return;
        }
    }

    // An interval of 0 fires once per update with all the time gathered since the last firing.
    const float period = _interval > 0.0f ? _interval : _elapsed;
    while (_elapsed >= period) {
        trigger(period);
        _elapsed -= period;
        _timesExecuted += 1;
        if (!_runForever && _timesExecuted > _repeat) {
            cancel();
            break;
        }
        if (_elapsed <= 0.0f) break;
    }
}

TimerTargetSelector::TimerTargetSelector() : _target(nullptr), _selector(nullptr) {}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt) {
    if (_target && _selector) (_target->*_selector)(dt);
}

void TimerTargetSelector::cancel() { _scheduler->unschedule(_selector, _target); }

TimerTargetCallback::TimerTargetCallback() : _target(nullptr) {}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const SchedulerFunc& callback,
                                           void* target, const std::string& key, float seconds,
                                           unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt) {
    if (_callback) _callback(dt);
}

// The scheduler has no keyed removal, so running out leaves the timer in place.
void TimerTargetCallback::cancel() {}

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds) {
    _scriptHandler = handler;
    _elapsed = -1;
    _interval = seconds;
    return true;
}

void TimerScriptHandler::trigger(float dt) {
    if (_scriptHandler == 0) return;
    // Script timers come from the engine, so one is installed; the check only keeps a
    // torn-down engine from crashing a late frame.
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (engine == nullptr) return;
    ScheduleEventData data(_scriptHandler, dt);
    ScriptEvent event(kScheduleEvent, &data);
    engine->sendEvent(&event);
}

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval,
                                                                 bool paused) {
    auto* entry = new SchedulerScriptHandlerEntry(handler);
    if (!entry->init(interval, paused)) {
        delete entry;
        return nullptr;
    }
    entry->autorelease();
    return entry;
}

SchedulerScriptHandlerEntry::SchedulerScriptHandlerEntry(int handler) : ScriptHandlerEntry(handler) {}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused) {
    _timer = new TimerScriptHandler();
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry() { TS_SAFE_RELEASE(_timer); }

// ---------------------------------------------------------------------------
// Scheduler: construction and lists

Scheduler::Scheduler() {
    _scriptHandlerEntries.reserve(20);
    _functionsToPerform.reserve(30);
    _functionsRunning.reserve(30);
}

// unscheduleAll also releases the script entries.
Scheduler::~Scheduler() { unscheduleAll(); }

void Scheduler::appendIn(ListIndex list, SchedulerUpdateEntry* entry) {
    UpdateList& l = _updateLists[list];
    entry->prev = l.tail;
    entry->next = nullptr;
    if (l.tail) l.tail->next = entry;
    else l.head = entry;
    l.tail = entry;
}

// Before the first entry with a strictly greater priority: equal priorities keep the
// order in which they were scheduled.
void Scheduler::priorityIn(ListIndex list, SchedulerUpdateEntry* entry) {
    UpdateList& l = _updateLists[list];
    SchedulerUpdateEntry* at = l.head;
    while (at && at->priority <= entry->priority) at = at->next;
    if (at == nullptr) {
        appendIn(list, entry);
        return;
    }
    entry->next = at;
    entry->prev = at->prev;
    if (at->prev) at->prev->next = entry;
    else l.head = entry;
    at->prev = entry;
}

void Scheduler::unlink(ListIndex list, SchedulerUpdateEntry* entry) {
    UpdateList& l = _updateLists[list];
    if (entry->prev) entry->prev->next = entry->next;
    else l.head = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    else l.tail = entry->prev;
    entry->prev = entry->next = nullptr;
}

// ---------------------------------------------------------------------------
// Per-frame updates

void Scheduler::schedulePerFrame(const SchedulerFunc& callback, void* target, int priority,
                                 bool paused) {
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) {
        SchedulerUpdateEntry* existing = found->second->entry;
        // While an update runs the lists must not change shape: keep the entry and revive it.
        if (existing->priority == priority || _updateHashLocked) {
            existing->markedForDeletion = false;
            existing->paused = paused;
            return;
        }
        unscheduleUpdate(target);
    }

    auto* entry = new SchedulerUpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    ListIndex list;
    if (priority == 0) {
        list = kZeroList;
        appendIn(list, entry);
    } else {
        list = priority < 0 ? kNegativeList : kPositiveList;
        priorityIn(list, entry);
    }
    _hashForUpdates[target] = new SchedulerUpdateHashEntry{list, entry, target};
}

void Scheduler::removeUpdateFromHash(SchedulerUpdateEntry* entry) {
    auto found = _hashForUpdates.find(entry->target);
    if (found == _hashForUpdates.end()) return;
    SchedulerUpdateHashEntry* hashEntry = found->second;
    unlink(static_cast<ListIndex>(hashEntry->list), hashEntry->entry);
    delete hashEntry->entry;
    _hashForUpdates.erase(found);
    delete hashEntry;
}

void Scheduler::unscheduleUpdate(void* target) {
    if (target == nullptr) return;
    auto found = _hashForUpdates.find(target);
    if (found == _hashForUpdates.end()) return;
    if (_updateHashLocked) found->second->entry->markedForDeletion = true;
    else removeUpdateFromHash(found->second->entry);
}

// ---------------------------------------------------------------------------
// Selector timers

SchedulerTimerHashEntry* Scheduler::findTimerEntry(void* target) const {
    auto found = _hashForTimers.find(target);
    return found == _hashForTimers.end() ? nullptr : found->second;
}

SchedulerTimerHashEntry* Scheduler::addTimerEntry(void* target, bool paused) {
    auto* element = new SchedulerTimerHashEntry();
    element->target = target;
    element->paused = paused;
    element->timers.reserve(10);
    element->prev = _timersTail;
    if (_timersTail) _timersTail->next = element;
    else _timersHead = element;
    _timersTail = element;
    _hashForTimers[target] = element;
    return element;
}

void Scheduler::removeHashElement(SchedulerTimerHashEntry* element) {
    if (element->prev) element->prev->next = element->next;
    else _timersHead = element->next;
    if (element->next) element->next->prev = element->prev;
    else _timersTail = element->prev;
    _hashForTimers.erase(element->target);
    for (Timer* timer : element->timers) timer->release();
    delete element;
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat,
                         float delay, bool paused) {
    if (selector == nullptr || target == nullptr) {
        log("Scheduler: schedule needs a selector and a target");
        return;
    }
    SchedulerTimerHashEntry* element = findTimerEntry(target);
    // An existing entry keeps its paused state whatever this call asks.
    if (element == nullptr) element = addTimerEntry(target, paused);

    for (Timer* timer : element->timers) {
        auto* selectorTimer = dynamic_cast<TimerTargetSelector*>(timer);
        if (selectorTimer && selectorTimer->getSelector() == selector) {
            selectorTimer->setInterval(interval);
            return;
        }
    }

    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    element->timers.push_back(timer);  // the array keeps the creation reference
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    if (target == nullptr || selector == nullptr) return;
    SchedulerTimerHashEntry* element = findTimerEntry(target);
    if (element == nullptr) return;

    std::vector<Timer*>& timers = element->timers;
    for (size_t i = 0; i < timers.size(); ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(timers[i]);
        if (timer == nullptr || timer->getSelector() != selector) continue;

        // The running update still holds it: keep it alive until its update returns.
        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            timer->retain();
            element->currentTimerSalvaged = true;
        }
        timers.erase(timers.begin() + static_cast<std::ptrdiff_t>(i));
        timer->release();

        // Keep the walk in progress from skipping the timer that moved into this slot.
        if (element->timerIndex >= static_cast<int>(i)) element->timerIndex--;

        if (timers.empty()) {
            if (_currentTarget == element) _currentTargetSalvaged = true;
            else removeHashElement(element);
        }
        return;
    }
}

bool Scheduler::isScheduled(const std::string& key, void* target) {
    SchedulerTimerHashEntry* element = findTimerEntry(target);
    if (element == nullptr) return false;
    for (Timer* timer : element->timers) {
        auto* callbackTimer = dynamic_cast<TimerTargetCallback*>(timer);
        if (callbackTimer && callbackTimer->getKey() == key) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Removing many, pausing

void Scheduler::unscheduleAllForTarget(void* target) {
    if (target == nullptr) return;
    if (SchedulerTimerHashEntry* element = findTimerEntry(target)) {
        std::vector<Timer*>& timers = element->timers;
        if (element->currentTimer && !element->currentTimerSalvaged) {
            for (Timer* timer : timers) {
                if (timer != element->currentTimer) continue;
                timer->retain();
                element->currentTimerSalvaged = true;
                break;
            }
        }
        while (!timers.empty()) {
            Timer* last = timers.back();
            timers.pop_back();
            last->release();
        }
        if (_currentTarget == element) _currentTargetSalvaged = true;
        else removeHashElement(element);
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(PRIORITY_SYSTEM); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    for (SchedulerTimerHashEntry* element = _timersHead; element != nullptr;) {
        SchedulerTimerHashEntry* next = element->next;
        unscheduleAllForTarget(element->target);
        element = next;
    }

    auto unscheduleFrom = [this](ListIndex list, int min) {
        for (SchedulerUpdateEntry* entry = _updateLists[list].head; entry != nullptr;) {
            SchedulerUpdateEntry* next = entry->next;
            if (entry->priority >= min) unscheduleUpdate(entry->target);
            entry = next;
        }
    };
    if (minPriority < 0) unscheduleFrom(kNegativeList, minPriority);
    if (minPriority <= 0) unscheduleFrom(kZeroList, minPriority);
    unscheduleFrom(kPositiveList, minPriority);

    // Detach first: releasing an entry calls into the script engine, which may schedule again.
    std::vector<SchedulerScriptHandlerEntry*> scriptEntries;
    scriptEntries.swap(_scriptHandlerEntries);
    _scriptHandlerEntries.reserve(20);
    ++_scriptEntriesGeneration;
    for (SchedulerScriptHandlerEntry* entry : scriptEntries) entry->release();
}

void Scheduler::pauseTarget(void* target) {
    if (SchedulerTimerHashEntry* element = findTimerEntry(target)) element->paused = true;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) found->second->entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (SchedulerTimerHashEntry* element = findTimerEntry(target)) element->paused = false;
    auto found = _hashForUpdates.find(target);
    if (found != _hashForUpdates.end()) found->second->entry->paused = false;
}

// ---------------------------------------------------------------------------
// Script timers and the main-thread queue

int Scheduler::scheduleScriptFunc(int handler, float interval, bool paused) {
    SchedulerScriptHandlerEntry* entry = SchedulerScriptHandlerEntry::create(handler, interval, paused);
    entry->retain();
    _scriptHandlerEntries.push_back(entry);
    return entry->getEntryId();
}

void Scheduler::unscheduleScriptEntry(int scheduleScriptEntryID) {
    for (auto it = _scriptHandlerEntries.rbegin(); it != _scriptHandlerEntries.rend(); ++it) {
        if ((*it)->getEntryId() == scheduleScriptEntryID) {
            (*it)->markedForDeletion();
            return;
        }
    }
}

void Scheduler::performFunctionInMainThread(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
}

void Scheduler::discardQueuedFunctions() {
    // What a function held may queue another as it goes (a dropped load's answer): until none.
    for (;;) {
        std::vector<std::function<void()>> dropped;
        {
            std::lock_guard<std::mutex> lock(_performMutex);
            if (_functionsToPerform.empty()) return;
            dropped.swap(_functionsToPerform);
        }
    }
}

// ---------------------------------------------------------------------------
// The frame step

void Scheduler::update(float dt) {
    // A step from a handler would free the entries the walks below read next.
    const StepGuard step(this, _stepping, "Scheduler: update");
    if (!step.entered()) return;
    _updateHashLocked = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    runUpdates(dt);
    runTimers(dt);

    // Entries unscheduled during the walks were only marked; free them now.
    for (int list = 0; list < kListCount; ++list) {
        for (SchedulerUpdateEntry* entry = _updateLists[list].head; entry != nullptr;) {
            SchedulerUpdateEntry* next = entry->next;
            if (entry->markedForDeletion) removeUpdateFromHash(entry);
            entry = next;
        }
    }

    _updateHashLocked = false;
    _currentTarget = nullptr;

    runScriptTimers(dt);
    runQueuedFunctions();
}

void Scheduler::runUpdates(float dt) {
    for (int list = 0; list < kListCount; ++list) {
        for (SchedulerUpdateEntry* entry = _updateLists[list].head; entry != nullptr;) {
            SchedulerUpdateEntry* next = entry->next;
            // An empty callback is a caller error; skip it rather than crash the frame.
            if (!entry->paused && !entry->markedForDeletion && entry->callback) entry->callback(dt);
            entry = next;
        }
    }
}

void Scheduler::runTimers(float dt) {
    // The next element is read after the target's timers ran: only the current target's
    // removal is deferred, any other target may come and go meanwhile.
    for (SchedulerTimerHashEntry* element = _timersHead; element != nullptr;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            for (element->timerIndex = 0;
                 element->timerIndex < static_cast<int>(element->timers.size());
                 ++element->timerIndex) {
                element->currentTimer = element->timers[element->timerIndex];
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                if (element->currentTimerSalvaged) element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }

        SchedulerTimerHashEntry* next = element->next;
        if (_currentTargetSalvaged && element->timers.empty()) removeHashElement(element);
        element = next;
    }
}

void Scheduler::runScriptTimers(float dt) {
    // Entries appended meanwhile sit above the walk and wait for the next update. If a
    // script empties the list (unscheduleAll from its tick) the walk stops.
    const unsigned int generation = _scriptEntriesGeneration;
    for (int i = static_cast<int>(_scriptHandlerEntries.size()) - 1; i >= 0; --i) {
        SchedulerScriptHandlerEntry* entry = _scriptHandlerEntries[i];
        if (entry->isMarkedForDeletion()) {
            _scriptHandlerEntries.erase(_scriptHandlerEntries.begin() + i);
            entry->release();  // frees the script function, which calls into the engine
        } else if (!entry->isPaused()) {
            // Held across the tick: the script may release the entry from inside it.
            entry->retain();
            entry->getTimer()->update(dt);
            entry->release();
        }
        if (generation != _scriptEntriesGeneration) return;
    }
}

void Scheduler::runQueuedFunctions() {
    // Two buffers trade places so a steady queue allocates nothing per frame.
    std::vector<std::function<void()>> running;
    running.swap(_functionsRunning);
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        if (_functionsToPerform.empty()) {
            _functionsRunning.swap(running);
            return;
        }
        running.swap(_functionsToPerform);
    }
    // Not under the lock: a function may queue more work, which runs in the next update.
    for (const std::function<void()>& function : running) function();
    running.clear();
    _functionsRunning.swap(running);
}

} // namespace tessera
