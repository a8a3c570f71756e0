/*
 * Serves typed settings from the host store while draining an older XML file into it. A getter
 * first looks for the key in the file; a value found there is converted, saved through the
 * matching setter, flushed and returned, and otherwise the store or the caller's default answers.
 * Setters and deleteValueForKey drop the key from the file before touching the store, because the
 * file wins at the next read. The file is parsed again for each lookup, so no document is kept
 * between calls.
 */
#include "tessera/core/TSScriptSupport.h"
#include "tessera/platform/TSUserDefault.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml2.h>
#include <vector>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostUserDefaults.h"

namespace tessera {

UserDefault* UserDefault::s_userDefault = nullptr;
// The path is static because the file functions are static too and work before an instance exists.
std::string UserDefault::s_filePath;
bool UserDefault::s_isFilePathInitialized = false;

namespace {

const char kXMLFileName[] = "UserDefault.xml";

HostUserDefaults* store() { return HostUserDefaults::getInstance(); }

// The decoder hands back a buffer that has to be released with free, so the bytes are copied into
// a vector first. A null buffer gives an empty vector, which getDataForKey treats as nothing
// decoded.
std::vector<unsigned char> decodeBase64(const char* text) {
    unsigned char* decoded = nullptr;
    const int count = base64Decode(reinterpret_cast<const unsigned char*>(text),
                                   static_cast<unsigned int>(std::strlen(text)), &decoded);
    std::vector<unsigned char> out(decoded, decoded + (decoded != nullptr ? count : 0));
    std::free(decoded);
    return out;
}

// atoi without its undefined behaviour on out-of-range text.
int textToInt(const char* text) {
    // Parsing stops at the first character that is not part of the number: "12abc" gives 12 and
    // "abc" gives 0. "3000000000" is clamped to 2147483647.
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// A legacy element's value text, or null for an element without text.
const char* legacyText(tinyxml2::XMLElement* node) {
    // The returned pointer refers to memory of the node's document, so it must be used before
    // deleteNode frees that document.
    tinyxml2::XMLNode* child = node->FirstChild();
    return child != nullptr ? child->Value() : nullptr;
}

} // namespace

UserDefault::~UserDefault() { ScriptEngineManager::removePlainObject(this); }

UserDefault* UserDefault::getInstance() {
    if (s_userDefault == nullptr) {
        initXMLFilePath();
        s_userDefault = new UserDefault();
    }
    return s_userDefault;
}

void UserDefault::destroyInstance() { TS_SAFE_DELETE(s_userDefault); }

// The path is worked out once and then kept for the life of the process; destroyInstance does not
// reset it.
void UserDefault::initXMLFilePath() {
    if (s_isFilePathInitialized) return;
    s_filePath = host::getCachesDirectory() + "/" + kXMLFileName;
    s_isFilePathInitialized = true;
}

const std::string& UserDefault::getXMLFilePath() {
    initXMLFilePath();
    return s_filePath;
}

bool UserDefault::isXMLFileExist() {
    FileUtils* files = FileUtils::getInstance();
    return files != nullptr && files->isFileExist(getXMLFilePath());
}

tinyxml2::XMLElement* UserDefault::getXMLNodeForKey(const char* key, tinyxml2::XMLDocument** document) {
    *document = nullptr;
    // For a null key or a missing file *document stays null, which turns the caller's deleteNode
    // into a no-op.
    if (key == nullptr || !isXMLFileExist()) return nullptr;

    // From here on the caller owns the document, even on the paths that return null, so each
    // caller passes it to deleteNode. Preserved whitespace keeps the spaces in string values, both
    // when they are read and when the remaining keys are written back.
    auto* doc = new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
    *document = doc;
    const std::string text = FileUtils::getInstance()->getStringFromFile(getXMLFilePath());
    if (text.empty()) {
        log("can not read xml file");
        return nullptr;
    }
    doc->Parse(text.c_str(), text.size());
    tinyxml2::XMLElement* root = doc->RootElement();
    if (root == nullptr) {
        log("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* node = root->FirstChildElement();
    // deleteNode leaves an empty root behind after the last key, so the file disappears only at
    // the next lookup. That lookup returns no node, and deleteNode therefore does not write the
    // file again.
    if (node == nullptr) {
        // Every key has moved to the store: the migration is complete.
        std::remove(getXMLFilePath().c_str());
        return nullptr;
    }
    for (; node != nullptr; node = node->NextSiblingElement()) {
        // Only direct children of the root are compared, by exact and case-sensitive name.
        if (std::strcmp(node->Name(), key) == 0) return node;
    }
    return nullptr;
}

void UserDefault::deleteNode(tinyxml2::XMLDocument* document, tinyxml2::XMLElement* node) {
    if (document == nullptr) return;
    // Without a node there is nothing to save, so the file is left as it is and only the document
    // is freed. Both pointers are invalid for the caller afterwards.
    if (node != nullptr) {
        node->Parent()->DeleteChild(node);
        // Written whole to a temporary file and renamed, so a crash here cannot cut
        // off the keys that have not migrated yet.
        tinyxml2::XMLPrinter printer(nullptr, false);
        document->Print(&printer);
        // CStrSize counts the terminating NUL, which must not end up in the file.
        host::writeFileAtomically(getXMLFilePath(), printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    }
    delete document;
}

void UserDefault::removeLegacyKey(const char* key) {
    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &doc);
    deleteNode(doc, node);
}

namespace {

// Moves the legacy value of `key` into the store when the file still holds it with
// text: converts the text, stores it through `save` and drops the element. An
// element without text is dropped too. True, with *out set, when a value moved.
template <typename T, typename Convert, typename Save>
bool migrateLegacy(const char* key, T* out, Convert convert, Save save) {
    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = UserDefault::getXMLNodeForKey(key, &doc);
    // A null key, a missing file and an element without text all end with text null, which sends
    // the getter on to the store.
    const char* text = node != nullptr ? legacyText(node) : nullptr;
    if (text != nullptr) {
        *out = convert(text);
        // The setter behind save calls removeLegacyKey, which parses a second copy of the file and
        // writes it back without the element. The document held here is untouched by that, so its
        // node is still valid for deleteNode below.
        save(*out);
    }
    UserDefault::deleteNode(doc, node);
    return text != nullptr;
}

} // namespace

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    bool value = false;
    // Only the exact text "true" counts as true; "1" or "True" is stored and returned as false.
    // The setter is virtual, so a subclass override also receives migrated values. The flush
    // follows at once because the file no longer holds the value.
    if (migrateLegacy(key, &value, [](const char* t) { return std::strcmp(t, "true") == 0; },
                      [&](bool v) { setBoolForKey(key, v); flush(); }))
        return value;
    // The null check can wait until here, since the migration finds nothing for a null key.
    if (key == nullptr) return defaultValue;
    // The default is returned but not stored, so a later call with another default gets that one.
    return store()->getBool(key).value_or(defaultValue);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    int value = 0;
    if (migrateLegacy(key, &value, textToInt, [&](int v) { setIntegerForKey(key, v); flush(); })) return value;
    if (key == nullptr) return defaultValue;
    return store()->getInteger(key).value_or(defaultValue);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    float value = 0.0f;
    // Text that does not start with a number reads as 0, and that 0 is what gets stored and
    // returned.
    if (migrateLegacy(key, &value, [](const char* t) { return static_cast<float>(std::atof(t)); },
                      [&](float v) { setFloatForKey(key, v); flush(); }))
        return value;
    if (key == nullptr) return defaultValue;
    return store()->getFloat(key).value_or(defaultValue);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    double value = 0.0;
    if (migrateLegacy(key, &value, [](const char* t) { return std::atof(t); },
                      [&](double v) { setDoubleForKey(key, v); flush(); }))
        return value;
    if (key == nullptr) return defaultValue;
    return store()->getDouble(key).value_or(defaultValue);
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    std::string value;
    // The text is copied into a string because the document that holds it is freed before the
    // getter returns.
    if (migrateLegacy(key, &value, [](const char* t) { return std::string(t); },
                      [&](const std::string& v) { setStringForKey(key, v); flush(); }))
        return value;
    if (key == nullptr) return defaultValue;
    return store()->getString(key).value_or(defaultValue);
}

// Does not use migrateLegacy, because its conversion can fail: the element may be dropped only
// after its text has decoded to at least one byte.
Data UserDefault::getDataForKey(const char* key, const Data& defaultValue) {
    tinyxml2::XMLDocument* doc = nullptr;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, &doc);
    if (node != nullptr && legacyText(node) != nullptr) {
        std::vector<unsigned char> bytes = decodeBase64(legacyText(node));
        if (!bytes.empty()) {
            Data value;
            value.copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
            setDataForKey(key, value);
            flush();
            deleteNode(doc, node);
            return value;
        }
        // Text that decodes to nothing stays in the file.
        node = nullptr;
    }
    deleteNode(doc, node);
    if (key == nullptr) return defaultValue;
    auto stored = store()->getBytes(key);
    if (!stored) return defaultValue;
    Data value;
    value.copy(stored->data(), static_cast<ssize_t>(stored->size()));
    return value;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (key == nullptr) return;
    // Must stay in each setter: an element left in the file would be migrated by the next getter
    // and replace the value written here.
    removeLegacyKey(key);
    store()->setBool(key, value);
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (key == nullptr) return;
    removeLegacyKey(key);
    store()->setInteger(key, value);
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (key == nullptr) return;
    removeLegacyKey(key);
    store()->setFloat(key, value);
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (key == nullptr) return;
    removeLegacyKey(key);
    store()->setDouble(key, value);
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (key == nullptr) return;
    removeLegacyKey(key);
    store()->setString(key, value);
}

void UserDefault::setDataForKey(const char* key, const Data& value) {
    if (key == nullptr) return;
    removeLegacyKey(key);
    store()->setBytes(key, value.getBytes(), static_cast<size_t>(value.getSize()));
}

void UserDefault::flush() { store()->synchronize(); }

void UserDefault::deleteValueForKey(const char* key) {
    if (key == nullptr) return;
    // Without this the legacy value would come back at the next read of the key.
    removeLegacyKey(key);
    store()->remove(key);
    // Deleting flushes by itself, unlike the setters, which leave that to the caller.
    flush();
}

} // namespace tessera
