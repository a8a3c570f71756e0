// libFuzzer entry: the settings store and the legacy settings it migrates. Bytes starting
// with the store's magic are its file (the checksum is set right, so the entries are read);
// any other bytes are the legacy XML file. Every key is then read through the engine's
// settings, each with another type, which moves legacy keys into the store; one is written,
// the store flushed and read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tinyxml2.h>
#include <zlib.h>

#include "FuzzFiles.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostUserDefaults.h"

namespace {

// The legacy file's element names, the keys a game would ask for.
std::vector<std::string> legacyKeys(const std::string& text)
{
    std::vector<std::string> keys;
    tinyxml2::XMLDocument document;
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr)
        return keys;
    for (const tinyxml2::XMLElement* node = document.RootElement()->FirstChildElement(); node != nullptr && keys.size() < 32;
         node = node->NextSiblingElement())
        keys.emplace_back(node->Name());
    return keys;
}

void readEveryKey(const std::vector<std::string>& keys)
{
    tessera::UserDefault* settings = tessera::UserDefault::getInstance();
    for (size_t i = 0; i < keys.size(); ++i) {
        const char* key = keys[i].c_str();
        switch (i % 6) {
        case 0: (void)settings->getBoolForKey(key, true); break;
        case 1: (void)settings->getIntegerForKey(key, 7); break;
        case 2: (void)settings->getFloatForKey(key, 0.5f); break;
        case 3: (void)settings->getDoubleForKey(key, 0.25); break;
        case 4: (void)settings->getStringForKey(key, "default"); break;
        default: (void)settings->getDataForKey(key, tessera::Data()); break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tessera;
    static const std::string prefs = [] {
        host::setCachesDirectory(fuzzScratchDir());
        const std::string dir = fuzzScratchDir() + "/prefs";
        HostUserDefaults::getInstance()->setDirectory(dir);
        return dir;
    }();
    // A fresh store over no files: the last input's store may still write when it goes.
    HostUserDefaults::destroyInstance();
    HostUserDefaults::getInstance()->setDirectory(prefs);
    const std::string storePath = HostUserDefaults::getInstance()->getFilePath();
    std::remove(storePath.c_str());
    std::remove(UserDefault::getXMLFilePath().c_str());

    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> keys{"score", "name", "blob", "flag", "ratio", "on"};
    if (bytes.size() >= 16 && bytes.compare(0, 4, "TSUD") == 0) {
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size() - 4));
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
        mkdir(prefs.c_str(), 0700);
        if (!fuzzWriteFile(storePath, bytes.data(), bytes.size())) fuzzSetUpFailedErrno("writing the input to " + storePath);
    } else {
        if (!fuzzWriteFile(UserDefault::getXMLFilePath(), bytes.data(), bytes.size()))
            fuzzSetUpFailedErrno("writing the input to " + UserDefault::getXMLFilePath());
        for (std::string& key : legacyKeys(bytes)) keys.push_back(std::move(key));
    }

    readEveryKey(keys);
    UserDefault::getInstance()->setStringForKey("written", bytes.substr(0, 64));
    UserDefault::getInstance()->flush();
    // Read back from the file just written.
    HostUserDefaults::destroyInstance();
    HostUserDefaults::getInstance()->setDirectory(prefs);
    readEveryKey(keys);
    UserDefault::destroyInstance();
    return 0;
}
