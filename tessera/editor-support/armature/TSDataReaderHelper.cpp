/*
 * Loads armature data files and hands the decoded objects to ArmatureDataManager, either within
 * one call or through a background thread. A direct load reads, decodes and registers on the
 * calling thread. An asynchronous load reads the bytes at once and queues them for the loader
 * thread to decode; a scheduled callback then takes one finished context per call, registers it
 * and reports progress. Whether a context has a request tells the shared helpers which way is in
 * use. On the asynchronous way, references the decoders give up are collected in the context and
 * released on the main thread.
 */
#include "tessera/editor-support/armature/TSDataReaderHelper.h"

#include <algorithm>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSDataReaderSteps.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/platform/TSFileUtils.h"

namespace studio {

namespace {
DataReaderHelper* dataReaderHelperInstance = nullptr;
// Paths already loaded or queued, shared by both loading paths.
std::vector<std::string> dataReaderConfigFiles;

// Keeps the trailing slash so that names can be appended directly: "hero/run.json" gives "hero/",
// and a path without a slash gives an empty string.
std::string dataReaderBasePath(const std::string& filePath)
{
    const size_t slash = filePath.rfind('/');
    return slash == std::string::npos ? std::string() : filePath.substr(0, slash + 1);
}

bool dataReaderKnowsFile(const std::string& filePath)
{
    return std::find(dataReaderConfigFiles.begin(), dataReaderConfigFiles.end(), filePath) !=
           dataReaderConfigFiles.end();
}
} // namespace

DataReaderHelper* DataReaderHelper::getInstance()
{
    if (dataReaderHelperInstance == nullptr) dataReaderHelperInstance = new DataReaderHelper();
    return dataReaderHelperInstance;
}

// Forgets the loaded paths even when no instance exists. The callback is unscheduled before the
// release, or the scheduler could call a deleted object. When this is called from inside a load
// callback, pickUpLoadedData still holds a reference, so the object outlives the release here.
void DataReaderHelper::destroyInstance()
{
    dataReaderConfigFiles.clear();
    if (dataReaderHelperInstance == nullptr) return;
    DataReaderHelper* helper = dataReaderHelperInstance;
    if (helper->_pendingCount > 0)
        tessera::EngineServices::getInstance()->getScheduler()->unschedule(
            TS_SCHEDULE_SELECTOR(DataReaderHelper::pickUpLoadedData), helper);
    helper->release();
    dataReaderHelperInstance = nullptr;
}

DataReaderHelper::~DataReaderHelper()
{
    if (_loaderThread != nullptr) {
        {
            // The flag is set under the mutex the loader waits with, so the change cannot slip in
            // between its test and its sleep.
            std::lock_guard<std::mutex> lock(_sleepMutex);
            _quit = true;
        }
        _sleepCondition.notify_one();
        // The loader leaves its loop after its queue has run dry, so join waits until the queued
        // requests are decoded. With that thread gone, the queues can be emptied and deleted below
        // without a lock.
        _loaderThread->join();
        delete _loaderThread;
        _loaderThread = nullptr;
    }
    // Decoded but never picked up: their targets and objects are released here, on the main thread.
    if (_responseQueue != nullptr) {
        for (LoadContext* context : *_responseQueue) {
            if (context->request != nullptr && context->request->target != nullptr)
                context->request->target->release();
            releaseDecoded(context);
            delete context->request;
            delete context;
        }
        delete _responseQueue;
        _responseQueue = nullptr;
    }
    delete _requestQueue;
    _requestQueue = nullptr;
    if (dataReaderHelperInstance == this) dataReaderHelperInstance = nullptr;
}

// Accepts relative paths: "img/a.png" passes, while an empty path, "/a.png", "C:a.png" and a path
// with a parent step are refused.
bool DataReaderHelper::isSafeDataPath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() > 1 && path[1] == ':') return false;
    return !tessera::utils::hasParentStep(path, "/\\");
}

void DataReaderHelper::loadDataFile(const std::string& filePath)
{
    if (dataReaderKnowsFile(filePath)) return;
    // Noted before the read, so a file that cannot be read counts as known too, until
    // forgetConfigFile or destroyInstance removes it.
    dataReaderConfigFiles.push_back(filePath);

    const std::string basePath = dataReaderBasePath(filePath);
    const std::string extension = tessera::FileUtils::getInstance()->getFileExtension(filePath);
    std::string content;
    {
        std::lock_guard<std::mutex> lock(_fileMutex);
        ssize_t size = 0;
        unsigned char* bytes =
            tessera::FileUtils::getInstance()->loadFileBytes(filePath, extension == ".csb" ? "rb" : "r", &size);
        if (bytes != nullptr) content.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        free(bytes);
    }

    // No request is attached, which makes addDecoded register and dispose release at once.
    LoadContext context;
    context.filePath = filePath;
    context.basePath = basePath;
    if (extension == ".xml")
        readXmlData(content, &context);
    else if (extension == ".json" || extension == ".exportjson")
        readJsonData(content, &context);
    else if (extension == ".csb")
        readBinaryData(content, &context);
}

