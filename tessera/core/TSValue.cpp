/*
 * Implements a variant: _type says which member of the _field union is live, and strings, vectors
 * and maps are heap objects that the value owns. Construction, assignment and destruction all rest
 * on clear(), which frees and returns to NONE, reset(), which switches the tag and allocates empty
 * storage, and copyContent(), which needs the tags to match already. Because a container holds
 * further values, an assignment's source may sit inside its target, so content is copied or taken
 * out before anything is freed. The as... readers convert between scalar types, and dump() walks
 * nested containers recursively for getDescription().
 */
#include "tessera/core/TSValue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"

namespace tessera {

// The const container accessors return references to these empty objects on a tag mismatch, so
// they must outlive every such reference.
const Value Value::Null;
const Value EmptyValue;
const ValueVector EmptyValueVector;
const ValueMap EmptyValueMap;
const ValueMapIntKey EmptyValueMapIntKey;

namespace {

// Float-to-int truncation toward zero, saturating out of range and giving 0 for NaN
// (what the device's conversion instruction does) instead of undefined behaviour.
int32_t truncateToInt(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

// C atoi without its overflow hazard: the long result kept in 32 bits.
int32_t textToInt(const std::string& text)
{
    // Parsing stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
    // Where long has 64 bits, "4294967297" wraps to 1.
    return static_cast<int32_t>(strtol(text.c_str(), nullptr, 10));
}

template <typename M>
M* newMap()
{
    M* map = new M();
    map->max_load_factor(1.0f);
    return map;
}

// Sets the load factor explicitly after the assignment, so that the target ends with the source's
// limit whatever the assignment itself carries over.
template <typename M>
void assignMap(M& to, const M& from)
{
    to = from;
    to.max_load_factor(from.max_load_factor());
}

template <typename M>
void moveMap(M& to, M&& from)
{
    // Read before the move, because a moved-from map is left in an unspecified state.
    float loadFactor = from.max_load_factor();
    to = std::move(from);
    to.max_load_factor(loadFactor);
}

void appendTabs(std::string& out, int count)
{
    out.append(static_cast<size_t>(count), '\t');
}

} // namespace

Value::Value() : _type(Type::NONE)
{
    _field.bits = 0;
}

Value::Value(unsigned char v) : _type(Type::BYTE)
{
    // Zeroes the whole union first, since the narrower members cover only part of it and move
    // assignment transfers all of `bits`.
    _field.bits = 0;
    _field.byteVal = v;
}

Value::Value(int v) : _type(Type::INTEGER)
{
    _field.bits = 0;
    _field.intVal = v;
}

Value::Value(float v) : _type(Type::FLOAT)
{
    _field.bits = 0;
    _field.floatVal = v;
}

Value::Value(double v) : _type(Type::DOUBLE)
{
    _field.doubleVal = v;
}

Value::Value(bool v) : _type(Type::BOOLEAN)
{
    _field.bits = 0;
    _field.boolVal = v;
}

Value::Value(const char* v) : _type(Type::STRING)
{
    _field.strVal = new std::string(v != nullptr ? v : "");
}

Value::Value(const std::string& v) : _type(Type::STRING)
{
    _field.strVal = new std::string(v);
}

Value::Value(const ValueVector& v) : _type(Type::VECTOR)
{
    _field.vectorVal = new ValueVector(v);
}

Value::Value(ValueVector&& v) : _type(Type::VECTOR)
{
    _field.vectorVal = new ValueVector(std::move(v));
}

Value::Value(const ValueMap& v) : _type(Type::MAP)
{
    _field.mapVal = newMap<ValueMap>();
    assignMap(*_field.mapVal, v);
}

Value::Value(ValueMap&& v) : _type(Type::MAP)
{
    _field.mapVal = newMap<ValueMap>();
    moveMap(*_field.mapVal, std::move(v));
}

Value::Value(const ValueMapIntKey& v) : _type(Type::INT_KEY_MAP)
{
    _field.intKeyMapVal = newMap<ValueMapIntKey>();
    assignMap(*_field.intKeyMapVal, v);
}

Value::Value(ValueMapIntKey&& v) : _type(Type::INT_KEY_MAP)
{
    _field.intKeyMapVal = newMap<ValueMapIntKey>();
    moveMap(*_field.intKeyMapVal, std::move(v));
}

// Starts as an empty NONE because the assignment reads _type before writing. NONE must not count
// as holdsValues(): that branch copy-constructs a Value and would recurse without end.
Value::Value(const Value& other) : _type(Type::NONE)
{
    _field.bits = 0;
    *this = other;
}

// The assignment calls clear() on this object, so the tag must be valid and own nothing
// beforehand.
Value::Value(Value&& other) noexcept : _type(Type::NONE)
{
    _field.bits = 0;
    *this = std::move(other);
}

Value::~Value()
{
    clear();
}

Value& Value::operator=(const Value& other)
{
    if (this == &other) {
        return *this;
    }
    if (holdsValues()) {
        // `other` may live inside the container that re-typing or assigning frees:
        // copy it out first, then move the copy's content into our own storage.
        Value detached(other);
        // With an unchanged tag this keeps the present container object, so references to the
        // container itself survive the assignment, though those to its old elements do not.
        reset(detached._type);
        switch (_type) {
        case Type::VECTOR: *_field.vectorVal = std::move(*detached._field.vectorVal); break;
        case Type::MAP: moveMap(*_field.mapVal, std::move(*detached._field.mapVal)); break;
        case Type::INT_KEY_MAP:
            moveMap(*_field.intKeyMapVal, std::move(*detached._field.intKeyMapVal));
            break;
        default: copyContent(detached); break;
        }
        return *this;
    }
    // No nested values are held here, so `other` cannot be inside what reset() frees.
    reset(other._type);
    copyContent(other);
    return *this;
}

// Expects reset() to have given this value the same tag as `other`, because the pointer cases
// write through storage that must already exist. Containers are copied deeply, each element
// through its own copy.
void Value::copyContent(const Value& other)
{
    switch (_type) {
    case Type::BYTE: _field.byteVal = other._field.byteVal; break;
    case Type::BOOLEAN: _field.boolVal = other._field.boolVal; break;
    case Type::INTEGER: _field.intVal = other._field.intVal; break;
    case Type::FLOAT: _field.floatVal = other._field.floatVal; break;
    case Type::DOUBLE: _field.doubleVal = other._field.doubleVal; break;
    case Type::STRING: *_field.strVal = *other._field.strVal; break;
    case Type::VECTOR: *_field.vectorVal = *other._field.vectorVal; break;
    case Type::MAP: assignMap(*_field.mapVal, *other._field.mapVal); break;
    case Type::INT_KEY_MAP: assignMap(*_field.intKeyMapVal, *other._field.intKeyMapVal); break;
    case Type::NONE: break;
    }
}

Value& Value::operator=(Value&& other) noexcept
{
    // Without this check a self-move would zero its own tag and lose the content.
    if (this == &other) {
        return *this;
    }
    // Take the other's content before clearing: it may live inside what we free.
    uint64_t bits = other._field.bits;
    Type type = other._type;
    // Emptying the source first passes on ownership. In v = std::move(v.asValueVector()[0]),
    // clear() then destroys the old vector and its now empty element, without freeing the content
    // just taken.
    other._field.bits = 0;
    other._type = Type::NONE;
    clear();
    _field.bits = bits;
    _type = type;
    return *this;
}

// The scalar assignments take their argument by value, so freeing a held container cannot disturb
// it. With a matching tag nothing is owned and the member is simply overwritten.
Value& Value::operator=(unsigned char v)
{
    if (_type != Type::BYTE) {
        clear();
        _type = Type::BYTE;
    }
    _field.byteVal = v;
    return *this;
}

Value& Value::operator=(int v)
{
    if (_type != Type::INTEGER) {
        clear();
        _type = Type::INTEGER;
    }
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v)
{
    if (_type != Type::FLOAT) {
        clear();
        _type = Type::FLOAT;
    }
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v)
{
    if (_type != Type::DOUBLE) {
        clear();
        _type = Type::DOUBLE;
    }
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v)
{
    if (_type != Type::BOOLEAN) {
        clear();
        _type = Type::BOOLEAN;
    }
    _field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v)
{
    // Null becomes an empty string, not NONE. The temporary is built before anything is freed, so
    // `v` may point into text this value holds.
    return *this = std::string(v != nullptr ? v : "");
}

Value& Value::operator=(const std::string& v)
{
    if (_type == Type::STRING) {
        *_field.strVal = v;
        return *this;
    }
    std::string copy(v); // `v` may be a string inside the container we are about to free
    reset(Type::STRING);
    *_field.strVal = std::move(copy);
    return *this;
}

Value& Value::operator=(const ValueVector& v)
{
    // Assigning the held vector to itself needs no work. A vector nested deeper is a different
    // object and goes through the copy below.
    if (_type == Type::VECTOR && &v == _field.vectorVal) {
        return *this;
    }
    ValueVector copy(v); // `v` may live inside what we hold
    reset(Type::VECTOR);
    *_field.vectorVal = std::move(copy);
    return *this;
}

Value& Value::operator=(const ValueMap& v)
{
    if (_type == Type::MAP && &v == _field.mapVal) {
        return *this;
    }
    // Copied before reset() for the same reason as in the vector assignment: `v` may be a map
    // nested inside the container being freed.
    ValueMap copy(v);
    copy.max_load_factor(v.max_load_factor());
    reset(Type::MAP);
    moveMap(*_field.mapVal, std::move(copy));
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v)
{
    if (_type == Type::INT_KEY_MAP && &v == _field.intKeyMapVal) {
        return *this;
    }
    ValueMapIntKey copy(v);
    copy.max_load_factor(v.max_load_factor());
    reset(Type::INT_KEY_MAP);
    moveMap(*_field.intKeyMapVal, std::move(copy));
    return *this;
}

// Deleting a container runs the destructor of each element, which clears nested values in turn.
// The value ends as NONE with zeroed bits, so a second call does nothing.
void Value::clear()
{
    switch (_type) {
    case Type::STRING: delete _field.strVal; break;
    case Type::VECTOR: delete _field.vectorVal; break;
    case Type::MAP: delete _field.mapVal; break;
    case Type::INT_KEY_MAP: delete _field.intKeyMapVal; break;
    default: break;
    }
    _field.bits = 0;
    _type = Type::NONE;
}

void Value::reset(Type type)
{
    // A matching tag keeps the old content: this does not empty a string or container, so callers
    // must overwrite it afterwards.
    if (_type == type) {
        return;
    }
    clear();
    switch (type) {
    case Type::STRING: _field.strVal = new std::string(); break;
    case Type::VECTOR: _field.vectorVal = new ValueVector(); break;
    case Type::MAP: _field.mapVal = newMap<ValueMap>(); break;
    case Type::INT_KEY_MAP: _field.intKeyMapVal = newMap<ValueMapIntKey>(); break;
    default: break;
    }
    // Set last: if an allocation above throws, the value stays a valid NONE instead of carrying a
    // tag without storage.
    _type = type;
}

// Keeps the low 8 bits of the integer form: 300 gives 44 and -1 gives 255. A double of 1e10 first
// saturates to 2147483647 and so gives 255.
unsigned char Value::asByte() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return static_cast<unsigned char>(_field.intVal);
    case Type::FLOAT: return static_cast<unsigned char>(truncateToInt(_field.floatVal));
    case Type::DOUBLE: return static_cast<unsigned char>(truncateToInt(_field.doubleVal));
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    case Type::STRING: return static_cast<unsigned char>(textToInt(*_field.strVal));
    default: return 0;
    }
}

