/*
 * Looks up members and array elements in a parsed JSON tree and falls back to a default or a
 * shared null value when the lookup fails. The getters that take a key go through
 * jsonDictionaryMember, those that take an index through jsonDictionaryElement, and the public
 * methods add the type test and the conversion. The helper holds no data of its own; the results
 * refer to the caller's document, the caller's default or the static null.
 */
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"

#include "tessera/core/TSLog.h"

namespace studio {

namespace {
JsonDictionaryHelper* jsonDictionaryHelperInstance = nullptr;

// The getters return references, so a failed lookup needs a value that outlives the call. This one
// is static and also remains after destroyInstance.
const rapidjson::Value& jsonDictionaryNull()
{
    static const rapidjson::Value null;
    return null;
}

// The member of `key` of an object value, or null when there is none.
const rapidjson::Value* jsonDictionaryMember(const rapidjson::Value& root, const char* key)
{
    // Tested first because FindMember may be called only on an object; a chained lookup on the
    // shared null value therefore ends here.
    if (!root.IsObject() || key == nullptr) return nullptr;
    auto it = root.FindMember(key);
    // A member written as null counts as missing, so the getters give their default for it.
    if (it == root.MemberEnd() || it->value.IsNull()) return nullptr;
    return &it->value;
}

const rapidjson::Value* jsonDictionaryElement(const rapidjson::Value& array, int index)
{
    // The sign is tested before the cast: -1 as an unsigned SizeType would be a huge index. A
    // value that is not an array is logged like an index out of range.
    if (!array.IsArray() || index < 0 || static_cast<rapidjson::SizeType>(index) >= array.Size()) {
        tessera::log("JsonDictionaryHelper: no element %d", index);
        return nullptr;
    }
    return &array[static_cast<rapidjson::SizeType>(index)];
}
} // namespace

JsonDictionaryHelper* JsonDictionaryHelper::getInstance()
{
    if (jsonDictionaryHelperInstance == nullptr) jsonDictionaryHelperInstance = new JsonDictionaryHelper();
    return jsonDictionaryHelperInstance;
}

void JsonDictionaryHelper::destroyInstance()
{
    delete jsonDictionaryHelperInstance;
    jsonDictionaryHelperInstance = nullptr;
}

const rapidjson::Value& JsonDictionaryHelper::getSubDictionary(const rapidjson::Value& root, const char* key)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, key);
    return member != nullptr ? *member : jsonDictionaryNull();
}

// Looks up the array, then the element. A missing key gives null silently, while a bad index is
// also logged.
const rapidjson::Value& JsonDictionaryHelper::getSubDictionary(const rapidjson::Value& root, const char* key,
                                                               int index)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, key);
    const rapidjson::Value* element = member != nullptr ? jsonDictionaryElement(*member, index) : nullptr;
    return element != nullptr ? *element : jsonDictionaryNull();
}

const rapidjson::Value& JsonDictionaryHelper::getDictionaryFromArray(const rapidjson::Value& root, const char* key,
                                                                     int index)
{
    return getSubDictionary(root, key, index);
}

const rapidjson::Value& JsonDictionaryHelper::getSubDictionary(const rapidjson::Value& root, int index)
{
    const rapidjson::Value* element = jsonDictionaryElement(root, index);
    return element != nullptr ? *element : jsonDictionaryNull();
}

int JsonDictionaryHelper::getIntValue(const rapidjson::Value& root, const char* key, int def)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, key);
    // IsInt refuses numbers with a fraction part: 3 is read as 3, but 3.0 gives the default.
    return member != nullptr && member->IsInt() ? member->GetInt() : def;
}

float JsonDictionaryHelper::getFloatValue(const rapidjson::Value& root, const char* key, float def)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, key);
    // IsNumber accepts whole numbers too, so 5 is read as 5.0f.
    return member != nullptr && member->IsNumber() ? static_cast<float>(member->GetDouble()) : def;
}

bool JsonDictionaryHelper::getBooleanValue(const rapidjson::Value& root, const char* key, bool def)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, key);
    return member != nullptr ? member->IsTrue() : def;
}

// The default is handed back as the same pointer, so the caller must keep its text alive as long
// as the result is used.
const char* JsonDictionaryHelper::getStringValue(const rapidjson::Value& root, const char* key, const char* def)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, key);
    return member != nullptr && member->IsString() ? member->GetString() : def;
}

// Returns the default, not 0, when the member is not an array; an empty array gives 0.
int JsonDictionaryHelper::getArrayCount(const rapidjson::Value& root, const char* key, int def)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, key);
    return member != nullptr && member->IsArray() ? static_cast<int>(member->Size()) : def;
}

float JsonDictionaryHelper::getFloatValueFromArray(const rapidjson::Value& root, const char* arrayKey, int index,
                                                   float def)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, arrayKey);
    const rapidjson::Value* element = member != nullptr ? jsonDictionaryElement(*member, index) : nullptr;
    return element != nullptr && element->IsNumber() ? static_cast<float>(element->GetDouble()) : def;
}

const char* JsonDictionaryHelper::getStringValueFromArray(const rapidjson::Value& root, const char* arrayKey,
                                                          int index, const char* def)
{
    const rapidjson::Value* member = jsonDictionaryMember(root, arrayKey);
    const rapidjson::Value* element = member != nullptr ? jsonDictionaryElement(*member, index) : nullptr;
    return element != nullptr && element->IsString() ? element->GetString() : def;
}

// Tells a found value from the null that getSubDictionary returns for a failed lookup.
bool JsonDictionaryHelper::checkObjectExist(const rapidjson::Value& root) { return !root.IsNull(); }

// Asks the object directly and not through jsonDictionaryMember, which would treat a null member
// as missing.
bool JsonDictionaryHelper::checkObjectExist(const rapidjson::Value& root, const char* key)
{
    return root.IsObject() && key != nullptr && root.HasMember(key);
}

// The same bounds as jsonDictionaryElement, but without a log line, so it suits probing for an
// element.
bool JsonDictionaryHelper::checkObjectExist(const rapidjson::Value& root, int index)
{
    return root.IsArray() && index >= 0 && static_cast<rapidjson::SizeType>(index) < root.Size();
}

} // namespace studio
