/*
 * Reads property lists, XML or binary, into a Value tree and writes such a tree back as XML.
 * readPropertyList looks at the first bytes to pick the reader. Both readers walk the list
 * recursively and report each element as a value, as something to leave out, or as an error that
 * ends the whole read. They build the result in a local Value and hand it over only on success,
 * with the reason for a failure going to the optional error string. The writer walks the tree the
 * other way and drops the types it has no element for.
 */
#include "tessera/platform/host/TSHostPlist.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tinyxml2.h>
#include <vector>

namespace tessera {
namespace host {

namespace {

// Always returns false, so a caller can report and return in one statement. The error string may
// be null.
bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// ---------------------------------------------------------------------------
// XML

// Text content including entity references and CDATA sections.
std::string elementText(const tinyxml2::XMLElement* element)
{
    std::string text;
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        // ToText gives null for comments and child elements, so "ab<!-- x -->cd" reads as "abcd".
        if (const tinyxml2::XMLText* t = node->ToText())
            text += t->Value();
    }
    return text;
}

// The document is parsed with its white space kept, so numbers may arrive with line breaks around
// them. Strings are not trimmed.
std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Accepts an optional sign, then decimal or 0x digits. The sign is handled apart because the
// magnitude is parsed as unsigned; one above 64 bits is refused.
bool parseXMLInteger(const std::string& raw, int& out)
{
    std::string text = trim(raw);
    bool negative = false;
    size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" is parsed as decimal and refused at
    // the x.
    if (text.size() - pos > 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    uint64_t magnitude = 0;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    auto result = std::from_chars(first, last, magnitude, base);
    // The whole text must be used: this refuses an empty string, a lone sign and "12abc".
    if (first == last || result.ec != std::errc() || result.ptr != last)
        return false;
    // Lists hold 64-bit integers; the value keeps their low 32 bits.
    uint64_t bits = negative ? (~magnitude + 1) : magnitude;
    // For "-5" the bits are 2^64 - 5, whose low half 0xFFFFFFFB is -5 as an int. "4294967295"
    // becomes -1.
    out = static_cast<int>(static_cast<uint32_t>(bits));
    return true;
}

// Takes the spellings appendReal writes for NaN and the infinities, in any letter case, and
// otherwise a plain decimal number.
bool parseXMLReal(const std::string& raw, double& out)
{
    std::string text = trim(raw);
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    if (lower == "nan") {
        out = NAN;
        return true;
    }
    if (lower == "inf" || lower == "+inf" || lower == "infinity" || lower == "+infinity") {
        out = INFINITY;
        return true;
    }
    if (lower == "-inf" || lower == "-infinity") {
        out = -INFINITY;
        return true;
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars does not accept a leading plus sign.
    if (first != last && *first == '+')
        ++first;
    // from_chars ignores the locale, unlike strtod.
    auto result = std::from_chars(first, last, out);
    return first != last && result.ec == std::errc() && result.ptr == last;
}

// Skipped means the element is legal but yields nothing: a container leaves it out and goes on,
// while a root that is skipped fails the read.
enum class Converted { Value, Skipped, Error };

// Declared ahead because containers and their elements convert each other.
Converted convertXML(const tinyxml2::XMLElement* element, Value& out, std::string* error);

// Keys and values are siblings, so the loop takes two elements at a time. With two keys in a row
// the second is taken as the value and refused as an unknown element.
bool convertXMLDict(const tinyxml2::XMLElement* element, Value& out, std::string* error)
{
    ValueMap map;
    const tinyxml2::XMLElement* child = element->FirstChildElement();
    while (child) {
        if (strcmp(child->Name(), "key") != 0)
            return fail(error, std::string("expected <key> in <dict>, found <") + child->Name() + ">");
        std::string key = elementText(child);
        const tinyxml2::XMLElement* valueElement = child->NextSiblingElement();
        if (!valueElement)
            return fail(error, "key \"" + key + "\" has no value");
        Value value;
        Converted c = convertXML(valueElement, value, error);
        if (c == Converted::Error)
            return false;
        // A skipped value drops its key too. When a key is repeated, the last value kept wins.
        if (c == Converted::Value)
            map[key] = std::move(value);
        child = valueElement->NextSiblingElement();
    }
    out = Value(std::move(map));
    return true;
}

bool convertXMLArray(const tinyxml2::XMLElement* element, Value& out, std::string* error)
{
    ValueVector vector;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        Value value;
        Converted c = convertXML(child, value, error);
        if (c == Converted::Error)
            return false;
        if (c == Converted::Value)
            vector.push_back(std::move(value));
    }
    out = Value(std::move(vector));
    return true;
}

// Writes to out only when it returns Value. The element's name alone decides the type, and an
// unknown name is an error rather than a skip.
Converted convertXML(const tinyxml2::XMLElement* element, Value& out, std::string* error)
{
    const char* name = element->Name();
    if (strcmp(name, "string") == 0) {
        out = Value(elementText(element));
    } else if (strcmp(name, "integer") == 0) {
        int v = 0;
        if (!parseXMLInteger(elementText(element), v)) {
            fail(error, "bad <integer> \"" + elementText(element) + "\"");
            return Converted::Error;
        }
        out = Value(v);
    } else if (strcmp(name, "real") == 0) {
        double v = 0;
        if (!parseXMLReal(elementText(element), v)) {
            fail(error, "bad <real> \"" + elementText(element) + "\"");
            return Converted::Error;
        }
        out = Value(v);
    } else if (strcmp(name, "true") == 0) {
        out = Value(true);
    } else if (strcmp(name, "false") == 0) {
        out = Value(false);
    } else if (strcmp(name, "dict") == 0) {
        if (!convertXMLDict(element, out, error))
            return Converted::Error;
    } else if (strcmp(name, "array") == 0) {
        if (!convertXMLArray(element, out, error))
            return Converted::Error;
    } else if (strcmp(name, "data") == 0 || strcmp(name, "date") == 0) {
        // The content is not looked at, so even a malformed date or data element is passed over.
        return Converted::Skipped;
    } else {
        fail(error, std::string("unknown element <") + name + ">");
        return Converted::Error;
    }
    return Converted::Value;
}

bool readXML(const char* text, size_t size, Value& out, std::string* error)
{
    // The first argument turns entity processing on. Keeping white space matters for <string>,
    // whose leading and trailing blanks are part of the value.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text, size) != tinyxml2::XML_SUCCESS)
        return fail(error, std::string("malformed XML: ") + document.ErrorStr());
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return fail(error, "no root element");
    // The <plist> wrapper is optional: a bare <dict> as the root is read as well. Inside the
    // wrapper only the first element is used.
    if (strcmp(root->Name(), "plist") == 0) {
        root = root->FirstChildElement();
        if (!root)
            return fail(error, "empty <plist>");
    }
    Value value;
    Converted c = convertXML(root, value, error);
    if (c == Converted::Error)
        return false;
    if (c == Converted::Skipped)
        return fail(error, std::string("root <") + root->Name() + "> holds no value");
    out = std::move(value);
    return true;
}

// ---------------------------------------------------------------------------
// Binary ("bplist00")

class BinaryReader {
public:
    // Keeps pointers to the bytes and the error string, not copies, so both must outlive the
    // reader. read() must check the trailer and fill the sizes and offsets before convert() runs,
    // since the bounds checks rest on them.
    BinaryReader(const uint8_t* bytes, size_t size, std::string* error)
        : _bytes(bytes), _size(size), _error(error), _budget(size * 2 + 64)
    {
    }

    bool read(Value& out)
    {
        // Eight bytes of header and 32 of trailer are the least a list can have.
        if (_size < 8 + 32)
            return fail(_error, "binary list too short");
        // The trailer ends the data: one byte each for the width of table entries and of object
        // references, then three 8-byte big-endian numbers.
        const uint8_t* trailer = _bytes + _size - 32;
        _offsetSize = trailer[6];
        _refSize = trailer[7];
        uint64_t objectCount = be(trailer + 8, 8);
        uint64_t top = be(trailer + 16, 8);
        uint64_t tableOffset = be(trailer + 24, 8);
        // A width above 8 would not fit the 64-bit result of be(), and a zero width would divide
        // by zero below.
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8)
            return fail(_error, "binary list: bad trailer");
        if (objectCount == 0 || top >= objectCount || tableOffset < 8 || tableOffset >= _size - 32)
            return fail(_error, "binary list: bad trailer");
        uint64_t tableBytes = _size - 32 - tableOffset;
        // Dividing avoids the overflow that multiplying two numbers from the file could cause.
        // With 100 table bytes and 2-byte entries, at most 50 objects are accepted.
        if (objectCount > tableBytes / _offsetSize)
            return fail(_error, "binary list: offset table out of bounds");
        _objectCount = objectCount;
        _tableOffset = tableOffset;
        // The count is already limited by the size of the data, so a false one cannot ask for a
        // huge allocation.
        _onStack.assign(objectCount, false);
        Converted c = convert(top, 0, out);
        if (c == Converted::Error)
            return false;
        if (c == Converted::Skipped)
            return fail(_error, "binary list: root holds no value");
        return true;
    }

private:
    // Reads n big-endian bytes, n being at most 8: the bytes 01 02 give 258. The caller checks
    // that they are in range.
    static uint64_t be(const uint8_t* p, size_t n)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // Lets the converters report a failure and return it in one statement.
    Converted error(const char* why)
    {
        fail(_error, std::string("binary list: ") + why);
        return Converted::Error;
    }

    // Turns an object number into its position. The size check in read() ensures that the table
    // entry of each number below _objectCount lies inside the data.
    bool objectOffset(uint64_t ref, uint64_t& offset)
    {
        if (ref >= _objectCount)
            return false;
        offset = be(_bytes + _tableOffset + ref * _offsetSize, _offsetSize);
        // Objects live between the header and the offset table.
        return offset >= 8 && offset < _tableOffset;
    }

    bool available(uint64_t offset, uint64_t count) const
    {
        // Two comparisons instead of a sum, which could wrap: with the table at 100, offset 10 and
        // count 2^64 - 5 would add up to 5 and pass.
        return offset <= _tableOffset && count <= _tableOffset - offset;
    }

    // Object count of a container or string: the low nibble, or an integer object after the marker.
    bool readLength(uint64_t& offset, uint8_t info, uint64_t& length)
    {
        // On success offset ends at the first byte of the contents. The bytes 5F 10 14 describe a
        // string of 20 units and move it by 3; the byte 53 means 3 units and moves it by 1.
        ++offset;
        if (info != 0xF) {
            length = info;
            return true;
        }
        if (!available(offset, 1))
            return false;
        uint8_t marker = _bytes[offset];
        // The length must be an integer object of 1, 2, 4 or 8 bytes.
        if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3)
            return false;
        size_t n = size_t(1) << (marker & 0x0F);
        if (!available(offset + 1, n))
            return false;
        length = be(_bytes + offset + 1, n);
        offset += 1 + n;
        return true;
    }

