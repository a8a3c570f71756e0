/*
 * Keeps typed attributes in two layers: _dict, written by the setters, and _doc, parsed from a
 * JSON file. Each typed getter looks in _dict first, then in the document, and last returns the
 * caller's default. The file comes in through serialize, which takes its path from scene data, or
 * through a direct call to parse.
 */
#include "tessera/editor-support/studio/TSComAttribute.h"

#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSJsonDictionaryHelper.h"
#include "tessera/editor-support/studio/TSSerializeData.h"
#include "tessera/platform/TSFileUtils.h"

namespace studio {

namespace {
// Pairs the type name with createInstance during static initialisation, so no call from this code
// is needed.
const tessera::ObjectFactory::TypeEntry comAttributeType("ComAttribute", &ComAttribute::createInstance);
}

ComAttribute::ComAttribute() { _name = "TSComAttribute"; }

ComAttribute* ComAttribute::create()
{
    auto* component = new ComAttribute();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    return tessera::autoreleased(component);
}

tessera::Ref* ComAttribute::createInstance() { return create(); }

bool ComAttribute::init() { return true; }

// The setters share one map, so a later one replaces the value under the same key even if its type
// differs.
void ComAttribute::setInt(const std::string& key, int value) { _dict[key] = tessera::Value(value); }
void ComAttribute::setFloat(const std::string& key, float value) { _dict[key] = tessera::Value(value); }
void ComAttribute::setBool(const std::string& key, bool value) { _dict[key] = tessera::Value(value); }
void ComAttribute::setString(const std::string& key, const std::string& value) { _dict[key] = tessera::Value(value); }

bool ComAttribute::documentHas(const std::string& key) const
{
    // HasMember requires an object, so the type is tested first. It fails before any parse, after
    // a failed one, and for a file whose top level is an array.
    return _doc.IsObject() && _doc.HasMember(key.c_str());
}

int ComAttribute::getInt(const std::string& key, int def) const
{
    auto it = _dict.find(key);
    // A hit in _dict wins whatever type was stored, and asInt does the conversion.
    if (it != _dict.end()) return it->second.asInt();
    if (documentHas(key)) return JsonDictionaryHelper::getInstance()->getIntValue(_doc, key.c_str());
    return def;
}

float ComAttribute::getFloat(const std::string& key, float def) const
{
    auto it = _dict.find(key);
    if (it != _dict.end()) return it->second.asFloat();
    if (documentHas(key)) return JsonDictionaryHelper::getInstance()->getFloatValue(_doc, key.c_str());
    return def;
}

bool ComAttribute::getBool(const std::string& key, bool def) const
{
    auto it = _dict.find(key);
    if (it != _dict.end()) return it->second.asBool();
    if (documentHas(key)) return JsonDictionaryHelper::getInstance()->getBooleanValue(_doc, key.c_str());
    return def;
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const
{
    auto it = _dict.find(key);
    if (it != _dict.end()) return it->second.asString();
    if (documentHas(key)) {
        const char* text = JsonDictionaryHelper::getInstance()->getStringValue(_doc, key.c_str(), "");
        // Building a std::string from a null pointer is undefined, hence the test.
        return text != nullptr ? text : "";
    }
    return def;
}

bool ComAttribute::parse(const std::string& jsonFile)
{
    const std::string text = tessera::FileUtils::getInstance()->getStringFromFile(jsonFile);
    // Iterative parsing: a side file that arrived by hot update cannot exhaust the stack.
    _doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    if (_doc.HasParseError()) {
        // Drops what the failed parse left, so the getters see only _dict and their defaults.
        // Empty text counts as a parse error too.
        _doc.SetNull();
        return false;
    }
    return true;
}

bool ComAttribute::serialize(void* data)
{
    const SceneComponentFields fields = readSceneComponentFields(static_cast<const SerializeData*>(data), 3);
    if (!fields.hasData || fields.className == nullptr || !fields.hasFileData || !fields.hasFile) return false;
    // Refused before setName, so the component keeps its old name.
    if (fields.resourceType != 0) return false;
    setName(!fields.componentName.empty() ? fields.componentName : std::string(fields.className));
    return parse(tessera::FileUtils::getInstance()->fullPathForFilename(fields.file));
}

} // namespace studio