// Fractions drop toward zero, so 3.9 and "3.9" both give 3. Out-of-range floats saturate, while
// text follows textToInt. NONE and containers give 0.
int Value::asInt() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return _field.intVal;
    case Type::FLOAT: return truncateToInt(_field.floatVal);
    case Type::DOUBLE: return truncateToInt(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
    case Type::STRING: return textToInt(*_field.strVal);
    default: return 0;
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return static_cast<float>(_field.intVal);
    case Type::FLOAT: return _field.floatVal;
    case Type::DOUBLE: return static_cast<float>(_field.doubleVal);
    case Type::BOOLEAN: return _field.boolVal ? 1.0f : 0.0f;
    case Type::STRING:
        // utils::atof cuts the text after seven decimals, along with any exponent behind them:
        // "1.23456789e5" reads as 1.2345678, while "1.5e3" is still 1500.
        return static_cast<float>(utils::atof(_field.strVal->c_str()));
    default: return 0.0f;
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal;
    case Type::INTEGER: return _field.intVal;
    case Type::FLOAT: return _field.floatVal;
    case Type::DOUBLE: return _field.doubleVal;
    case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING: return utils::atof(_field.strVal->c_str());
    default: return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BYTE: return _field.byteVal != 0;
    case Type::INTEGER: return _field.intVal != 0;
    case Type::FLOAT: return _field.floatVal != 0.0f;
    case Type::DOUBLE: return _field.doubleVal != 0.0;
    case Type::BOOLEAN: return _field.boolVal;
    // Only these two exact spellings are false, so "", "False" and "0.0" are all true.
    case Type::STRING: return *_field.strVal != "0" && *_field.strVal != "false";
    // Containers give false even when they have elements.
    default: return false;
    }
}

