#pragma once
// Capturing the drawn frame into an image file.

#include <functional>
#include <string>

namespace tessera {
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

} // namespace utils
} // namespace tessera
