// libFuzzer entry: bytes read as a scene file in the binary container, through the scene
// reader's positional members, its component fields and its triggers (read natively: no
// script engine here).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/TSSceneReader.h"
#include "tessera/editor-support/studio/TSTriggerMng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_scene_reader_" + std::to_string(getpid()) + ".csb";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        tessera::AutoreleasePool pool("fuzz scene");
        studio::SceneReader::getInstance()->createNodeWithSceneFile(path);
        // A failed read after this one forgets the tree; read the empty path to let it go.
        studio::SceneReader::getInstance()->createNodeWithSceneFile("none.csb");
    }
    studio::TriggerMng::destroyInstance();
    return 0;
}
