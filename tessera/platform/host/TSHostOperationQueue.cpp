/*
 * Runs queued operations one at a time, in the order added, on a thread started by the first
 * addOperation(). The destructor waits for the queue to drain before it stops and joins that
 * thread.
 */
#include "tessera/platform/host/TSHostOperationQueue.h"

namespace tessera {
namespace host {

OperationQueue::~OperationQueue() {
    waitUntilAllOperationsAreFinished();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void OperationQueue::addOperation(std::function<void()> operation) {
    std::lock_guard<std::mutex> lock(_mutex);
    _operations.push_back(std::move(operation));
    if (!_thread.joinable()) _thread = std::thread(&OperationQueue::run, this);
    _wake.notify_one();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock<std::mutex> lock(_mutex);
    // An operation under way has already left the list, so _running must be tested too.
    _idle.wait(lock, [this] { return _operations.empty() && !_running; });
}

void OperationQueue::run() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || !_operations.empty(); });
        if (_operations.empty()) return;
        std::function<void()> operation = std::move(_operations.front());
        _operations.pop_front();
        _running = true;
        // Released so that the operation itself can add more.
        lock.unlock();
        operation();
        lock.lock();
        _running = false;
        if (_operations.empty()) _idle.notify_all();
    }
}

} // namespace host
} // namespace tessera
