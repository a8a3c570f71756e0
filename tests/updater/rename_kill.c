// Preloaded (LD_PRELOAD) into the updater runs that the interruption test starts: the
// process kills itself with SIGKILL right after its Nth successful rename, N from
// TS_KILL_AFTER_RENAME. Every durable step of an update ends with a rename (a finished
// download, a recorded state, an extracted or installed file), so N = 1, 2, ... stops the
// update after each of them in turn.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>

static long s_renames;

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (real == NULL) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    const int result = real(from, to);
    const char* limit = getenv("TS_KILL_AFTER_RENAME");
    if (result == 0 && limit != NULL && __atomic_add_fetch(&s_renames, 1, __ATOMIC_SEQ_CST) == atol(limit)) {
        raise(SIGKILL);
    }
    return result;
}
