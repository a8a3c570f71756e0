#pragma once
// Shared libraries opened when a facility is first used rather than linked in: FFmpeg for
// movies and SDL for a window cost every launch otherwise (the dynamic loader's work and
// the mappings of each library and of everything it depends on), and only some games
// and runs need them. Once opened, a library stays loaded for the process.

#include <initializer_list>
#include <vector>

namespace tessera {
namespace host {

class HostLibraries {
public:
    // Opens the libraries by their sonames. False, with a log line tagged `tag`, when one
    // cannot be opened.
    bool open(const char* tag, std::initializer_list<const char*> sonames);
    // The address of `name` in the opened libraries or in what they depend on; null, with
    // a log line, when none has it.
    void* find(const char* name) const;

private:
    const char* _tag = "";
    std::vector<void*> _handles;
};

} // namespace host
} // namespace tessera
