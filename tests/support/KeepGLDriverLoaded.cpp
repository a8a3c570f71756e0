// The GL driver is unloaded when its display is terminated, which leaves the leak
// checker with "<unknown module>" frames for the driver's own process-lifetime
// allocations. Keeping the driver mapped lets those frames carry its name, so the
// sanitizer build can suppress them by module (tests/lsan.supp) and still report ours.
#include <dlfcn.h>

#include <initializer_list>

namespace {
struct KeepGLDriverLoaded {
    KeepGLDriverLoaded() {
        for (const char* name : {"libEGL_mesa.so.0", "libglapi.so.0",
                                 "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(name, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
    }
} keepGLDriverLoaded;
} // namespace
