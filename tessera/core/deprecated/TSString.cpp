/*
 * Implements a reference-counted text object over std::string, with printf-style building, number
 * parsing and comparison. The printf entry points share one helper that formats through a heap
 * buffer, while the static builders and clone end in create, which calls autorelease on the new
 * object before handing it out. Integers are read with strtol, floating values with
 * detail::valueTextToDouble.
 */
#include "tessera/core/deprecated/TSString.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "tessera/core/TSValue.h"

namespace tessera {

namespace {

const size_t kFormatBufferSize = 1024 * 100;

// Formats into a scratch buffer from the C allocator; false when it cannot be had.
bool formatInto(std::string& out, const char* format, va_list args)
{
    char* buf = static_cast<char*>(malloc(kFormatBufferSize));
    if (buf == nullptr) {
        return false;
    }
    int written = vsnprintf(buf, kFormatBufferSize, format, args);
    // vsnprintf cuts a longer result and still ends it with a zero, so the buffer is read as a C
    // string and the returned length serves only as an error check. A negative result gives empty
    // text, yet the function still returns true.
    out = written >= 0 ? std::string(buf) : std::string();
    free(buf);
    return true;
}

} // namespace

namespace StringUtils {

std::string format(const char* format, ...)
{
    std::string result;
    va_list args;
    va_start(args, format);
    formatInto(result, format, args);
    va_end(args);
    return result;
}

} // namespace StringUtils

__String::__String() {}

__String::__String(const char* text) : _string(text != nullptr ? text : "") {}

__String::__String(const std::string& text) : _string(text) {}

__String::~__String()
{
    _string.clear();
}

__String* __String::create(const std::string& text)
{
    __String* object = new (std::nothrow) __String(text);
    if (object != nullptr) {
        object->autorelease();
    }
    return object;
}

__String* __String::createWithFormat(const char* format, ...)
{
    __String* object = create("");
    if (object == nullptr) {
        return nullptr;
    }
    va_list args;
    va_start(args, format);
    object->initWithFormat(format, args);
    va_end(args);
    return object;
}

__String* __String::createWithData(const unsigned char* bytes, size_t length)
{
    if (bytes == nullptr) {
        return nullptr;
    }
    char* text = static_cast<char*>(malloc(length + 1));
    if (text == nullptr) {
        return nullptr;
    }
    if (length > 0) {
        memcpy(text, bytes, length);
    }
    text[length] = '\0';
    // The buffer converts to std::string as a C string, so the bytes 'a', 0, 'b' with length 3
    // give the one-character text "a".
    __String* object = create(text);
    free(text);
    return object;
}

bool __String::initWithFormat(const char* format, va_list args)
{
    std::string text;
    if (!formatInto(text, format, args)) {
        return false;
    }
    _string = std::move(text);
    return true;
}

int __String::compare(const char* text) const
{
    return strcmp(getCString(), text != nullptr ? text : "");
}

int __String::intValue() const
{
    // atoi without its overflow hazard: the long result kept in 32 bits.
    return _string.empty() ? 0 : static_cast<int>(strtol(_string.c_str(), nullptr, 10));
}

unsigned int __String::uintValue() const
{
    // Goes through the signed value, so "-1" becomes 4294967295 by modular conversion.
    return static_cast<unsigned int>(intValue());
}

float __String::floatValue() const
{
    return _string.empty() ? 0.0f : static_cast<float>(detail::valueTextToDouble(_string.c_str()));
}

double __String::doubleValue() const
{
    return _string.empty() ? 0.0 : detail::valueTextToDouble(_string.c_str());
}

bool __String::boolValue() const
{
    return !(_string.empty() || _string == "0" || _string == "false");
}

bool __String::isEqual(const Ref* other) const
{
    const __String* text = dynamic_cast<const __String*>(other);
    // The cast gives null for a null argument or an object of another class, so both compare
    // unequal.
    return text != nullptr && text->_string == _string;
}

__String* __String::clone() const
{
    return create(_string);
}

} // namespace tessera