void DataReaderHelper::loadDataFileAsync(const std::string& imagePath, const std::string& plistPath,
                                         const std::string& filePath, tessera::Ref* target,
                                         tessera::SEL_SCHEDULE selector)
{
    if (dataReaderKnowsFile(filePath)) {
        if (target != nullptr && selector != nullptr) {
            // A known file gets its callback at once with the progress so far: 4 queued and 1
            // pending give 0.75. With both counts at zero it is 1, which also avoids a division by
            // zero.
            const float fraction = (_totalCount == 0 && _pendingCount == 0)
                                       ? 1.f
                                       : static_cast<float>(_totalCount - _pendingCount) / _totalCount;
            (target->*selector)(fraction);
        }
        return;
    }
    dataReaderConfigFiles.push_back(filePath);
    const std::string basePath = dataReaderBasePath(filePath);

    // The decoders' JSON accessor is made here, on the main thread, never first on the loader.
    JsonDictionaryHelper::getInstance();
    if (_requestQueue == nullptr) {
        _requestQueue = new std::deque<LoadRequest*>();
        _responseQueue = new std::deque<LoadContext*>();
        _quit = false;
        _loaderThread = new std::thread(&DataReaderHelper::loaderThreadMain, this);
    }
    // With nothing pending the callback is not scheduled, so it is added once for a run of loads;
    // pickUpLoadedData removes it when the count is back at zero.
    if (_pendingCount == 0)
        tessera::EngineServices::getInstance()->getScheduler()->schedule(
            TS_SCHEDULE_SELECTOR(DataReaderHelper::pickUpLoadedData), this, 0, false);
    ++_pendingCount;
    ++_totalCount;
    // Keeps the target alive until pickUpLoadedData or the destructor releases it.
    if (target != nullptr) target->retain();

    auto* request = new LoadRequest();
    request->filePath = filePath;
    request->basePath = basePath;
    request->target = target;
    request->selector = selector;
    // Copied here so that autoLoadsSpriteFiles need not ask the manager from the loader thread; a
    // later change of the setting does not affect this request.
    request->autoLoadSpriteFile = ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;

    tessera::FileUtils* files = tessera::FileUtils::getInstance();
    const std::string extension = files->getFileExtension(filePath);
    const std::string fullPath = files->fullPathForFilename(filePath);
    {
        std::lock_guard<std::mutex> lock(_fileMutex);
        ssize_t size = 0;
        unsigned char* bytes = files->loadFileBytes(fullPath, extension == ".csb" ? "rb" : "r", &size);
        if (bytes != nullptr)
            request->fileContent.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        free(bytes);
    }
    if (extension == ".json" || extension == ".exportjson")
        request->configType = 1;
    else if (extension == ".csb")
        request->configType = 2;

    {
        // The request is queued before the wake-up flag is set. The other way round the loader
        // could use up the flag, find the queue empty and go to sleep with this request waiting.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue->push_back(request);
    }
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _wakeUp = true;
    }
    _sleepCondition.notify_one();
}

void DataReaderHelper::loaderThreadMain()
{
    for (;;) {
        LoadRequest* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            if (!_requestQueue->empty()) {
                request = _requestQueue->front();
                _requestQueue->pop_front();
            }
        }
        if (request == nullptr) {
            // A request queued after the look above has set the wake-up flag: no wait then.
            std::unique_lock<std::mutex> lock(_sleepMutex);
            // With the wake-up flag still set, the loader looks at the queue once more before it
            // quits, so a request announced just before shutdown is decoded.
            if (_quit && !_wakeUp) break;
            _sleepCondition.wait(lock, [this] { return _wakeUp || _quit; });
            _wakeUp = false;
            continue;
        }
        auto* context = new LoadContext();
        context->request = request;
        context->filePath = request->filePath;
        context->basePath = request->basePath;
        if (request->configType == 1)
            readJsonData(request->fileContent, context);
        else if (request->configType == 2)
            readBinaryData(request->fileContent, context);
        else
            readXmlData(request->fileContent, context);
        request->fileContent.clear();
        // Once in this queue the context belongs to the main thread; the loader does not touch it
        // again.
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue->push_back(context);
    }
}

