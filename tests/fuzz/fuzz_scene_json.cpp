// libFuzzer entry: bytes read as a scene file in JSON: the game-object tree with its depth
// limit, each component reading its side file (attributes, armatures, sprites, particles,
// maps, UI files: the editor fixtures are on the search path), and the triggers, read
// natively and once more as the text a script engine receives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/editor-support/studio/TSSceneReader.h"
#include "tessera/editor-support/studio/TSTriggerMng.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace {

// Takes the triggers' text and runs nothing.
class SilentScriptEngine : public tessera::ScriptEngineProtocol {
public:
    void removeScriptObject(tessera::Ref*) override {}
    void removeScriptHandler(int) override {}
    int duplicateScriptHandler(int handler) override { return handler; }
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    int sendEvent(tessera::ScriptEvent*) override { return 0; }
    bool handleAssert(const char*) override { return false; }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() override { return false; }
    bool parseConfig(int, const char* text) override { return text != nullptr && text[0] != '\0'; }
};

void readScene(const std::string& path)
{
    tessera::AutoreleasePool pool("fuzz scene json");
    studio::SceneReader* reader = studio::SceneReader::getInstance();
    if (reader->createNodeWithSceneFile(path) != nullptr) (void)reader->getNodeByTag(7);
    // Lets the tree go: the reader holds its root until the next read.
    reader->createNodeWithSceneFile("none.json");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Textures are made for real: without a context every image is refused.
    fuzzGLContext();
    static const bool searchPathSet = [] {
        tessera::FileUtils::getInstance()->addSearchPath(fuzzFixtureFolder("editor-support/fixtures"));
        return true;
    }();
    (void)searchPathSet;
    const std::string path = fuzzInputFile("scene.json", data, size);

    readScene(path);
    studio::TriggerMng::destroyInstance();

    tessera::ScriptEngineManager::getInstance()->setScriptEngine(new SilentScriptEngine());
    readScene(path);
    tessera::ScriptEngineManager::getInstance()->removeScriptEngine();
    studio::TriggerMng::destroyInstance();

    tessera::SpriteFrameCache::getInstance()->removeSpriteFrames();
    tessera::Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
