// libFuzzer entry: bytes read as a binary UI file: the container checks, the version and the widget tree with its depth limit, built through the registered widget readers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"
#include "tessera/editor-support/studio/TSGUIReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Widgets make their textures and shaders for real.
    fuzzGLContext();
    const std::string path = fuzzInputFile("input.csb", data, size);
    {
        tessera::AutoreleasePool pool("fuzz ui binary");
        studio::GUIReader::getInstance()->widgetFromBinaryFile(path.c_str());
    }
    studio::ActionManagerEx::destroyInstance();
    return 0;
}
