// libFuzzer entry: XML bytes through the SAX parser to a delegator that looks at every event.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tessera/platform/TSSAXParser.h"

namespace {

class Sink : public tessera::SAXDelegator {
public:
    void onStartElement(void*, const char* name, const char** attributes) override
    {
        total += strlen(name);
        for (const char** a = attributes; *a; ++a)
            total += strlen(*a);
    }
    void onEndElement(void*, const char* name) override { total += strlen(name); }
    void onText(void*, const char* text, size_t length) override { total += length + (text[length] == '\0'); }
    size_t total = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sink sink;
    tessera::SAXParser parser;
    parser.setDelegator(&sink);
    parser.parse(reinterpret_cast<const char*>(data), size);
    return 0;
}
