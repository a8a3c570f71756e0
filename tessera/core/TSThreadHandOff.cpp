#include "tessera/core/TSThreadHandOff.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"

namespace tessera {

namespace {

// Shared by the thread and its main-thread step; the mutex makes the step wait until the
// starting call has stored the thread it joins.
struct HandOffThread {
    std::mutex mutex;
    std::thread thread;

    ~HandOffThread() {
        // Only when the main-thread step never ran: the thread may be this one, or still running.
        if (thread.joinable()) thread.detach();
    }
};

} // namespace

bool runOnThreadThenOnMainThread(Scheduler* scheduler, ThreadWork work, std::function<void()> ifNoThread) {
    if (scheduler == nullptr || !work) return false;
    auto handOff = std::make_shared<HandOffThread>();
    std::lock_guard<std::mutex> lock(handOff->mutex);
    try {
        handOff->thread = std::thread([scheduler, handOff, work = std::move(work)]() {
            std::function<void()> then = work();
            scheduler->performFunctionInMainThread([handOff, then]() {
                {
                    std::lock_guard<std::mutex> lock(handOff->mutex);
                    if (handOff->thread.joinable()) handOff->thread.join();
                }
                if (then) then();
            });
        });
    } catch (const std::system_error& error) {
        log("Thread: cannot start a worker thread: %s", error.what());
        if (ifNoThread) scheduler->performFunctionInMainThread(ifNoThread);
        return false;
    }
    return true;
}

} // namespace tessera
