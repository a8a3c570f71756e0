// libFuzzer entry: bytes read as a scene file in the binary container, through the scene
// reader's positional members, its component fields and its triggers (read natively: no
// script engine here).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/TSSceneReader.h"
#include "tessera/editor-support/studio/TSTriggerMng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Render components make sprites, armatures and their shaders for real.
    fuzzGLContext();
    const std::string path = fuzzInputFile("input.csb", data, size);
    {
        tessera::AutoreleasePool pool("fuzz scene");
        studio::SceneReader::getInstance()->createNodeWithSceneFile(path);
        // A failed read after this one forgets the tree; read the empty path to let it go.
        studio::SceneReader::getInstance()->createNodeWithSceneFile("none.csb");
    }
    studio::TriggerMng::destroyInstance();
    return 0;
}
