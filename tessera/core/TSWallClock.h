#pragma once
// Reads the wall clock the director was given (Director::setWallClock; the system clock by
// default), so that everything timed by it follows the same, possibly injected, clock.

namespace tessera {

// Seconds and microseconds; false when the clock cannot be read.
using DirectorWallClock = bool (*)(long* seconds, long* microseconds);

bool readDirectorWallClock(long* seconds, long* microseconds);

// Null restores the system's clock.
void setDirectorWallClock(DirectorWallClock clock);

} // namespace tessera
