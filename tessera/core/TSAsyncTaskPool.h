#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>

namespace tessera {

class Scheduler;

// Three worker threads, one per task type, each running its own queue in order. A task
// runs on its worker; its callback is handed to the main thread through the scheduler's
// queue of functions, so callbacks always run on the main thread.
class AsyncTaskPool {
public:
    using TaskCallBack = std::function<void(void*)>;

    enum class TaskType {
        TASK_IO = 0,
        TASK_SPARE,
        TASK_OTHER,
        TASK_MAX_TYPE,
    };

    static AsyncTaskPool* getInstance();
    // Spelled as scripts call it. Ends the pool as destroy does.
    static void destoryInstance();
    // The pool, for the caller to end with destroy; the next getInstance makes a new one. A
    // reset inside a frame sets aside the work asked for before it this way, and ends it with
    // the frame.
    static AsyncTaskPool* takeInstance();
    // Stops the queues (2, 1, 0), discarding queued work; a task already running finishes and
    // its callback is still posted. Null does nothing.
    static void destroy(AsyncTaskPool* pool);
    // The workers of the pool, if there is one, take no task until as many resumeWorkers: a
    // task under way finishes first, and what is queued stays. Main thread: the director
    // holds them while it frees the file utilities the tasks read through.
    static void holdWorkers();
    static void resumeWorkers();

    // The scheduler that callbacks go through: the director hands in its own when it
    // creates it. Read by the workers each time they post, so it may change at any time.
    static void setScheduler(Scheduler* scheduler);

    // Drops every task of the type that has not started yet, with its callback.
    void stopTasks(TaskType type);

    // Runs f(args...) on the type's worker, then callback(callbackParam) on the main thread.
    // Any thread. Dropped silently once the queue has stopped.
    template <class F, class... Args>
    void enqueue(TaskType type, const TaskCallBack& callback, void* callbackParam, F&& f,
                 Args&&... args) {
        auto task = std::bind(std::forward<F>(f), std::forward<Args>(args)...);
        _threadTasks[static_cast<int>(type)].enqueue(callback, callbackParam,
                                                      [task]() mutable { task(); });
    }

private:
    struct CallbackRecord {
        TaskCallBack callback;
        void* callbackParam = nullptr;
    };

    class ThreadTasks {
    public:
        ThreadTasks();
        ~ThreadTasks();
        ThreadTasks(const ThreadTasks&) = delete;
        ThreadTasks& operator=(const ThreadTasks&) = delete;

        void enqueue(const TaskCallBack& callback, void* callbackParam, std::function<void()> task);
        void clear();
        void hold();
        void resume();

    private:
        void run();
        static void post(CallbackRecord record);

        std::thread _worker;
        std::queue<std::function<void()>> _tasks;
        std::queue<CallbackRecord> _taskCallBacks;  // one per task, same order
        std::mutex _queueMutex;                     // guards the queues, _stop, _holds and _busy
        std::condition_variable _condition;
        std::condition_variable _idle;  // _busy went false
        bool _stop = false;
        int _holds = 0;
        bool _busy = false;  // a task or its callback's posting under way
    };

    AsyncTaskPool() = default;
    ~AsyncTaskPool() = default;  // elements are destroyed in reverse index order

    static constexpr int kTaskTypeCount = static_cast<int>(TaskType::TASK_MAX_TYPE);
    ThreadTasks _threadTasks[kTaskTypeCount];

    static AsyncTaskPool* s_asyncTaskPool;
    static std::atomic<Scheduler*> s_scheduler;
};

} // namespace tessera
