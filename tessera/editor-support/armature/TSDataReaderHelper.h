#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSScheduler.h"

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

class ArmatureData;
class AnimationData;
class TextureData;
class BoneData;
class DisplayData;
class MovementData;
class MovementBoneData;
class FrameData;
class ContourData;
class BaseData;
class BinLoader;
struct stExpBinNode;

// One asynchronous request: the file is read on the calling thread, decoded on the loader thread.
struct LoadRequest {
    std::string filePath;
    std::string fileContent;
    int configType = 0; // 0 XML, 1 JSON, 2 binary
    std::string basePath;
    tessera::Ref* target = nullptr; // retained from queuing until pickup
    tessera::SEL_SCHEDULE selector = nullptr;
    bool autoLoadSpriteFile = false;
    std::string imagePath;
    std::string plistPath;
};

// A decoded top-level object waiting for the registry, with the one reference the decoder holds.
struct DecodedObject {
    enum Kind { ARMATURE, ANIMATION, TEXTURE };
    Kind kind;
    std::string name;
    tessera::Ref* object;
};

// One decoded file. On the loader thread nothing is registered or autoreleased: the objects
// travel with the context and the main thread registers them at pickup.
struct LoadContext {
    LoadRequest* request = nullptr;
    std::deque<std::string> spriteSheets;
    float contentScale = 0.f;
    std::string filePath;
    std::string basePath;
    float xmlToolVersion = 0.f;
    float dataVersion = 0.f;
    std::vector<DecodedObject> decoded;
    // Objects a decoder let go of on the loader thread; released at pickup.
    std::vector<tessera::Ref*> discarded;
};

// Turns armature configuration files (XML, JSON or the binary container) into registry data,
// synchronously or on one loader thread with one pickup per frame.
class DataReaderHelper : public tessera::Ref {
public:
    static DataReaderHelper* getInstance();
    static void destroyInstance();
    ~DataReaderHelper() override;

    void loadDataFile(const std::string& filePath);
    void loadDataFileAsync(const std::string& imagePath, const std::string& plistPath, const std::string& filePath,
                           tessera::Ref* target, tessera::SEL_SCHEDULE selector);
    // Lets a configuration load again after it was removed.
    void forgetConfigFile(const std::string& filePath);

    void pickUpLoadedData(float seconds);

    static void readXmlData(const std::string& content, LoadContext* context);
    static void readJsonData(const std::string& content, LoadContext* context);
    static void readBinaryData(const std::string& content, LoadContext* context);

    uint64_t getPendingCount() const { return _pendingCount; }
    uint64_t getTotalCount() const { return _totalCount; }

    // Data file paths name files below the data's folder: absolute paths and ".." steps are refused.
    static bool isSafeDataPath(const std::string& path);

    // For the decoders. Takes over the decoder's reference: registers now on the synchronous path,
    // or keeps the object for the pickup on the main thread.
    static void addDecoded(LoadContext* context, DecodedObject::Kind kind, const std::string& name,
                           tessera::Ref* object);
    // Gives up a reference: at once on the synchronous path, at pickup on the loader thread.
    static void dispose(LoadContext* context, tessera::Ref* object);
    static bool autoLoadsSpriteFiles(const LoadContext* context);
    // A sprite-sheet path named by a configuration, relative to its folder.
    static void addConfigSpriteSheet(LoadContext* context, const std::string& entry, bool checkFiles);

private:
    DataReaderHelper() = default;
    void loaderThreadMain();
    static void registerDecoded(LoadContext* context);
    static void releaseDecoded(LoadContext* context);

    std::condition_variable _sleepCondition;
    std::thread* _loaderThread = nullptr;
    std::mutex _sleepMutex;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::mutex _addDataMutex;
    std::mutex _fileMutex;
    uint64_t _pendingCount = 0;
    uint64_t _totalCount = 0;
    bool _quit = false;
    bool _wakeUp = false; // guarded by the sleep mutex: a request arrived since the last look
    std::deque<LoadRequest*>* _requestQueue = nullptr;
    std::deque<LoadContext*>* _responseQueue = nullptr;
};

} // namespace studio
