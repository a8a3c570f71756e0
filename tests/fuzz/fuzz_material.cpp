// libFuzzer entry: bytes read as a ".material" file in a GL context: techniques, passes,
// render states, shaders (the renderer fixtures' sources are on the search path), uniform
// values and auto bindings, samplers and their textures; then the material cloned and each
// technique made current.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/renderer/TSTechnique.h"
#include "tessera/renderer/TSTextureCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tessera;
    static const bool ready = [] {
        FileUtils::getInstance()->addSearchPath(fuzzFixtureFolder("renderer/fixtures"));
        fuzzGLContext();
        return true;
    }();
    (void)ready;
    const std::string path = fuzzInputFile("fuzz.material", data, size);
    {
        AutoreleasePool pool("fuzz material");
        if (Material* material = Material::createWithFilename(path)) {
            Material* copy = material->getTechnique() != nullptr ? material->clone() : nullptr;
            for (ssize_t i = 0; i < material->getTechniqueCount(); ++i) {
                material->setTechnique(material->getTechniqueByIndex(i)->getName());
            }
            if (copy != nullptr) (void)copy->getTechnique();
        }
    }
    Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
