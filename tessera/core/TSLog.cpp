#include "tessera/core/TSLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace tessera {

namespace {
constexpr size_t kLogBufferSize = 16384;
std::atomic<LogSink> s_sink{nullptr};
} // namespace

void setLogSink(LogSink sink) { s_sink.store(sink); }

void logv(const char* format, va_list args) {
    size_t size = kLogBufferSize;
    char* buf = static_cast<char*>(std::malloc(size));
    if (buf == nullptr) return;
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, size - 3, format, copy);
    va_end(copy);
    if (n < 0) {
        // A formatting error does not go away with a larger buffer: give up.
        std::free(buf);
        return;
    }
    size_t len = std::strlen(buf);
    buf[len] = '\n';
    buf[len + 1] = '\0';
    // One write per line so lines from several threads do not interleave.
    ssize_t ignored = ::write(STDOUT_FILENO, buf, len + 1);
    (void)ignored;
    buf[len] = '\0';
    if (LogSink sink = s_sink.load()) sink(buf);
    std::free(buf);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logv(format, args);
    va_end(args);
}

} // namespace tessera
