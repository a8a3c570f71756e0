#pragma once
#include <cstddef>
#include <string>

namespace tessera {

class SAXParser;

// Receives the events of a SAXParser. Names and texts are NUL-terminated UTF-8
// owned by the parser's document and valid only during the call. `attributes` is
// name, value, name, value, ..., then a null pointer (just the null pointer for an
// element without attributes). `length` is the text's byte length.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    virtual void onStartElement(void* ctx, const char* name, const char** attributes) = 0;
    virtual void onEndElement(void* ctx, const char* name) = 0;
    virtual void onText(void* ctx, const char* text, size_t length) = 0;
};

// Event-style XML reading: the whole document is parsed, then walked, and each
// element start, element end and text node is reported to the delegator.
class SAXParser {
public:
    SAXParser() = default;
    ~SAXParser() = default;

    // Any encoding name is accepted; the text is always read as UTF-8.
    bool init(const char* encoding);
    // Not owned; must outlive the parse calls.
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

    // Returns whether the walk completed. Malformed XML is not reported as such:
    // the delegator receives whatever nodes were read before the error.
    bool parse(const char* xmlData, size_t dataLength);
    // Reads the file through FileUtils (the name is resolved through the search
    // paths); false for a missing or empty file.
    bool parse(const std::string& filename);

    // Called by the document walker.
    void startElement(void* ctx, const char* name, const char** attributes);
    void endElement(void* ctx, const char* name);
    void textHandler(void* ctx, const char* text, size_t length);

private:
    SAXDelegator* _delegator = nullptr;
};

} // namespace tessera
