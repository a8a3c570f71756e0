// libFuzzer entry: bytes read as a UI JSON file: version dispatch, the iterative parse and the widget tree with its depth limit, built through the registered widget readers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"
#include "tessera/editor-support/studio/TSGUIReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_ui_json_" + std::to_string(getpid()) + ".json";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        tessera::AutoreleasePool pool("fuzz ui json");
        studio::GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
    }
    studio::ActionManagerEx::destroyInstance();
    return 0;
}
