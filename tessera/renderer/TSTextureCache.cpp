/*
 * Loads image files into textures held in a map, with one reference per entry owned by the cache.
 * The synchronous path decodes, uploads and stores in one call. The asynchronous path passes a
 * request from the main thread to the loading thread through the request queue, and back through
 * the response queue to a scheduled pickup that uploads, stores and calls back. The async-struct
 * queue keeps the undelivered requests in order for unbinding, checking and clean-up. The map has
 * no lock, so its methods belong on the main thread; the loading thread touches only the queues,
 * their locks and the request it has taken.
 */
#include "tessera/renderer/TSTextureCache.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSNinePatchImageParser.h"

namespace tessera {

// No thread starts here; the first addImageAsync that really has to load a file creates it.
TextureCache::TextureCache() : _loadingThread(nullptr), _needQuit(false), _asyncRefCount(0) {
    _textures.max_load_factor(1.0f);
}

// The thread is stopped before anything else, so the queues can then be emptied without their
// locks. Undelivered requests are deleted without their callbacks being run.
TextureCache::~TextureCache() {
    // An owner that forgot waitForQuit must not leave a running thread behind: deleting a
    // joinable thread aborts the process.
    if (_loadingThread != nullptr && _loadingThread->joinable()) waitForQuit();
    delete _loadingThread;

    // The pickup is scheduled while requests are counted, and the scheduler must not call into a
    // destroyed cache.
    if (_asyncRefCount > 0) {
        EngineServices::getInstance()->getScheduler()->unschedule(
            TS_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    }
    // The thread has ended: every undelivered request is in the async-struct queue.
    for (AsyncStruct* request : _asyncStructQueue) delete request;
    // The other two queues point at the same request objects, so they are only emptied, never
    // deleted from.
    _asyncStructQueue.clear();
    _requestQueue.clear();
    _responseQueue.clear();

    // Gives up the cache's one reference per entry; a texture retained elsewhere lives on.
    for (auto& entry : _textures) entry.second->release();
}

std::string TextureCache::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
    return text;
}

// The key is the full path, so different names resolving to one file share an entry. The caller
// gets no reference of its own: a texture nobody retains has a count of 1 and goes at the next
// removeUnusedTextures.
Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullpath.empty()) return nullptr;
    auto it = _textures.find(fullpath);
    if (it != _textures.end()) return it->second;

    Image* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullpath)) {
        texture = new (std::nothrow) Texture2D();
        if (texture != nullptr && texture->initWithImage(image)) {
            // The cache keeps the reference of the texture's creation.
            _textures.emplace(fullpath, texture);
            // Must come before the image is released, because the parser works on the decoded
            // image.
            parseNinePatchImage(image, texture, path);
        } else {
            log("TextureCache: could not make a texture of %s", path.c_str());
            TS_SAFE_RELEASE_NULL(texture);
        }
    }
    image->release();
    return texture;
}

// The key is used as given, without path lookup. If it is already taken, the cached texture is
// returned and the image is ignored.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    TSASSERT(image != nullptr, "addImage: null image");
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;

    Texture2D* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return nullptr;
    if (!texture->initWithImage(image)) {
        log("TextureCache: could not make a texture of %s", key.c_str());
        // The creation reference is the only one, so this frees the texture; nothing has been
        // stored under the key.
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    // The creation reference stays with the cache, while this extra one is released later by the
    // pool. Until then the count is 2, so removeUnusedTextures passes the texture over.
    texture->retain();
    texture->autorelease();
    return texture;
}

// Does nothing unless the path names a nine-patch image. The parser is given the whole image as
// its rectangle, and the inset is stored on the texture without a sprite frame.
void TextureCache::parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path) {
    if (!NinePatchImageParser::isNinePatchImage(path)) return;
    NinePatchImageParser parser(image, Rect(0, 0, static_cast<float>(image->getWidth()),
                                            static_cast<float>(image->getHeight())),
                                false);
    texture->addSpriteFrameCapInset(nullptr, parser.parseCapInset());
}