std::string Value::asString() const
{
    switch (_type) {
    case Type::STRING: return *_field.strVal;
    // The byte becomes one character, not its decimal digits: 65 gives "A", and 0 gives a string
    // of length 1 holding a NUL.
    case Type::BYTE: return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER: return std::to_string(_field.intVal);
    case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
    case Type::FLOAT:
    case Type::DOUBLE: {
        std::ostringstream out;
        // Fixed notation never uses an exponent: 0.1f prints as "0.1000000", and a float of 1e-9
        // prints as "0.0000000".
        out.setf(std::ios_base::fixed, std::ios_base::floatfield);
        if (_type == Type::FLOAT) {
            out.precision(7);
            out << _field.floatVal;
        } else {
            out.precision(16);
            out << _field.doubleVal;
        }
        return out.str();
    }
    // NONE and containers have no text form here; getDescription() is the way to print a
    // container.
    default: return std::string();
    }
}

// Wrong-tag access is a caller error. Rather than touch a pointer that is not there,
// hand out an empty container: the shared one for reading, a scratch one for writing.
ValueVector& Value::asValueVector()
{
    if (_type == Type::VECTOR) {
        return *_field.vectorVal;
    }
    log("Value: asValueVector on a value of type %d", static_cast<int>(_type));
    static thread_local ValueVector scratch;
    // Drops whatever an earlier mismatched call on this thread wrote. Each such call returns the
    // same object, so a reference kept from before sees its content vanish.
    scratch.clear();
    return scratch;
}

