#pragma once
#include <rapidjson/document.h>

// Typed accessors with defaults over a parsed JSON document, shared by every editor reader.
namespace studio {

class JsonDictionaryHelper {
public:
    static JsonDictionaryHelper* getInstance();
    static void destroyInstance();

    // The member of `key`; a null value when absent.
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, const char* key);
    // Element `index` of the array member of `key`; a null value when there is no such element.
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, const char* key, int index);
    const rapidjson::Value& getDictionaryFromArray(const rapidjson::Value& root, const char* key, int index);
    // Element `index` of an array value; a null value when there is no such element.
    const rapidjson::Value& getSubDictionary(const rapidjson::Value& root, int index);

    // Each gives the default when the value is null, the key is missing, the member is null or
    // of another JSON type than the one read.
    int getIntValue(const rapidjson::Value& root, const char* key, int def = 0);
    float getFloatValue(const rapidjson::Value& root, const char* key, float def = 0.0f);
    // True only for the JSON literal true; false for any other present, non-null member.
    bool getBooleanValue(const rapidjson::Value& root, const char* key, bool def = false);
    // Points into the document: valid while it lives.
    const char* getStringValue(const rapidjson::Value& root, const char* key, const char* def = nullptr);
    int getArrayCount(const rapidjson::Value& root, const char* key, int def = 0);
    float getFloatValueFromArray(const rapidjson::Value& root, const char* arrayKey, int index, float def = 0.0f);
    const char* getStringValueFromArray(const rapidjson::Value& root, const char* arrayKey, int index,
                                        const char* def = nullptr);

    bool checkObjectExist(const rapidjson::Value& root);
    // The member may itself be null.
    bool checkObjectExist(const rapidjson::Value& root, const char* key);
    bool checkObjectExist(const rapidjson::Value& root, int index);
};

} // namespace studio