// Main thread only. A cached or missing file is answered inside this call, so a callback must be
// ready to run before addImageAsync returns.
void TextureCache::addImageAsync(const std::string& path, const Callback& callback) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullpath = fileUtils->fullPathForFilename(path);

    auto it = _textures.find(fullpath);
    if (it != _textures.end()) {
        if (callback) callback(it->second);
        return;
    }
    if (fullpath.empty() || !fileUtils->isFileExist(fullpath)) {
        if (callback) callback(nullptr);
        return;
    }

    // A thread that waitForQuit ended is replaced, so that the request is still answered.
    if (_loadingThread != nullptr && !_loadingThread->joinable()) {
        // Not joinable means already joined, so deleting the thread object is allowed.
        delete _loadingThread;
        _loadingThread = nullptr;
    }
    if (_loadingThread == nullptr) {
        // Cleared before the thread starts; otherwise loadImage would see the old quit flag and
        // return at once. The new thread also takes over requests its predecessor left queued.
        _needQuit = false;
        _loadingThread = new std::thread(&TextureCache::loadImage, this);
    }

    // A count of zero means no pickup is needed yet, so only the first outstanding request
    // schedules it.
    if (_asyncRefCount == 0) {
        EngineServices::getInstance()->getScheduler()->schedule(
            TS_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this, 0, false);
    }
    ++_asyncRefCount;

    AsyncStruct* data = new (std::nothrow) AsyncStruct(fullpath, callback);
    if (data == nullptr) {
        log("TextureCache: out of memory for the request of %s", path.c_str());
        // The pickup may have just been scheduled for this request; its next pass finds the count
        // at zero and unschedules itself.
        --_asyncRefCount;
        if (callback) callback(nullptr);
        return;
    }

    // Both queues are filled in the same order, which the pickup relies on when it compares their
    // fronts.
    _asyncStructQueue.push_back(data);
    {
        // This lock ends before _sleepMutex is taken. The loading thread takes _requestMutex while
        // holding _sleepMutex, so holding both here in the opposite order could deadlock.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(data);
    }
    std::lock_guard<std::mutex> sleepLock(_sleepMutex);
    _sleepCondition.notify_one();
}

// Only the main thread reads or writes the callback, so no lock is needed even while the loading
// thread is decoding the same request.
void TextureCache::unbindImageAsync(const std::string& filename) {
    if (_asyncStructQueue.empty()) return;
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filename);
    for (AsyncStruct* request : _asyncStructQueue) {
        if (request->filename == fullpath) request->callback = nullptr;
    }
}

void TextureCache::unbindAllImageAsync() {
    for (AsyncStruct* request : _asyncStructQueue) request->callback = nullptr;
}

// Runs on the loading thread and takes one request per turn. The quit flag is tested between
// requests, so a decode in progress is finished and handed over, while requests not yet taken stay
// in the queue.
void TextureCache::loadImage() {
    std::unique_lock<std::mutex> sleepLock(_sleepMutex);
    while (!_needQuit) {
        AsyncStruct* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            if (!_requestQueue.empty()) {
                request = _requestQueue.front();
                _requestQueue.pop_front();
            }
        }
        if (request == nullptr) {
            // Tested under _sleepMutex, which every notifier holds: no wake-up is lost.
            _sleepCondition.wait(sleepLock);
            // A wake-up may be spurious or mean quit, so the flag and the queue are both tested
            // again.
            continue;
        }
        // Decoding needs no lock; let notifiers through meanwhile.
        sleepLock.unlock();
        // From the pop to the push below, the image and loadSuccess belong to this thread. The
        // push under _responseMutex makes the results visible to the main thread.
        request->loadSuccess = request->image.initWithImageFileThreadSafe(request->filename);
        {
            std::lock_guard<std::mutex> lock(_responseMutex);
            _responseQueue.push_back(request);
        }
        sleepLock.lock();
    }
}

// Delivers every finished request in one pass, including those that finish while it runs, and
// unschedules itself once none are outstanding.
void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    // A callback may drop this cache (a reset): it goes when the pass ends, and the requests
    // it still holds were unbound with it.
    retain();
    // Requests the ended thread never took are decoded here, so that each still gets its
    // callback.
    if (_needQuit && (_loadingThread == nullptr || !_loadingThread->joinable())) {
        std::deque<AsyncStruct*> orphans;
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            // The ended thread's finished requests are already in the response queue, so appending
            // these behind them keeps the request order.
            orphans.swap(_requestQueue);
        }
        for (AsyncStruct* request : orphans) {
            request->loadSuccess = request->image.initWithImageFileThreadSafe(request->filename);
            std::lock_guard<std::mutex> lock(_responseMutex);
            _responseQueue.push_back(request);
        }
    }
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            // Locked only for the pop, so the loading thread can add results during uploads and
            // callbacks.
            std::lock_guard<std::mutex> lock(_responseMutex);
            if (_responseQueue.empty()) break;
            request = _responseQueue.front();
            _responseQueue.pop_front();
        }
        // The single loading thread answers in request order.
        TSASSERT(!_asyncStructQueue.empty() && _asyncStructQueue.front() == request, "async queues out of step");
        // Taken out before the callback runs, so an unbind call made from inside it cannot clear
        // the function being executed.
        _asyncStructQueue.pop_front();

        Texture2D* texture = nullptr;
        // A file requested twice before delivery is decoded twice but uploaded once: the second
        // request finds the first one's texture here.
        auto it = _textures.find(request->filename);
        if (it != _textures.end()) {
            texture = it->second;
        } else if (request->loadSuccess) {
            texture = new (std::nothrow) Texture2D();
            if (texture != nullptr && !texture->initWithImage(&request->image, Texture2D::getDefaultAlphaPixelFormat())) {
                log("TextureCache: could not make a texture of %s", request->filename.c_str());
                TS_SAFE_RELEASE_NULL(texture);
            }
            if (texture != nullptr) {
                parseNinePatchImage(&request->image, texture, request->filename);
                _textures.emplace(request->filename, texture);
                // Keeps the texture alive through the callback, even if that removes it from the
                // cache.
                texture->retain();
                texture->autorelease();
            }
        }

        if (request->callback) request->callback(texture);
        delete request;
        // Counted down after the callback, so an addImageAsync made inside it sees a nonzero count
        // and does not schedule the pickup again.
        --_asyncRefCount;
    }

    if (_asyncRefCount == 0) {
        EngineServices::getInstance()->getScheduler()->unschedule(
            TS_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    }
    // May destroy the cache, so no member may be touched after this.
    release();
}

