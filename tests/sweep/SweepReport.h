#pragma once
// Reading what a child of the binding sweep left in its output when it died: the kind of failure
// and the top of the stack.

#include <string>

namespace sweep {

// The kind of failure ("SEGV (null pointer, READ)", "AddressSanitizer: heap-use-after-free",
// "UndefinedBehaviorSanitizer: <message>", "abort: <the line before>", "hang", "the process exited
// with status N"...) from the child's wait status and output; *reportAt is where the report starts.
std::string failureKind(int status, const std::string& log, size_t* reportAt);

// The first frames (at most six, innermost first, joined by " < ") of the first stack in the log
// from `from` on that are not the sanitizer's, the C library's or the sweep's own, each as
// "function file:line". Children print their stacks unsymbolized; this symbolizes them.
std::string stackTop(const std::string& log, size_t from);

} // namespace sweep
