#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "tessera/core/TSRef.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {

// Textures by key, normally the full path of their image file, so that everything
// naming one file shares one GL texture. Loads synchronously, or asynchronously on one
// loading thread that only decodes; textures are made and callbacks run on the main
// thread, in request order, from a per-frame pickup on the director's scheduler.
class TextureCache : public Ref {
public:
    using Callback = std::function<void(Texture2D*)>;

    // One asynchronous request.
    struct AsyncStruct {
        AsyncStruct(const std::string& fn, const Callback& f) : filename(fn), callback(f), loadSuccess(false) {}

        std::string filename;  // full path
        Callback callback;     // emptied by unbindImageAsync
        Image image;           // decoded by the loading thread
        bool loadSuccess;
    };

    TextureCache();
    // The owner calls waitForQuit first; a thread still running is stopped here.
    ~TextureCache() override;
    virtual std::string getDescription() const;

    // Null when the file cannot be found, decoded or uploaded.
    Texture2D* addImage(const std::string& path);
    // Cached under `key` exactly, even when the upload failed.
    Texture2D* addImage(Image* image, const std::string& key);

    // Calls back at once for a cached texture (with it) or a missing file (with null).
    virtual void addImageAsync(const std::string& path, const Callback& callback);
    // Pending requests for the file keep loading and caching; only the calls are dropped.
    virtual void unbindImageAsync(const std::string& filename);
    virtual void unbindAllImageAsync();

    Texture2D* getTextureForKey(const std::string& key) const;
    bool reloadTexture(const std::string& fileName);

    void removeAllTextures();
    // Removes the textures the cache alone holds.
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    // Empty when the texture is not cached.
    std::string getTextureFilePath(Texture2D* texture) const;
    void renameTextureWithKey(const std::string& srcName, const std::string& dstName);

    // Stops and joins the loading thread. A later addImageAsync starts a new one.
    void waitForQuit();

    std::string getCachedTextureInfo() const;

    // Requests not yet delivered.
    int getAsyncRefCount() const { return _asyncRefCount; }

protected:
    void addImageAsyncCallBack(float dt);
    void loadImage();
    void parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path);

private:
    std::string findKey(const std::string& key) const;

    std::thread* _loadingThread;                // owned
    std::deque<AsyncStruct*> _asyncStructQueue;  // main thread only, request order
    std::deque<AsyncStruct*> _requestQueue;      // under _requestMutex
    std::deque<AsyncStruct*> _responseQueue;     // under _responseMutex
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    // The loading thread waits on the condition with _sleepMutex; producers notify
    // while holding it, so a wake-up cannot fall between the thread's check and its wait.
    std::mutex _sleepMutex;
    std::condition_variable _sleepCondition;
    std::atomic<bool> _needQuit;
    int _asyncRefCount;
    std::unordered_map<std::string, Texture2D*> _textures;  // retained
};

} // namespace tessera
