// Sprite3D::createAsync: the model file is read into records on the task pool's I/O
// worker and the sprite is built, cached and handed to the callback on the main thread.
#include <atomic>
#include <memory>

#include "tessera/3d/TSSprite3D.h"
#include "tessera/3d/TSSprite3DCache.h"
#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {

// Shared by the queued task and its callback. When the pool drops both without running
// the callback (its queue stopped, or stopTasks discarded them), the last of them to go
// sends the completion through the main-thread queue as a failed load, so the sprite is
// released and the caller still hears back.
class Sprite3DAsyncRequest {
public:
    explicit Sprite3DAsyncRequest(Sprite3D* sprite) : _sprite(sprite) {}
    ~Sprite3DAsyncRequest() {
        if (_delivered.load()) return;
        Sprite3D* sprite = _sprite;
        log("Sprite3D: the loading of %s was dropped by the I/O queue", sprite->_asyncLoadParam.modelPath.c_str());
        // Dropped on the thread that stopped or refused the queue: the main thread. The
        // answer owns the sprite until it runs; a director that ends first discards it unrun,
        // and the sprite (with the caller's callback) goes with it.
        std::shared_ptr<Sprite3D> held(sprite, [](Sprite3D* s) { s->release(); });
        EngineServices::getInstance()->getScheduler()->performFunctionInMainThread([held] {
            Sprite3D* s = held.get();
            // afterAsyncLoad hands the creation's reference to the autorelease pool.
            s->retain();
            s->_asyncLoadParam.result = false;
            s->afterAsyncLoad(&s->_asyncLoadParam);
        });
    }

    Sprite3D* sprite() const { return _sprite; }
    void markDelivered() { _delivered.store(true); }

private:
    Sprite3D* _sprite;
    std::atomic<bool> _delivered{false};
};

void Sprite3D::createAsync(const std::string& modelPath, const std::function<void(Sprite3D*, void*)>& callback,
                           void* callbackparam) {
    createAsync(modelPath, std::string(), callback, callbackparam);
}

void Sprite3D::createAsync(const std::string& modelPath, const std::string& texturePath,
                           const std::function<void(Sprite3D*, void*)>& callback, void* callbackparam) {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (sprite == nullptr) return;
    if (sprite->loadFromCache(modelPath)) {
        sprite->autorelease();
        if (!texturePath.empty()) sprite->setTexture(texturePath);
        callback(sprite, callbackparam);
        return;
    }
    AsyncLoadParam& param = sprite->_asyncLoadParam;
    param.afterLoadCallback = callback;
    param.texPath = texturePath;
    param.modelPath = modelPath;
    param.callbackParam = callbackparam;
    param.result = false;
    param.meshdatas.reset(new RawMeshDatas());
    param.materialdatas.reset(new RawMaterialDatas());
    param.nodeDatas.reset(new NodeDatas());

    auto request = std::make_shared<Sprite3DAsyncRequest>(sprite);
    // The name is resolved here: the file utilities (made on first use, gone with a reset)
    // and their path cache are the main thread's. Given a full path, the worker only reads
    // the file; it touches nothing else but the reader and the parameter's records.
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files != nullptr ? files->fullPathForFilename(modelPath) : std::string();
    auto task = [request, fullPath] {
        AsyncLoadParam& p = request->sprite()->_asyncLoadParam;
        p.result = !fullPath.empty() &&
                   loadFromFile(fullPath, p.nodeDatas.get(), p.meshdatas.get(), p.materialdatas.get());
    };
    auto done = [request](void* p) {
        request->markDelivered();
        request->sprite()->afterAsyncLoad(p);
    };
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    if (pool != nullptr) pool->enqueue(AsyncTaskPool::TaskType::TASK_IO, done, &param, std::move(task));
}

void Sprite3D::afterAsyncLoad(void* param) {
    auto* loadParam = static_cast<AsyncLoadParam*>(param);
    autorelease();
    if (loadParam->result) {
        clearModel();
        initFrom(*loadParam->nodeDatas, *loadParam->meshdatas, *loadParam->materialdatas);
        if (Sprite3DCache::getInstance()->getSpriteData(loadParam->modelPath) == nullptr) {
            addToCache(loadParam->modelPath, loadParam->nodeDatas.release(), loadParam->materialdatas.release());
        }
        if (!loadParam->texPath.empty()) setTexture(loadParam->texPath);
    }
    loadParam->meshdatas.reset();
    loadParam->materialdatas.reset();
    loadParam->nodeDatas.reset();
    // A copy: the callback may drop the last reference to this sprite.
    auto callback = loadParam->afterLoadCallback;
    loadParam->afterLoadCallback = nullptr;
    if (callback) callback(this, loadParam->callbackParam);
}

} // namespace tessera
