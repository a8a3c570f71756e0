#include "tessera/core/TSLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessera {

namespace {
constexpr size_t kLogBufferSize = 16384;
std::atomic<LogSink> s_sink{nullptr};
} // namespace

void setLogSink(LogSink sink) { s_sink.store(sink); }

void logv(const char* format, va_list args) {
    char* buf = static_cast<char*>(std::malloc(kLogBufferSize));
    if (buf == nullptr) return;

    // Three bytes short of the buffer: room for the newline after a text cut to fit.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buf, kLogBufferSize - 3, format, copy);
    va_end(copy);
    if (n < 0) {
        // An encoding or format error comes back the same with any buffer size, so a
        // larger retry would only grow until memory runs out.
        std::free(buf);
        return;
    }

    size_t len = std::strlen(buf);
    buf[len++] = '\n';
    buf[len] = '\0';

    // One write per line, so lines from several threads do not interleave.
    std::fwrite(buf, 1, len, stdout);
    std::fflush(stdout);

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
