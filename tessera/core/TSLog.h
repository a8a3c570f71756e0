#pragma once
#include <cstdarg>

namespace tessera {

// printf-style diagnostic line to standard output, cut at 16380 characters.
// Safe to call from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);

// Where each finished line is offered besides standard output (the debug console
// installs itself here). Called with the text without its newline.
using LogSink = void (*)(const char* text);
void setLogSink(LogSink sink);

} // namespace tessera
