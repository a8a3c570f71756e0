#pragma once
// The host's stand-in for the platform's operation queue: operations added to a queue
// run one after another on a thread of the queue's own, in order of addition. The
// destructor waits for every operation added before it.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tessera {
namespace host {

class OperationQueue {
public:
    OperationQueue() = default;
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::function<void()> operation);
    // Blocks until the queue has run everything added so far.
    void waitUntilAllOperationsAreFinished();

private:
    void run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _operations;
    bool _running = false;  // an operation is executing
    bool _stopping = false;
    std::thread _thread;
};

} // namespace host
} // namespace tessera