void DataReaderHelper::pickUpLoadedData(float)
{
    LoadContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        if (_responseQueue == nullptr || _responseQueue->empty()) return;
        context = _responseQueue->front();
        _responseQueue->pop_front();
    }
    LoadRequest* request = context->request;
    registerDecoded(context);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!request->imagePath.empty() && !request->plistPath.empty()) {
        std::lock_guard<std::mutex> lock(_fileMutex);
        manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, context->filePath);
    }
    for (const std::string& stem : context->spriteSheets) {
        std::lock_guard<std::mutex> lock(_fileMutex);
        manager->addSpriteFrameFromFile(context->basePath + stem + ".plist", context->basePath + stem + ".png",
                                        context->filePath);
    }

    // Lowered before the fraction is worked out, so the last file reports 1: three loads queued
    // together give 1/3, 2/3 and 1.
    --_pendingCount;
    // Kept alive through the callback: a script may destroy the loader from inside it.
    retain();
    if (request->target != nullptr && request->selector != nullptr) {
        const float fraction = static_cast<float>(_totalCount - _pendingCount) / static_cast<float>(_totalCount);
        (request->target->*(request->selector))(fraction);
    }
    if (request->target != nullptr) request->target->release();
    delete request;
    delete context;

    // Tested after the callback, which may have queued more files; in that case the schedule and
    // the total stay.
    if (_pendingCount == 0) {
        _totalCount = 0;
        tessera::EngineServices::getInstance()->getScheduler()->unschedule(
            TS_SCHEDULE_SELECTOR(DataReaderHelper::pickUpLoadedData), this);
    }
    release();
}

// Lets the path be loaded again; objects already registered from it are not touched here.
void DataReaderHelper::forgetConfigFile(const std::string& filePath)
{
    dataReaderConfigFiles.erase(std::remove(dataReaderConfigFiles.begin(), dataReaderConfigFiles.end(), filePath),
                                dataReaderConfigFiles.end());
}

// Takes over the caller's reference. A direct load registers the object right away, while on the
// loader thread it waits in the context for pickUpLoadedData.
void DataReaderHelper::addDecoded(LoadContext* context, DecodedObject::Kind kind, const std::string& name,
                                  tessera::Ref* object)
{
    context->decoded.push_back(DecodedObject{kind, name, object});
    if (context->request == nullptr) registerDecoded(context);
}

void DataReaderHelper::registerDecoded(LoadContext* context)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    for (DecodedObject& entry : context->decoded) {
        if (entry.object == nullptr) continue;
        switch (entry.kind) {
        case DecodedObject::ARMATURE:
            manager->addArmatureData(entry.name, static_cast<ArmatureData*>(entry.object), context->filePath);
            break;
        case DecodedObject::ANIMATION:
            manager->addAnimationData(entry.name, static_cast<AnimationData*>(entry.object), context->filePath);
            break;
        case DecodedObject::TEXTURE:
            manager->addTextureData(entry.name, static_cast<TextureData*>(entry.object), context->filePath);
            break;
        }
    }
    releaseDecoded(context);
}

// Gives up the context's references after registration, or in the destructor for contexts that
// were not picked up. The lists are cleared so that a second call cannot release an object twice.
void DataReaderHelper::releaseDecoded(LoadContext* context)
{
    for (DecodedObject& entry : context->decoded)
        if (entry.object != nullptr) entry.object->release();
    context->decoded.clear();
    for (tessera::Ref* object : context->discarded) object->release();
    context->discarded.clear();
}

// Gives up a decoder's reference to an object it has already added to its parent. On the loader
// thread the release is put off until releaseDecoded runs on the main thread.
void DataReaderHelper::dispose(LoadContext* context, tessera::Ref* object)
{
    if (object == nullptr) return;
    if (context->request != nullptr)
        context->discarded.push_back(object);
    else
        object->release();
}

void DataReaderHelper::addConfigSpriteSheet(LoadContext* context, const std::string& entry, bool checkFiles)
{
    if (!isSafeDataPath(entry)) {
        tessera::log("DataReaderHelper: sprite sheet \"%s\" of \"%s\" refused: not below the data folder",
                     entry.c_str(), context->filePath.c_str());
        return;
    }
    const size_t dot = entry.rfind('.');
    // Drops the last extension so that both file names can be built from one entry:
    // "ui/hero.plist" gives "ui/hero", then "ui/hero.plist" and "ui/hero.png" below the base path.
    const std::string stem = dot == std::string::npos ? entry : entry.substr(0, dot);
    // The loader thread leaves the files alone and keeps the stem for pickUpLoadedData, so
    // checkFiles has no effect on this way.
    if (context->request != nullptr) {
        context->spriteSheets.push_back(stem);
        return;
    }
    const std::string plistPath = context->basePath + stem + ".plist";
    const std::string imagePath = context->basePath + stem + ".png";
    if (checkFiles) {
        tessera::FileUtils* files = tessera::FileUtils::getInstance();
        if (!files->isFileExist(plistPath) || !files->isFileExist(imagePath)) return;
        // A plist with this key describes a particle effect, not a sheet of frames.
        if (files->getValueMapFromFile(plistPath).count("particleLifespan") != 0) return;
    }
    ArmatureDataManager::getInstance()->addSpriteFrameFromFile(plistPath, imagePath, context->filePath);
}

bool DataReaderHelper::autoLoadsSpriteFiles(const LoadContext* context)
{
    return context->request != nullptr ? context->request->autoLoadSpriteFile
                                       : ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
}

} // namespace studio
