#pragma once
// Free functions shared across the engine: text to number, wall-clock time, texture
// sizes, Base64, screen capture and finding nodes by name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tessera {

class Node;
class Sprite;

// Smallest power of two >= x for 1 <= x <= 2^30; 0 gives 0. Larger values wrap.
int tsNextPOT(int x);

// Standard Base64 ("=" pads) from `length` bytes of `in`. Characters outside the
// alphabet (line breaks, blanks) are skipped; a "=" ends the input. On success `*out`
// holds a buffer from malloc that the caller frees, and the decoded byte count is
// returned. On a decoding error `*out` is null and 0 is returned. Any thread.
int base64Decode(const unsigned char* in, unsigned int length, unsigned char** out);

namespace utils {

// Called on the main thread once the capture was saved or failed; the path is the
// file written (empty when no file could be made).
using CaptureCallback = std::function<void(bool succeed, const std::string& outputFile)>;

// Captures the next drawn frame into `filename` (PNG when the name contains ".png",
// else JPEG). A relative name is put under the writable directory; names that would
// leave it ("..", an absolute path elsewhere) fail. Ignored while a capture is pending.
void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename);

// The capture itself, run by the capture command inside the renderer's pass, with the
// frame still in the frame buffer. Main thread; the file is written on the I/O task.
void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename);

// Every node that `node.enumerateChildren(name, ...)` finds, in visiting order. The
// vector does not retain them.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// A sprite over a new texture (nearest-neighbour sampling) decoded from Base64 image
// bytes, autoreleased; nothing is cached. Null when the text or the image does not decode.
Sprite* createSpriteFromBase64(const char* base64String);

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