// Blocks until the current decode ends. The join is outside the lock because the thread must
// retake _sleepMutex before it can see the flag and leave.
void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> sleepLock(_sleepMutex);
        _needQuit = true;
        _sleepCondition.notify_one();
    }
    if (_loadingThread != nullptr && _loadingThread->joinable()) _loadingThread->join();
}

// The key is tried as given first, since textures added from an Image may have keys that are not
// paths.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it == _textures.end()) it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    return it != _textures.end() ? it->second : nullptr;
}

// Uploads into the existing Texture2D, so its holders see the new picture without fetching it
// again. A file not cached yet is simply loaded.
bool TextureCache::reloadTexture(const std::string& fileName) {
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullpath.empty()) return false;

    auto it = _textures.find(fullpath);
    if (it == _textures.end()) return addImage(fullpath) != nullptr;

    Image* image = new (std::nothrow) Image();
    if (image == nullptr) return false;
    bool ok = image->initWithImageFile(fullpath);
    // A file that no longer decodes leaves the texture as it was; a failed upload may have
    // cost it its picture, so it is not handed out again.
    if (ok && !it->second->initWithImage(image)) {
        log("TextureCache: could not reload %s; its texture leaves the cache", fullpath.c_str());
        Texture2D* texture = it->second;
        _textures.erase(it);
        texture->release();
        ok = false;
    }
    image->release();
    return ok;
}

void TextureCache::removeAllTextures() {
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference, so nobody else holds the texture.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Searches by pointer through the whole map, since the key is unknown, and stops at the first
// match.
void TextureCache::removeTexture(Texture2D* texture) {
    if (texture == nullptr) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end()) it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    if (it == _textures.end()) return;
    it->second->release();
    _textures.erase(it);
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures) {
        if (entry.second == texture) return entry.first;
    }
    return "";
}

// Loads the file named by dstName into the same texture object and moves the entry to that file's
// full path. If the file does not decode, neither the entry nor the picture changes.
void TextureCache::renameTextureWithKey(const std::string& srcName, const std::string& dstName) {
    FileUtils* fileUtils = FileUtils::getInstance();
    auto it = _textures.find(srcName);
    if (it == _textures.end()) it = _textures.find(fileUtils->fullPathForFilename(srcName));
    if (it == _textures.end()) return;

    const std::string fullpath = fileUtils->fullPathForFilename(dstName);
    Image* image = new (std::nothrow) Image();
    if (image == nullptr) return;
    if (image->initWithImageFile(fullpath)) {
        Texture2D* texture = it->second;
        // Copied because emplace may rehash the map and invalidate the iterator; the erase below
        // goes by key.
        const std::string oldKey = it->first;
        if (!texture->initWithImage(image)) {
            // The failed upload may have cost the texture its old picture: kept under
            // neither key.
            log("TextureCache: could not make a texture of %s; the one under %s leaves the cache",
                fullpath.c_str(), oldKey.c_str());
            _textures.erase(it);
            texture->release();
        } else if (_textures.emplace(fullpath, texture).second) {
            // The cache's reference moves with the texture. When another entry already holds
            // the new key, the old entry stays: dropping it would leak the texture.
            _textures.erase(oldKey);
        }
    }
    image->release();
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string buffer;
    char line[4096];
    uint32_t count = 0;
    uint32_t totalBytes = 0;
    for (const auto& entry : _textures) {
        Texture2D* texture = entry.second;
        const uint32_t bpp = texture->getBitsPerPixelForFormat();
        const uint32_t wide = static_cast<uint32_t>(texture->getPixelsWide());
        const uint32_t high = static_cast<uint32_t>(texture->getPixelsHigh());
        const uint32_t bytes = wide * high * bpp / 8;
        totalBytes += bytes;
        ++count;
        std::memset(line, 0, sizeof(line));
        // Dividing by 8192 turns bits into KB: 256 x 256 at 32 bpp is 2097152 bits, or 256 KB.
        // Fractions are dropped, so two 16 x 16 textures at 16 bpp each show 0 KB, yet their 512
        // bytes apiece make 1 KB in the total.
        std::snprintf(line, sizeof(line) - 1, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry.first.c_str(), static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()), static_cast<unsigned long>(wide),
                      static_cast<unsigned long>(high), static_cast<long>(bpp),
                      static_cast<unsigned long>(wide * high * bpp / 8192));
        buffer += line;
    }
    std::memset(line, 0, sizeof(line));
    std::snprintf(line, sizeof(line) - 1, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(count), static_cast<unsigned long>(totalBytes / 1024),
                  totalBytes / (1024.0f * 1024.0f));
    buffer += line;
    return buffer;
}

} // namespace tessera
