#include "tessera/director/TSScreenCapture.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSLog.h"
#include "tessera/director/TSDirector.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSEventDispatcher.h"

namespace tessera {
namespace utils {

namespace {

// Set from onCaptureScreen until the saved file is reported on the main thread.
bool s_captureRunning = false;
// The "director_after_draw" listener while a capture is pending.
EventListenerCustom* s_captureListener = nullptr;

// The output path for a capture name, or empty when the name would leave the
// writable directory: a ".." part, or an absolute path elsewhere.
std::string captureOutputPath(const std::string& filename) {
    if (filename.empty()) return std::string();
    size_t start = 0;
    while (start <= filename.size()) {
        size_t end = filename.find('/', start);
        if (end == std::string::npos) end = filename.size();
        if (filename.compare(start, end - start, "..") == 0) return std::string();
        start = end + 1;
    }
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string writable = fileUtils->getWritablePath();
    if (!fileUtils->isAbsolutePath(filename)) return writable + filename;
    // Compared as a directory, so that "/data/w" does not take in "/data/w2/...".
    const std::string directory = (writable.empty() || writable.back() == '/') ? writable : writable + "/";
    if (!directory.empty() && filename.size() > directory.size() &&
        filename.compare(0, directory.size(), directory) == 0)
        return filename;
    return std::string();
}

// The GL view's frame size in whole pixels; false without a view.
bool captureFrameSize(int* width, int* height) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) return false;
    const Size& frame = view->getFrameSize();
    *width = static_cast<int>(frame.width);
    *height = static_cast<int>(frame.height);
    return *width > 0 && *height > 0;
}

// What the saving task hands to its main-thread callback.
struct CaptureJob {
    CaptureCallback callback;
    std::string outputPath;
    Image* image = nullptr;  // owned until the task deletes it
    bool saved = false;      // written by the task, read by its callback after it

    // A task dropped by a stopped pool still frees its image.
    ~CaptureJob() {
        if (image != nullptr) image->release();
    }
};

// The capture asked for, until its command runs.
struct PendingCapture {
    CaptureCallback callback;
    std::string filename;
};
PendingCapture s_pendingCapture;

// The one capture command; it runs inside an extra renderer pass after the frame. Its function
// is set once: the callback may ask for the next capture, which replaces the pending one, so the
// command takes that out before it calls anything.
CustomCommand s_captureCommand;

void runPendingCapture() {
    const PendingCapture capture = std::exchange(s_pendingCapture, PendingCapture());
    onCaptureScreen(capture.callback, capture.filename);
}

} // namespace

void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    if (s_captureListener != nullptr) {
        if (s_captureListener->isRegistered()) return;
        // A reset (or a new dispatcher) took the listener out before its frame came: that
        // capture is dropped with the old game, and this one takes its place.
        s_captureListener->release();
        s_captureListener = nullptr;
    }
    s_captureCommand.init(std::numeric_limits<float>::max());
    if (!s_captureCommand.func) s_captureCommand.func = runPendingCapture;
    s_pendingCapture = PendingCapture{afterCaptured, filename};
    Director* director = Director::getInstance();
    s_captureListener = director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [](EventCustom*) {
            Director* director = Director::getInstance();
            director->getEventDispatcher()->removeEventListener(s_captureListener);
            // The dispatcher holds the listener until this call is over.
            s_captureListener->release();
            s_captureListener = nullptr;
            director->getRenderer()->addCommand(&s_captureCommand);
            director->getRenderer()->render();
        });
    // Held, so that a reset that takes it out leaves it readable here.
    s_captureListener->retain();
}

void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    if (s_captureRunning) {
        if (afterCaptured) afterCaptured(false, filename);
        return;
    }
    const std::string outputPath = captureOutputPath(filename);
    if (outputPath.empty()) {
        log("captureScreen: %s is outside the writable directory", filename.c_str());
        if (afterCaptured) afterCaptured(false, std::string());
        return;
    }
    int width = 0;
    int height = 0;
    if (!captureFrameSize(&width, &height)) {
        log("captureScreen: no GL view frame to read");
        if (afterCaptured) afterCaptured(false, std::string());
        return;
    }
    s_captureRunning = true;

    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t size = rowBytes * static_cast<size_t>(height);
    std::unique_ptr<unsigned char[]> frame(new (std::nothrow) unsigned char[size]);
    std::unique_ptr<unsigned char[]> flipped(frame ? new (std::nothrow) unsigned char[size] : nullptr);
    Image* image = flipped ? new (std::nothrow) Image() : nullptr;
    if (image == nullptr) {
        log("captureScreen: out of memory for a %dx%d capture", width, height);
        if (afterCaptured) afterCaptured(false, std::string());
        s_captureRunning = false;
        return;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.get());
    // GL rows run bottom to top; image files run top to bottom.
    for (int row = 0; row < height; ++row) {
        std::memcpy(flipped.get() + static_cast<size_t>(height - 1 - row) * rowBytes,
                    frame.get() + static_cast<size_t>(row) * rowBytes, rowBytes);
    }
    frame.reset();  // the image copies the pixels: keep two frames alive, not three
    image->initWithRawData(flipped.get(), static_cast<ssize_t>(size), width, height, 8, false);

    auto job = std::make_shared<CaptureJob>();
    job->callback = afterCaptured;
    job->outputPath = outputPath;
    job->image = image;
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_IO,
        [job](void*) {
            if (job->callback) job->callback(job->saved, job->outputPath);
            s_captureRunning = false;
        },
        nullptr,
        [job]() {
            job->saved = job->image->saveToFile(job->outputPath, true);
            job->image->release();
            job->image = nullptr;
        });
}

} // namespace utils
} // namespace tessera
