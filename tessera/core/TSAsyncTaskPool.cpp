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

void AsyncTaskPool::destoryInstance() {
    delete s_asyncTaskPool;
    s_asyncTaskPool = nullptr;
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

void AsyncTaskPool::ThreadTasks::enqueue(const TaskCallBack& callback, void* callbackParam,
                                         std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        if (_stop) return;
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
            _condition.wait(lock, [this] { return _stop || !_tasks.empty(); });
            // Work taken before a stop still finishes; a stopped, empty queue ends the worker.
            if (_tasks.empty()) return;
            task = std::move(_tasks.front());
            _tasks.pop();
            record = std::move(_taskCallBacks.front());
            _taskCallBacks.pop();
        }

        if (task) task();

        // An empty callback would throw on the main thread; there is nothing to deliver.
        if (!record.callback) continue;
        Scheduler* scheduler = s_scheduler.load();
        if (scheduler == nullptr) {
            log("AsyncTaskPool: no scheduler to deliver a task's callback; dropped");
            continue;
        }
        scheduler->performFunctionInMainThread(
            [callback = std::move(record.callback), param = record.callbackParam] { callback(param); });
    }
}

} // namespace tessera