const ValueVector& Value::asValueVector() const
{
    // Unlike the writable overload, a mismatch here is not logged, so reading cannot tell a wrong
    // tag from an empty vector.
    return _type == Type::VECTOR ? *_field.vectorVal : EmptyValueVector;
}

ValueMap& Value::asValueMap()
{
    if (_type == Type::MAP) {
        return *_field.mapVal;
    }
    log("Value: asValueMap on a value of type %d", static_cast<int>(_type));
    static thread_local ValueMap scratch;
    scratch.clear();
    return scratch;
}

const ValueMap& Value::asValueMap() const
{
    return _type == Type::MAP ? *_field.mapVal : EmptyValueMap;
}

ValueMapIntKey& Value::asIntKeyMap()
{
    if (_type == Type::INT_KEY_MAP) {
        return *_field.intKeyMapVal;
    }
    log("Value: asIntKeyMap on a value of type %d", static_cast<int>(_type));
    static thread_local ValueMapIntKey scratch;
    scratch.clear();
    return scratch;
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : EmptyValueMapIntKey;
}

// A vector of 1 and "a" gives a blank first line, "[", then "0: 1" and "1: a" indented by one tab,
// then "]", each line ending in a newline.
std::string Value::getDescription() const
{
    std::string out("\n");
    dump(out, 0);
    return out;
}

void Value::dump(std::string& out, int depth) const
{
    auto open = [&](char bracket) {
        // A nested container follows its "key: " label on the same line, so it breaks the line
        // first to put the bracket on its own. At depth 0 the newline from getDescription() has
        // already done this.
        if (depth > 0) {
            out += '\n';
        }
        appendTabs(out, depth);
        out += bracket;
        out += '\n';
    };
    auto close = [&](char bracket) {
        appendTabs(out, depth);
        out += bracket;
        out += '\n';
    };
    switch (_type) {
    case Type::VECTOR: {
        open('[');
        int i = 0;
        for (const Value& element : *_field.vectorVal) {
            appendTabs(out, depth + 1);
            out += std::to_string(i++);
            out += ": ";
            // The element ends its own line, whether scalar or container, so no newline is added
            // here.
            element.dump(out, depth + 1);
        }
        close(']');
        break;
    }
    case Type::MAP:
        open('{');
        // Entries come out in the map's iteration order, which is not sorted, so equal maps may
        // print differently.
        for (const auto& entry : *_field.mapVal) {
            appendTabs(out, depth + 1);
            out += entry.first;
            out += ": ";
            entry.second.dump(out, depth + 1);
        }
        close('}');
        break;
    case Type::INT_KEY_MAP:
        open('{');
        for (const auto& entry : *_field.intKeyMapVal) {
            appendTabs(out, depth + 1);
            out += std::to_string(entry.first);
            out += ": ";
            entry.second.dump(out, depth + 1);
        }
        close('}');
        break;
    default:
        out += asString();
        out += '\n';
        break;
    }
}

} // namespace tessera
