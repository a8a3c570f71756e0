/*
 * Sends each wall-clock read through one replaceable function pointer, which starts at a reader
 * built on gettimeofday. The pointer is never null, since setting null puts that reader back, so
 * reads call it unchecked.
 */
#include "tessera/core/TSWallClock.h"

#include <sys/time.h>

namespace tessera {

namespace {

bool systemWallClock(long* seconds, long* microseconds) {
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0) return false;
    *seconds = static_cast<long>(now.tv_sec);
    *microseconds = static_cast<long>(now.tv_usec);
    return true;
}

DirectorWallClock s_wallClock = &systemWallClock;

} // namespace

bool readDirectorWallClock(long* seconds, long* microseconds) { return s_wallClock(seconds, microseconds); }

void setDirectorWallClock(DirectorWallClock clock) { s_wallClock = clock != nullptr ? clock : &systemWallClock; }

} // namespace tessera
