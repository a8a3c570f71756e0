/*
 * Manages what a LuaVariant owns. Numbers and booleans sit in the union itself, strings,
 * dictionaries and arrays are heap copies belonging to one variant, and an object is shared by
 * reference count. Constructors and copyFrom acquire, clear gives back, and assignment combines
 * the two. The type tag decides what clear frees, so tag and union member have to change together.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaVariant.h"

#include "tessera/core/TSRef.h"

namespace tessera {

LuaVariant::LuaVariant() : _type(LuaVariantTypeInt), _objectTypeName(nullptr) { _field.intValue = 0; }

LuaVariant::LuaVariant(int value) : _type(LuaVariantTypeInt), _objectTypeName(nullptr) { _field.intValue = value; }

LuaVariant::LuaVariant(float value) : _type(LuaVariantTypeFloat), _objectTypeName(nullptr) {
    _field.floatValue = value;
}

LuaVariant::LuaVariant(bool value) : _type(LuaVariantTypeBoolean), _objectTypeName(nullptr) {
    _field.boolValue = value;
}

LuaVariant::LuaVariant(const char* value) : _type(LuaVariantTypeString), _objectTypeName(nullptr) {
    _field.stringValue = new std::string(value ? value : "");
}

LuaVariant::LuaVariant(const std::string& value) : _type(LuaVariantTypeString), _objectTypeName(nullptr) {
    _field.stringValue = new std::string(value);
}

LuaVariant::LuaVariant(const LuaVariantDict& dict) : _type(LuaVariantTypeDict), _objectTypeName(nullptr) {
    _field.dictValue = new LuaVariantDict(dict);
}

LuaVariant::LuaVariant(const LuaVariantArray& array) : _type(LuaVariantTypeArray), _objectTypeName(nullptr) {
    _field.arrayValue = new LuaVariantArray(array);
}

// A null object is allowed: the variant still has the object tag and a type name, so
// objectTypeName() can be read. The retain here is paired with the release in clear().
LuaVariant::LuaVariant(Ref* object, const char* typeName)
    : _type(LuaVariantTypeObject), _objectTypeName(new std::string(typeName ? typeName : "")) {
    _field.objectValue = object;
    if (object) object->retain();
}

// copyFrom touches the type name for objects alone, so it has to be null beforehand for the other
// tags.
LuaVariant::LuaVariant(const LuaVariant& other) : _type(LuaVariantTypeInt), _objectTypeName(nullptr) {
    _field.intValue = 0;
    copyFrom(other);
}

LuaVariant& LuaVariant::operator=(const LuaVariant& other) {
    if (this != &other) {
        // Copy first: `other` may live inside what we are about to free.
        LuaVariant copy(other);
        clear();
        _type = copy._type;
        _field = copy._field;
        _objectTypeName = copy._objectTypeName;
        // The payload now belongs to this variant. With the int tag, the destructor of `copy`
        // frees nothing; otherwise both would free the same pointer.
        copy._type = LuaVariantTypeInt;
        copy._objectTypeName = nullptr;
    }
    return *this;
}

LuaVariant::~LuaVariant() { clear(); }

// Expects a variant that owns nothing, because the old payload is overwritten without being freed.
// Copying a container copies its elements through this same function, so nested data is duplicated
// while nested objects gain one reference per copy.
void LuaVariant::copyFrom(const LuaVariant& other) {
    _type = other._type;
    switch (other._type) {
    case LuaVariantTypeString:
        _field.stringValue = new std::string(*other._field.stringValue);
        break;
    case LuaVariantTypeDict:
        _field.dictValue = new LuaVariantDict(*other._field.dictValue);
        break;
    case LuaVariantTypeArray:
        _field.arrayValue = new LuaVariantArray(*other._field.arrayValue);
        break;
    case LuaVariantTypeObject:
        _field.objectValue = other._field.objectValue;
        if (_field.objectValue) _field.objectValue->retain();
        _objectTypeName = new std::string(*other._objectTypeName);
        break;
    default:
        _field = other._field;
        break;
    }
}

// Deleting a container runs the destructors of its elements, which releases nested objects too.
// The variant ends as int 0, so a second call finds nothing to free.
void LuaVariant::clear() {
    switch (_type) {
    case LuaVariantTypeString:
        delete _field.stringValue;
        break;
    case LuaVariantTypeDict:
        delete _field.dictValue;
        break;
    case LuaVariantTypeArray:
        delete _field.arrayValue;
        break;
    case LuaVariantTypeObject:
        if (_field.objectValue) _field.objectValue->release();
        delete _objectTypeName;
        _objectTypeName = nullptr;
        break;
    default:
        break;
    }
    _type = LuaVariantTypeInt;
    _field.intValue = 0;
}

} // namespace tessera