    // Encodes one code point in one to four bytes: 0xE9 becomes C3 A9. Surrogates must be resolved
    // by the caller.
    static void appendUTF8(std::string& s, uint32_t cp)
    {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // The caller has checked that units * 2 bytes are available.
    std::string utf16ToUTF8(const uint8_t* p, uint64_t units)
    {
        std::string s;
        for (uint64_t i = 0; i < units; ++i) {
            uint32_t u = static_cast<uint32_t>(be(p + i * 2, 2));
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
                uint32_t low = static_cast<uint32_t>(be(p + (i + 1) * 2, 2));
                if (low >= 0xDC00 && low < 0xE000) {
                    // Each half of a pair carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 +
                    // 0x200 = 0x1F600.
                    appendUTF8(s, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            // Half of a surrogate pair on its own has no valid UTF-8 form, so the replacement
            // character takes its place.
            appendUTF8(s, (u >= 0xD800 && u < 0xE000) ? 0xFFFD : u);
        }
        return s;
    }

    // Serves string values and dictionary keys alike. Returns false for an object of another type,
    // which is how a key that is not a string is noticed.
    bool readString(uint64_t ref, std::string& out)
    {
        uint64_t offset;
        if (!objectOffset(ref, offset))
            return false;
        uint8_t marker = _bytes[offset];
        uint64_t length;
        if (!readLength(offset, marker & 0x0F, length))
            return false;
        if ((marker & 0xF0) == 0x50) {
            if (!available(offset, length))
                return false;
            out.assign(reinterpret_cast<const char*>(_bytes + offset), length);
            return true;
        }
        if ((marker & 0xF0) == 0x60) {
            // The first test keeps length * 2 from wrapping before it reaches available().
            if (length > _size / 2 || !available(offset, length * 2))
                return false;
            out = utf16ToUTF8(_bytes + offset, length);
            return true;
        }
        return false;
    }

    // Converts one object and, through convertContainer, all it holds. Writes to out only when it
    // returns Value.
    Converted convert(uint64_t ref, int depth, Value& out)
    {
        // Limits the recursion, and with it the use of the thread's stack.
        if (depth > 512)
            return error("nested too deeply");
        // Shared containers could otherwise expand without bound.
        if (_budget == 0)
            return error("too many objects");
        // Counts conversions, not distinct objects: an array reached by two references is paid for
        // twice. Ten arrays that each name the next one twice would already expand to over a
        // thousand values.
        --_budget;
        uint64_t offset;
        if (!objectOffset(ref, offset))
            return error("object reference out of bounds");
        uint8_t marker = _bytes[offset];
        uint8_t info = marker & 0x0F;
        // The high half of the marker is the type; the low half is a length or size.
        switch (marker & 0xF0) {
        case 0x00:
            if (marker == 0x08 || marker == 0x09) {
                out = Value(marker == 0x09);
                return Converted::Value;
            }
            return Converted::Skipped; // null and fill carry no value
        case 0x10: {
            if (info > 4)
                return error("bad integer");
            // The low half is a power of two: 0 to 4 mean 1, 2, 4, 8 or 16 bytes.
            size_t n = size_t(1) << info;
            if (!available(offset + 1, n))
                return error("integer out of bounds");
            // 16-byte integers keep their low 8 bytes; the value keeps the low 32 bits.
            const uint8_t* p = _bytes + offset + 1 + (n > 8 ? n - 8 : 0);
            // Eight bytes ending in FFFFFFFB give -5. Shorter integers are not sign-extended, so a
            // single byte FF gives 255.
            out = Value(static_cast<int>(static_cast<uint32_t>(be(p, std::min<size_t>(n, 8)))));
            return Converted::Value;
        }
        case 0x20: {
            if (info != 2 && info != 3)
                return error("bad real");
            size_t n = size_t(1) << info;
            if (!available(offset + 1, n))
                return error("real out of bounds");
            uint64_t bits = be(_bytes + offset + 1, n);
            double v;
            if (n == 4) {
                uint32_t b32 = static_cast<uint32_t>(bits);
                float f;
                // Copying the bits reinterprets them as a float; a conversion would change the
                // value instead.
                memcpy(&f, &b32, 4);
                v = f;
            } else {
                memcpy(&v, &bits, 8);
            }
            out = Value(v);
            return Converted::Value;
        }
        case 0x30: // date
        case 0x40: // data
        case 0x80: // uid
            return Converted::Skipped;
        case 0x50:
        case 0x60: {
            std::string s;
            // Starts again from the reference, since readString finds the offset and checks the
            // length by itself.
            if (!readString(ref, s))
                return error("string out of bounds");
            out = Value(s);
            return Converted::Value;
        }
        case 0xA0:
        case 0xD0:
            return convertContainer(ref, offset, marker, depth, out);
        case 0xC0: // sets are not lists: skipped like other unknown objects
            return Converted::Skipped;
        default:
            return error("unknown object type");
        }
    }

    // The offset is a copy, which readLength moves from the marker to the first reference.
    Converted convertContainer(uint64_t ref, uint64_t offset, uint8_t marker, int depth, Value& out)
    {
        bool isDict = (marker & 0xF0) == 0xD0;
        uint64_t count;
        if (!readLength(offset, marker & 0x0F, count))
            return error("bad container length");
        // A dictionary stores two references for each entry, a key and a value.
        uint64_t refBytes = isDict ? 2 * _refSize : _refSize;
        // The division comes first so that count * refBytes cannot wrap.
        if (count > _size / refBytes || !available(offset, count * refBytes))
            return error("container out of bounds");
        // Without this a container that refers to itself, directly or through others, would
        // recurse until a limit stopped it.
        if (_onStack[ref])
            return error("container holds itself");
        _onStack[ref] = true;
        const uint8_t* refs = _bytes + offset;
        Converted result = Converted::Value;
        if (isDict) {
            ValueMap map;
            for (uint64_t i = 0; i < count && result == Converted::Value; ++i) {
                std::string key;
                if (!readString(be(refs + i * _refSize, _refSize), key)) {
                    result = error("dictionary key is not a string");
                    break;
                }
                Value value;
                // All the key references come first, then all the values. With 3 entries and
                // 1-byte references, the keys are at 0 to 2 and the values at 3 to 5.
                Converted c = convert(be(refs + (count + i) * _refSize, _refSize), depth + 1, value);
                if (c == Converted::Error)
                    result = Converted::Error;
                else if (c == Converted::Value)
                    map[key] = std::move(value);
            }
            if (result == Converted::Value)
                out = Value(std::move(map));
        } else {
            ValueVector vector;
            for (uint64_t i = 0; i < count && result == Converted::Value; ++i) {
                Value value;
                Converted c = convert(be(refs + i * _refSize, _refSize), depth + 1, value);
                if (c == Converted::Error)
                    result = Converted::Error;
                else if (c == Converted::Value)
                    vector.push_back(std::move(value));
            }
            if (result == Converted::Value)
                out = Value(std::move(vector));
        }
        // Cleared so that a later sibling may refer to the same container: sharing is allowed,
        // nesting in itself is not.
        _onStack[ref] = false;
        return result;
    }

    const uint8_t* _bytes;
    size_t _size;
    std::string* _error;
    // Conversions left. It grows with the input, so a 40-byte list may convert 144 objects.
    size_t _budget;
    uint8_t _offsetSize = 0;
    uint8_t _refSize = 0;
    uint64_t _objectCount = 0;
    uint64_t _tableOffset = 0;
    // One flag for each object, true while that container is being converted.
    std::vector<bool> _onStack;
};

// ---------------------------------------------------------------------------
// Writing

void appendEscaped(std::string& out, const std::string& text)
{
    // One pass over the input, so the ampersand of an added escape is not escaped again. Bytes of
    // multi-byte UTF-8 characters match no case and pass unchanged.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // XML readers turn a bare carriage return into a newline.
        case '\r': out += "&#13;"; break;
        default: out += c; break;
        }
    }
}

void appendReal(std::string& out, double v)
{
    // Spelled out here because parseXMLReal expects these names.
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "+infinity" : "-infinity";
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double,
    // whatever the locale.
    auto result = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, result.ptr);
}

// Widening first would lose the short form: 0.1f as a double is written 0.10000000149011612.
void appendRealFloat(std::string& out, float v)
{
    if (std::isnan(v) || std::isinf(v)) {
        appendReal(out, v);
        return;
    }
    // The float's own shortest form, so 0.1f is written as 0.1.
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, result.ptr);
}

