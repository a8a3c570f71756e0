#pragma once
// How many threads this process has now, from the kernel's own list: a thread that has ended
// is gone from it, whatever the program still holds of it.

#include <cstddef>
#include <filesystem>

namespace tessera {
namespace testing {

inline size_t threadsOfThisProcess() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace testing
} // namespace tessera
