#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSUtils.h"

namespace tessera {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

extern const ValueVector EmptyValueVector;
extern const ValueMap EmptyValueMap;
extern const ValueMapIntKey EmptyValueMapIntKey;

// A tagged value: nothing, a scalar, a string or a container of values. It owns what
// it holds (strings and containers live on the heap, one owner each); copying is deep.
class Value {
public:
    // Stored as a 32-bit tag; the numbers are part of the scripting and file formats.
    enum class Type : int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    // The shared empty value, for code that has nothing to return by reference.
    static const Value Null;

    Value();
    Value(unsigned char v);
    Value(int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    Value(const char* v); // null gives an empty string
    Value(const std::string& v);
    Value(const ValueVector& v);
    Value(ValueVector&& v);
    Value(const ValueMap& v);
    Value(ValueMap&& v);
    Value(const ValueMapIntKey& v);
    Value(ValueMapIntKey&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(const ValueMapIntKey& v);

    // Conversions never fail: what cannot convert gives 0, 0.0, false or "".
    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    // The owned container. Test getType first: on another tag the const forms give the
    // shared empty container and the others a scratch container that is not kept.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    bool isNull() const { return _type == Type::NONE; }
    Type getType() const { return _type; }

    // "\n" followed by an indented dump, for diagnostics.
    std::string getDescription() const;

    // Frees what is held and becomes NONE.
    void clear();
    // Re-types to `type` with empty content; keeps the content when the tag is already `type`.
    void reset(Type type);

private:
    bool holdsValues() const
    {
        return _type == Type::VECTOR || _type == Type::MAP || _type == Type::INT_KEY_MAP;
    }
    // Copies the content of a value of the same tag into this one's storage.
    void copyContent(const Value& other);
    void dump(std::string& out, int depth) const;

    union {
        unsigned char byteVal;
        int32_t intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
        uint64_t bits;
    } _field;
    Type _type;
};

static_assert(sizeof(void*) != 8 || sizeof(Value) == 16, "Value is a union of 8 bytes and a 32-bit tag");

// Same as Value::Null; kept under the name older code uses.
extern const Value EmptyValue;

// The value stored under `key`, or Value::Null when there is none.
inline const Value& valueForKey(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

namespace detail {
// Older name of utils::atof, kept for the callers that still use it.
inline double valueTextToDouble(const char* text) { return utils::atof(text); }
} // namespace detail

} // namespace tessera
