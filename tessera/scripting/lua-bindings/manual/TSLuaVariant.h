/*
 * Holds one value of seven possible kinds, with the kind kept in a tag beside a union. Callers
 * build a variant with a constructor or the matching from function, then read getType() and use
 * the accessor for that kind. Copies are independent, except that objects are shared and counted.
 */
#pragma once
// Tagged value in which native code hands structured data to Lua (LuaStack::pushVariant).

#include <list>
#include <map>
#include <string>

namespace tessera {

class Ref;
class LuaVariant;

using LuaVariantDict = std::map<std::string, LuaVariant>;
using LuaVariantArray = std::list<LuaVariant>;

enum LuaVariantType {
    LuaVariantTypeInt = 0,
    LuaVariantTypeFloat = 1,
    LuaVariantTypeBoolean = 2,
    LuaVariantTypeString = 3,
    LuaVariantTypeDict = 4,
    LuaVariantTypeArray = 5,
    LuaVariantTypeObject = 6,
};

class LuaVariant {
public:
    LuaVariant();
    explicit LuaVariant(int value);
    explicit LuaVariant(float value);
    // A pointer converts to bool more readily than to std::string, so without the const char*
    // overload below a string literal would be stored as true.
    explicit LuaVariant(bool value);
    explicit LuaVariant(const char* value);  // null gives ""
    explicit LuaVariant(const std::string& value);
    explicit LuaVariant(const LuaVariantDict& dict);
    explicit LuaVariant(const LuaVariantArray& array);
    // Retains the object; `typeName` is its Lua type name.
    LuaVariant(Ref* object, const char* typeName);

    LuaVariant(const LuaVariant& other);
    LuaVariant& operator=(const LuaVariant& other);
    ~LuaVariant();

    static LuaVariant fromInt(int value) { return LuaVariant(value); }
    static LuaVariant fromFloat(float value) { return LuaVariant(value); }
    static LuaVariant fromBool(bool value) { return LuaVariant(value); }
    static LuaVariant fromCString(const char* value) { return LuaVariant(value); }
    static LuaVariant fromString(const std::string& value) { return LuaVariant(value); }
    static LuaVariant fromDict(const LuaVariantDict& dict) { return LuaVariant(dict); }
    static LuaVariant fromArray(const LuaVariantArray& array) { return LuaVariant(array); }
    static LuaVariant fromObject(Ref* object, const char* typeName) { return LuaVariant(object, typeName); }

    LuaVariantType getType() const { return _type; }
    // The accessors do not look at the tag, so test getType() first: stringValue() on an int
    // variant would follow the number as a pointer. References they return last until the variant
    // is assigned or destroyed, and objectValue() adds no retain.
    int intValue() const { return _field.intValue; }
    float floatValue() const { return _field.floatValue; }
    bool booleanValue() const { return _field.boolValue; }
    const std::string& stringValue() const { return *_field.stringValue; }
    const LuaVariantDict& dictValue() const { return *_field.dictValue; }
    const LuaVariantArray& arrayValue() const { return *_field.arrayValue; }
    Ref* objectValue() const { return _field.objectValue; }
    const std::string& objectTypeName() const { return *_objectTypeName; }

private:
    void copyFrom(const LuaVariant& other);
    void clear();

    // The containers are held by pointer because LuaVariant is still incomplete here, and because
    // plain members let the whole union be copied with one assignment, which operator= uses to
    // take over a payload.
    union {
        int intValue;
        float floatValue;
        bool boolValue;
        std::string* stringValue;
        LuaVariantDict* dictValue;
        LuaVariantArray* arrayValue;
        Ref* objectValue;
    } _field;
    LuaVariantType _type;
    std::string* _objectTypeName;  // owned; objects only
};

} // namespace tessera
