#pragma once
// Free functions shared across the engine: text to number, wall-clock time, texture
// sizes, Base64. Screen capture is in director/TSScreenCapture.h; finding nodes by name
// and sprites from Base64 images in scene2d/TSSceneUtils.h.

#include <cstdint>
#include <string>

namespace tessera {

// Smallest power of two >= x for 1 <= x <= 2^30; 0 gives 0. Larger values wrap.
int tsNextPOT(int x);

// Standard Base64 ("=" pads) from `length` bytes of `in`. Characters outside the
// alphabet (line breaks, blanks) are skipped; a "=" ends the input. On success `*out`
// holds a buffer from malloc that the caller frees, and the decoded byte count is
// returned. On a decoding error `*out` is null and 0 is returned. Any thread.
int base64Decode(const unsigned char* in, unsigned int length, unsigned char** out);

namespace utils {

// The engine's text to number rule: at most the first 255 characters and at most 7
// digits after the first decimal point count, then the C library's atof. Null gives 0.
double atof(const char* str);

// Wall-clock seconds (with microseconds) since the epoch.
double gettime();

// Wall-clock milliseconds since the epoch.
long long getTimeInMilliseconds();

// True when a part of `path` between any of `separators` is "..": data files name other files,
// and a hot update can replace them, so such names must not climb out of their folder.
bool hasParentStep(const std::string& path, const char* separators = "/");

// `v` as an int for a number a data file gave: clamped to the int range, NaN as 0.
int clampToInt(double v);

} // namespace utils
} // namespace tessera
