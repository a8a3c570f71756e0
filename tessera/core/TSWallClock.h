#pragma once
// Reads the wall clock the director was given (Director::setWallClock; the system clock by
// default), so that everything timed by it follows the same, possibly injected, clock.

namespace tessera {

bool readDirectorWallClock(long* seconds, long* microseconds);

} // namespace tessera
