#pragma once
#include <cstdarg>

namespace tessera {

// printf-style diagnostic line to standard output, cut at 16380 characters before its
// newline. Safe to call from any thread. A format the C library cannot render (a
// formatting error, not a long text) writes nothing.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);

// Where each finished line is offered besides standard output: the debug console
// installs itself here to forward lines to its clients. Called on the logging thread
// with the line including its newline.
using LogSink = void (*)(const char* text);
void setLogSink(LogSink sink);

} // namespace tessera
