#include "tessera/core/TSUtils.h"

#include <sys/time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSWallClock.h"
#include "tessera/events/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSGLMacros.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {

int tsNextPOT(int x) {
    // Unsigned so that values above 2^30 wrap instead of overflowing a signed int.
    unsigned int v = static_cast<unsigned int>(x) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1u);
}

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof(kBase64Alphabet) == 64 + 1, "64 characters and the terminator");

// Value of each byte in the alphabet, -1 for bytes outside it. Constant, so that
// concurrent decodes share it without writing to it.
constexpr std::array<signed char, 256> makeBase64Values() {
    std::array<signed char, 256> values{};
    for (auto& v : values) v = -1;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    return values;
}
constexpr std::array<signed char, 256> kBase64Values = makeBase64Values();

// Decodes into `out`, which has room for length * 3 / 4 bytes. Returns the byte count,
// or -1 when the text ends at a "=" with a single character of a group pending.
long decodeBase64Into(const unsigned char* in, unsigned int length, unsigned char* out) {
    unsigned int bits = 0;
    int pending = 0;
    long written = 0;
    bool padded = false;
    for (unsigned int i = 0; i < length; ++i) {
        if (in[i] == '=') {
            padded = true;
            break;
        }
        const int value = kBase64Values[in[i]];
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<unsigned int>(value);
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(bits >> 16);
            out[written++] = static_cast<unsigned char>(bits >> 8);
            out[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }
    if (!padded) return written;  // a short last group is dropped
    switch (pending) {
    case 3:
        out[written++] = static_cast<unsigned char>(bits >> 10);
        out[written++] = static_cast<unsigned char>(bits >> 2);
        break;
    case 2:
        out[written++] = static_cast<unsigned char>(bits >> 4);
        break;
    case 1:
        std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
        return -1;
    default:
        break;
    }
    return written;
}

} // namespace

int base64Decode(const unsigned char* in, unsigned int length, unsigned char** out) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (in == nullptr && length > 0) return 0;
    // Computed in whole numbers: a float product loses the low bits of large lengths
    // and would leave the buffer short.
    const size_t capacity = static_cast<size_t>(length) * 3 / 4 + 1;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr) return 0;
    const long decoded = decodeBase64Into(in, length, buffer);
    if (decoded < 0) {
        log("Base64Utils: error decoding");
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(decoded);
}

namespace utils {

double atof(const char* str) {
    if (str == nullptr) return 0.0;
    char buf[256];
    std::strncpy(buf, str, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    // A point at index 247 or less leaves room for 7 digits and the terminator.
    char* dot = std::strchr(buf, '.');
    if (dot != nullptr && dot - buf <= 247) dot[8] = '\0';
    return std::atof(buf);
}

double gettime() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1000000.0;
}

// The director's wall clock, so that tests and fixed-step runs drive timed behaviour.
long long getTimeInMilliseconds() {
    long seconds = 0;
    long microseconds = 0;
    if (!readDirectorWallClock(&seconds, &microseconds)) return 0;
    return static_cast<long long>(seconds) * 1000 + microseconds / 1000;
}

Sprite* createSpriteFromBase64(const char* base64String) {
    if (base64String == nullptr) return nullptr;
    unsigned char* decoded = nullptr;
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(base64String),
                                    static_cast<unsigned int>(std::strlen(base64String)), &decoded);
    if (decoded == nullptr || length <= 0) {
        std::free(decoded);
        return nullptr;
    }
    Image* image = new (std::nothrow) Image();
    const bool imageOk = image != nullptr && image->initWithImageData(decoded, length);
    std::free(decoded);
    if (!imageOk) {
        TS_SAFE_RELEASE(image);
        return nullptr;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    const bool textureOk = texture != nullptr && texture->initWithImage(image);
    image->release();
    if (!textureOk) {
        TS_SAFE_RELEASE(texture);
        return nullptr;
    }
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();  // the sprite holds it now
    return sprite;
}

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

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

// The one capture command; it runs inside an extra renderer pass after the frame.
CustomCommand s_captureCommand;

} // namespace

void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    if (s_captureListener != nullptr) return;
    s_captureCommand.init(std::numeric_limits<float>::max());
    s_captureCommand.func = [afterCaptured, filename]() { onCaptureScreen(afterCaptured, filename); };
    Director* director = Director::getInstance();
    s_captureListener = director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [](EventCustom*) {
            Director* director = Director::getInstance();
            director->getEventDispatcher()->removeEventListener(s_captureListener);
            s_captureListener = nullptr;
            director->getRenderer()->addCommand(&s_captureCommand);
            director->getRenderer()->render();
        });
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

int clampToInt(double v) {
    if (!(v == v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

bool hasParentStep(const std::string& path, const char* separators) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of(separators, start);
        if (end == std::string::npos) end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

} // namespace utils
} // namespace tessera
