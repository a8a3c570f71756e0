#include "tessera/platform/host/TSHostLibrary.h"

#include <dlfcn.h>

#include "tessera/core/TSLog.h"

namespace tessera {
namespace host {

bool HostLibraries::open(const char* tag, std::initializer_list<const char*> sonames) {
    _tag = tag;
    for (const char* soname : sonames) {
        // Local: the symbols are reached through this object only, as linked ones would be
        // through the engine's own references.
        void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            log("%s: cannot load %s: %s", tag, soname, dlerror());
            return false;
        }
        _handles.push_back(handle);
    }
    return true;
}

void* HostLibraries::find(const char* name) const {
    // dlsym on a handle also searches the libraries that one depends on.
    for (void* handle : _handles) {
        if (void* symbol = dlsym(handle, name)) return symbol;
    }
    log("%s: no %s in the loaded libraries", _tag, name);
    return nullptr;
}

} // namespace host
} // namespace tessera
