/*
 * Looks up a property by hash key and an object by linear scan; a miss yields an empty value or
 * map.
 */
#include "tessera/scene2d/TSTMXObjectGroup.h"

namespace tessera {

TMXObjectGroup::TMXObjectGroup() : _groupName("") {}

TMXObjectGroup::~TMXObjectGroup() {}

Value TMXObjectGroup::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

ValueMap TMXObjectGroup::getObject(const std::string& objectName) const {
    for (const Value& object : _objects) {
        // setObjects accepts values of any type, so entries that aren't maps are skipped.
        if (object.getType() != Value::Type::MAP) continue;
        const ValueMap& map = object.asValueMap();
        auto name = map.find("name");
        // An object lacking the "name" key never matches, even for an empty objectName.
        if (name != map.end() && name->second.asString() == objectName) return map;
    }
    return ValueMap();
}

} // namespace tessera
