// libFuzzer entry: ".fnt" bytes (text or binary form) parsed as a bitmap-font
// configuration: every line kind, every block, the page name beside the file.
#include <cstddef>
#include <cstdint>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/text/TSFontFNT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tessera;
    AutoreleasePool pool("fuzz fnt");
    auto* configuration = new BMFontConfiguration();
    if (configuration->initWithBytes(data, size, "/fuzz/fonts/font.fnt")) {
        // Every id of the set has its definition.
        for (uint32_t id : configuration->getCharacterSet()) {
            if (configuration->getFontDefDictionary().count(id) == 0) __builtin_trap();
        }
        (void)configuration->getDescription();
    }
    configuration->release();
    pool.clear();
    return 0;
}
