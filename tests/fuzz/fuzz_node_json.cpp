// libFuzzer entry: bytes read as a node JSON file: the iterative parse, sprite sheets, the node
// loaders with their depth limit and nested files, components, and the file's timeline.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/TSActionManagerEx.h"
#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/TSGUIReader.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The built tree makes sprites, labels and their textures and shaders for real.
    fuzzGLContext();
    const std::string path = fuzzInputFile("input.json", data, size);
    {
        tessera::AutoreleasePool pool("fuzz node json");
        tessera::CsbLoader::createNode(path);
        tessera::CsbLoader::createTimeline(path);
    }
    // The loader and its timeline cache start afresh, so every input is parsed again.
    tessera::CsbLoader::destroyInstance();
    studio::ActionManagerEx::destroyInstance();
    tessera::SpriteFrameCache::getInstance()->removeSpriteFrames();
    return 0;
}
