// libFuzzer entry: bytes read as a particle script and as a material file, through the
// lexer, parser and compiler, translated into a system and into materials; the system
// then lives a few frames. Pools are capped: capacity says nothing about the reader.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/particle3d/TSPUMaterial.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPUScriptCompiler.h"
#include "tessera/particle3d/TSPUScriptLexer.h"
#include "tessera/particle3d/TSPUScriptParser.h"
#include "tessera/particle3d/TSPUTranslateManager.h"
#include "tessera/platform/TSFileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tessera;
    static const bool ready = [] {
        // Renderers upload their material's texture and build their shaders for real.
        fuzzGLContext();
        // A material's texture is looked up beside the script's folder ("fuzz/scripts/" gives
        // "fuzz/textures/"): real pictures there, under the seeds' names as well.
        std::error_code error;
        std::filesystem::create_directories(fuzzScratchDir() + "/fuzz/textures", error);
        if (error) fuzzSetUpFailed("folder " + fuzzScratchDir() + "/fuzz/textures: " + error.message());
        for (const char* name : {"grid.png", "stripes.png"})
            fuzzFixtureCopy(std::string("particle3d/fixtures/fx/textures/") + name, std::string("fuzz/textures/") + name);
        fuzzFixtureCopy("particle3d/fixtures/fx/textures/grid.png", "fuzz/textures/flare.png");
        FileUtils::getInstance()->addSearchPath(fuzzScratchDir());
        return true;
    }();
    (void)ready;
    // The compiler caches by key; one key per kind of file replaces the last input.
    static const std::string kScriptKey = "fuzz/scripts/input.pu";
    PUParticleSystem3D::setPoolCeiling(40);

    PUScriptTokenList tokens;
    PUScriptLexer().tokenize(std::string(reinterpret_cast<const char*>(data), size), kScriptKey, tokens);
    PUParseNodeList nodes;
    PUScriptParser().parse(nodes, tokens);
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    const bool compiled =
        puParseTreeBlockDepth(nodes) <= PUScriptCompiler::MAX_BLOCK_DEPTH && compiler->compileNodes(nodes, kScriptKey);
    for (PUParseNode* node : nodes) delete node;
    for (PUToken* token : tokens) delete token;
    if (!compiled) return 0;
    bool first = false;
    const PUAbstractNodeList* tree = compiler->compile(kScriptKey, first);

    AutoreleasePool pool("fuzz particle3d");
    PUTranslateManager::getInstance()->translateMaterials(PUMaterialCache::getInstance(), tree);
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    PUTranslateManager::getInstance()->translateSystem(system, tree);
    system->startParticleSystem();
    // A copy: a technique's ribbon-trail renderer adds its node to the system on its first update.
    const std::vector<Node*> techniques(system->getChildren().begin(), system->getChildren().end());
    for (Node* child : techniques) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(child);
        if (technique == nullptr) continue;
        for (int i = 0; i < 3; ++i) technique->update(0.25f);
    }
    PUParticleSystem3D* copy = system->clone();
    if (copy != nullptr) copy->startParticleSystem();
    system->stopParticleSystem();
    pool.clear();
    return 0;
}
