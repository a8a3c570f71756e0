#pragma once
// A thread for one piece of work whose outcome the main thread takes up. The work runs on a
// thread of its own and returns what the main thread is to do with its outcome; that step
// runs through the scheduler's queue of main-thread functions, and only once the thread has
// been joined. So no such thread is still ending when its outcome is seen, nor when the
// program exits right after (LeakSanitizer's exit check stops every thread, and one caught
// tearing itself down crashes it).

#include <functional>

namespace tessera {

class Scheduler;

using ThreadWork = std::function<std::function<void()>()>;

// False, with a log line, when no thread can be started: the work does not run, and
// `ifNoThread` (when given) is queued for the main thread instead, so the caller's failure
// path runs where its success would have. False without a scheduler or work: nothing runs.
// `scheduler` must outlive the work; `work` itself is destroyed on its thread. A main-thread
// step dropped unrun (its scheduler went first) lets its thread end on its own.
bool runOnThreadThenOnMainThread(Scheduler* scheduler, ThreadWork work,
                                 std::function<void()> ifNoThread = nullptr);

} // namespace tessera
