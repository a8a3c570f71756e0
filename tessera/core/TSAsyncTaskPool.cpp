/*
 * Runs tasks on a fixed set of worker threads and delivers their callbacks through the scheduler.
 * A task enters through enqueue with its callback record, is taken by run under the queue lock,
 * executes unlocked and ends in post. Stopping, clearing and holding change the same locked state
 * that run waits on, so a worker sees them only between tasks. The scheduler must be set before a
 * callback is due, or that callback is logged and dropped.
 */
#include "tessera/core/TSAsyncTaskPool.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"

namespace tessera {

AsyncTaskPool* AsyncTaskPool::s_asyncTaskPool = nullptr;
std::atomic<Scheduler*> AsyncTaskPool::s_scheduler{nullptr};

AsyncTaskPool* AsyncTaskPool::getInstance() {
    // First use is on the main thread, so the creation itself is not guarded.
    if (s_asyncTaskPool == nullptr) s_asyncTaskPool = new (std::nothrow) AsyncTaskPool();
    return s_asyncTaskPool;
}

void AsyncTaskPool::destoryInstance() { destroy(takeInstance()); }

// The shared pointer is cleared before the pool is deleted, so a getInstance call during the
// teardown builds a new pool and never returns the dying one.
AsyncTaskPool* AsyncTaskPool::takeInstance() {
    AsyncTaskPool* pool = s_asyncTaskPool;
    s_asyncTaskPool = nullptr;
    return pool;
}

void AsyncTaskPool::destroy(AsyncTaskPool* pool) { delete pool; }

void AsyncTaskPool::holdWorkers() {
    if (s_asyncTaskPool == nullptr) return;
    for (ThreadTasks& tasks : s_asyncTaskPool->_threadTasks) tasks.hold();
}

void AsyncTaskPool::resumeWorkers() {
    if (s_asyncTaskPool == nullptr) return;
    for (ThreadTasks& tasks : s_asyncTaskPool->_threadTasks) tasks.resume();
}

void AsyncTaskPool::setScheduler(Scheduler* scheduler) { s_scheduler.store(scheduler); }

void AsyncTaskPool::stopTasks(TaskType type) { _threadTasks[static_cast<int>(type)].clear(); }

AsyncTaskPool::ThreadTasks::ThreadTasks() {
    // Started in the body: the worker reads the queues, which exist only from here on.
    _worker = std::thread(&ThreadTasks::run, this);
}

AsyncTaskPool::ThreadTasks::~ThreadTasks() {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // The wait in run tests _stop before the hold count, so even a held worker wakes, finds
        // its queue empty and returns. Without that, the join below would never finish.
        _stop = true;
        _tasks = {};
        _taskCallBacks = {};
    }
    _condition.notify_all();
    _worker.join();
}

void AsyncTaskPool::ThreadTasks::clear() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    _tasks = {};
    _taskCallBacks = {};
}

void AsyncTaskPool::ThreadTasks::hold() {
    std::unique_lock<std::mutex> lock(_queueMutex);
    // The count rises before the wait, so the worker cannot start another task once the current
    // one ends. A task must not hold its own worker: its _busy flag would never drop.
    ++_holds;
    _idle.wait(lock, [this] { return !_busy; });
}

void AsyncTaskPool::ThreadTasks::resume() {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // Holds nest: after two holds the first resume goes from 2 to 1 and returns, and the
        // second reaches 0 and wakes the worker. A surplus resume changes nothing.
        if (_holds == 0 || --_holds > 0) return;
    }
    _condition.notify_all();
}

void AsyncTaskPool::ThreadTasks::enqueue(const TaskCallBack& callback, void* callbackParam,
                                         std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) return;
        // Both pushes share one lock, so the fronts of the two queues always belong to the same
        // task.
        _tasks.push(std::move(task));
        _taskCallBacks.push(CallbackRecord{callback, callbackParam});
    }
    _condition.notify_one();
}

void AsyncTaskPool::ThreadTasks::run() {
    for (;;) {
        std::function<void()> task;
        CallbackRecord record;
        {
            std::unique_lock<std::mutex> lock(_queueMutex);
            _condition.wait(lock, [this] { return _stop || (_holds == 0 && !_tasks.empty()); });
            // Work taken before a stop still finishes; a stopped, empty queue ends the worker.
            if (_tasks.empty()) return;
            task = std::move(_tasks.front());
            _tasks.pop();
            record = std::move(_taskCallBacks.front());
            _taskCallBacks.pop();
            // Set under the lock that removed the task, so hold cannot find the worker idle
            // between the two steps.
            _busy = true;
        }

        if (task) task();
        task = nullptr;  // what it captured goes while the worker still counts as busy
        post(std::move(record));

        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            _busy = false;
        }
        _idle.notify_all();
    }
}

void AsyncTaskPool::ThreadTasks::post(CallbackRecord record) {
    // An empty callback would throw on the main thread; there is nothing to deliver.
    if (!record.callback) return;
    Scheduler* scheduler = s_scheduler.load();
    if (scheduler == nullptr) {
        log("AsyncTaskPool: no scheduler to deliver a task's callback; dropped");
        return;
    }
    scheduler->performFunctionInMainThread(
        [callback = std::move(record.callback), param = record.callbackParam] { callback(param); });
}

} // namespace tessera
