#pragma once
// A fuzz target that cannot do its work (no GL context, no scratch file, no server, a client
// that never ends) must not pass every input: it stops the run and says why. libFuzzer takes
// the abort as a crash, so the run fails and keeps the input it was on.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

[[noreturn]] inline void fuzzStop(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

[[noreturn]] inline void fuzzSetUpFailed(const std::string& what)
{
    fuzzStop("fuzz target set-up failed: " + what);
}

// The same, with the reason errno holds.
[[noreturn]] inline void fuzzSetUpFailedErrno(const std::string& what)
{
    fuzzSetUpFailed(what + ": " + std::strerror(errno));
}
