#pragma once
#include <string>

#include "tessera/core/TSData.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace tessera {

// The persistent settings of the engine and the scripts: typed values under string
// keys, kept in the platform's user-defaults store. Older releases kept them in
// "UserDefault.xml" in the Caches directory; every read or write of a key first
// moves that key out of the file (when it is still there) into the store, so old
// installations migrate one key at a time. Main thread only.
class UserDefault {
public:
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    // Setters do not write to disk; flush does.
    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    virtual void flush();
    // Removes the key from the store and from the legacy file, then flushes.
    virtual void deleteValueForKey(const char* key);

    virtual ~UserDefault();

    bool getBoolForKey(const char* key) { return getBoolForKey(key, false); }
    int getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }
    float getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }
    double getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }
    std::string getStringForKey(const char* key) { return getStringForKey(key, std::string()); }
    Data getDataForKey(const char* key) { return getDataForKey(key, Data()); }

    static UserDefault* getInstance();
    static void destroyInstance();

    // Full path of the legacy "UserDefault.xml".
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();

    // The element named `key` in the legacy file, or null. When the file could be
    // read, *document receives the parsed document (the caller deletes it, usually
    // through deleteNode); otherwise it is null. Deletes the file once its root
    // element is empty.
    static tinyxml2::XMLElement* getXMLNodeForKey(const char* key, tinyxml2::XMLDocument** document);
    // Removes `node` from the document and saves the file; deletes the document
    // whether or not there was a node.
    static void deleteNode(tinyxml2::XMLDocument* document, tinyxml2::XMLElement* node);

protected:
    UserDefault() = default;

private:
    static void initXMLFilePath();
    // Drops the key from the legacy file when it is there, so an old value never
    // overrides a newer one.
    static void removeLegacyKey(const char* key);

    static UserDefault* s_userDefault;
    static std::string s_filePath;
    static bool s_isFilePathInitialized;
};

} // namespace tessera
