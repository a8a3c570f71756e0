#pragma once
// One object group of a TMX map: its name, offset, properties and the objects, each a
// map of the object's attributes (positions in points, y upward from the map's bottom).

#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup();
    ~TMXObjectGroup() override;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& groupName) { _groupName = groupName; }

    // A copy of the property, or an empty value.
    Value getProperty(const std::string& propertyName) const;
    // A copy of the first object whose "name" is `objectName`, or an empty map.
    ValueMap getObject(const std::string& objectName) const;

    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

protected:
    std::string _groupName;
    Vec2 _positionOffset;  // pixels
    ValueMap _properties;
    ValueVector _objects;  // each a ValueMap
};

} // namespace tessera
