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
    // The same into a function pointer: false when missing.
    template <class Function>
    bool find(const char* name, Function** out) const {
        *out = reinterpret_cast<Function*>(find(name));
        return *out != nullptr;
    }

private:
    const char* _tag = "";
    std::vector<void*> _handles;
};

// Opens the libraries and fills a table of their functions once for the process: `fill`
// looks each member of `Table` up (HostLibraries::find) and answers whether all were
// found. Null, with the log lines, when a library or a function is missing.
template <class Table, class Fill>
const Table* loadLibraryFunctions(const char* tag, std::initializer_list<const char*> sonames, Fill fill) {
    HostLibraries libraries;
    if (!libraries.open(tag, sonames)) return nullptr;
    static Table s_table;
    return fill(libraries, s_table) ? &s_table : nullptr;
}

} // namespace host
} // namespace tessera
