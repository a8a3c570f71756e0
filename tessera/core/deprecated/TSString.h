#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

#include "tessera/core/TSRef.h"
#include "tessera/core/deprecated/TSObjectVisitor.h"

namespace tessera {

namespace StringUtils {
// printf into a std::string; output past 102399 characters is cut.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace StringUtils

// The older reference-counted string object.
class __String : public Ref, public Clonable {
public:
    __String();
    explicit __String(const char* text);
    explicit __String(const std::string& text);

    static __String* create(const std::string& text);
    static __String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Text up to the first zero byte of `bytes`; null for null bytes.
    static __String* createWithData(const unsigned char* bytes, size_t length);
    // The file's text up to its first zero byte; empty when it cannot be read.
    // Defined by the platform library, which reads the file.
    static __String* createWithContentsOfFile(const std::string& filename);

    // False, leaving the text unchanged, when the format buffer cannot be had.
    bool initWithFormat(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    const char* getCString() const { return _string.c_str(); }
    const std::string& getString() const { return _string; }
    size_t length() const { return _string.length(); }
    int compare(const char* text) const;

    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false"; true for any other text.
    bool boolValue() const;

    ~__String() override;
    virtual bool isEqual(const Ref* other) const;
    virtual void acceptVisitor(ObjectVisitor& visitor) { visitor.visit(this); }
    __String* clone() const override;

private:
    std::string _string;
};

} // namespace tessera