// Must agree with the types writeValue writes nothing for; otherwise a <key> could end up without
// a value.
bool isWritable(const Value& v)
{
    switch (v.getType()) {
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INT_KEY_MAP:
        return false;
    default:
        return true;
    }
}

// Writes whole lines, each indented by depth tabs and ended by a newline.
void writeValue(std::string& out, const Value& v, int depth)
{
    std::string indent(static_cast<size_t>(depth), '\t');
    switch (v.getType()) {
    case Value::Type::STRING:
        out += indent + "<string>";
        appendEscaped(out, v.asString());
        out += "</string>\n";
        break;
    case Value::Type::INTEGER:
        out += indent + "<integer>" + std::to_string(v.asInt()) + "</integer>\n";
        break;
    case Value::Type::FLOAT:
        out += indent + "<real>";
        appendRealFloat(out, v.asFloat());
        out += "</real>\n";
        break;
    case Value::Type::DOUBLE:
        out += indent + "<real>";
        appendReal(out, v.asDouble());
        out += "</real>\n";
        break;
    case Value::Type::BOOLEAN:
        out += indent + (v.asBool() ? "<true/>\n" : "<false/>\n");
        break;
    case Value::Type::VECTOR: {
        const ValueVector& vector = v.asValueVector();
        // An array whose elements are all left out is written as an empty one.
        bool any = std::any_of(vector.begin(), vector.end(), isWritable);
        if (!any) {
            out += indent + "<array/>\n";
            break;
        }
        out += indent + "<array>\n";
        for (const Value& element : vector) {
            if (isWritable(element))
                writeValue(out, element, depth + 1);
        }
        out += indent + "</array>\n";
        break;
    }
    case Value::Type::MAP: {
        const ValueMap& map = v.asValueMap();
        // Pointers into the map, which stays unchanged while they are in use; sorting them moves
        // no values.
        std::vector<const ValueMap::value_type*> entries;
        for (const auto& entry : map) {
            if (isWritable(entry.second))
                entries.push_back(&entry);
        }
        if (entries.empty()) {
            out += indent + "<dict/>\n";
            break;
        }
        // Sorted by key, so equal maps give the same text whatever order the map iterates in.
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        out += indent + "<dict>\n";
        for (const auto* entry : entries) {
            out += indent + "\t<key>";
            appendEscaped(out, entry->first);
            out += "</key>\n";
            writeValue(out, entry->second, depth + 1);
        }
        out += indent + "</dict>\n";
        break;
    }
    // The containers above filter these types out, so only a root value gets here.
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INT_KEY_MAP:
        break;
    }
}

} // namespace

bool readPropertyList(const void* bytes, size_t size, Value& out, std::string* error)
{
    // Cleared first, and filled only after a complete read, so a failure leaves an empty Value and
    // no partial tree.
    out = Value();
    if (!bytes || size == 0)
        return fail(error, "no data");
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Anything without the binary prefix goes to the XML reader, including data shorter than 8
    // bytes.
    if (size >= 8 && memcmp(p, "bplist", 6) == 0) {
        if (memcmp(p + 6, "00", 2) != 0)
            return fail(error, "unsupported binary list version");
        Value value;
        BinaryReader reader(p, size, error);
        if (!reader.read(value))
            return false;
        out = std::move(value);
        return true;
    }
    return readXML(static_cast<const char*>(bytes), size, out, error);
}

// A root that isWritable refuses gives an empty <plist>, which readXML reports as an error.
std::string writePropertyListXML(const Value& root)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

} // namespace host
} // namespace tessera
