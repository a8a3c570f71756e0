// The layers below the frame loop (core through scene2d), linked without the director's
// library: what needs the frame loop's services stops with one line naming the library,
// never on a null pointer; what does not need them works. The README's paragraph on the
// lower layers lists both, and each item there is exercised here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "renderer/RendererTestSupport.h"
#include "support/TempDir.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/renderer/TSMaterial.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"

using namespace tessera;
using tessera::testing::colorNear;
using tessera::testing::rgba;

namespace {

// A regular expression for EXPECT_DEATH to find in the child's error output. The doubled backslash
// makes the parenthesis literal, and the pattern stops before it closes, so whatever follows the
// library's name still matches.
constexpr const char* kMissing = "tessera: the frame loop's services are missing: link the director library "
                                 "\\(tessera_director";

// A 2x2 picture: red, green on top; blue, white below.
Image* makePicture() {
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    auto* image = new Image();
    if (!image->initWithRawData(pixels, sizeof pixels, 2, 2, 8, false)) {
        image->release();
        return nullptr;
    }
    // The caller owns the reference that new made and has to release it, as SetUp does after
    // saving.
    return image;
}

// A GL context and a renderer of its own, as a program without the director makes them.
class WithoutDirectorTest : public tessera::testing::RendererFixture {
protected:
    // Puts picture.png into the test's own directory and makes that directory a search path, so
    // the tests can name the file without its path.
    void SetUp() override {
        RendererFixture::SetUp();
        // Stops here if there is no directory: with an empty prefix the paths below would start at
        // the file system's root.
        ASSERT_FALSE(dir.path().empty());
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
        Image* picture = makePicture();
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(picture->saveToFile(dir.path() + "/picture.png", false));
        picture->release();
    }

    // Belongs to the fixture object, which googletest makes anew for each test, so one test does
    // not see files written by another.
    tessera::testing::TempDir dir{"lower-layers"};
};

// find() may be asked with no services registered and gives null; getInstance() in the next test
// stops the process instead.
TEST_F(WithoutDirectorTest, TheServicesAreNotRegistered) { EXPECT_EQ(EngineServices::find(), nullptr); }

TEST_F(WithoutDirectorTest, EachUseOfTheFrameLoopStopsNamingTheMissingLibrary) {
    // In this style the child runs the test binary again, from SetUp down to the death statement,
    // rather than going on from a bare fork, so the files below are written in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string material = dir.path() + "/sampled.material";
    ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile("attribute vec4 a_position;\n"
                                                            "void main() { gl_Position = a_position; }\n",
                                                            dir.path() + "/plain.vert"));
    ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile("precision mediump float;\n"
                                                            "uniform sampler2D u_texture;\n"
                                                            "void main() { gl_FragColor = texture2D(u_texture, "
                                                            "vec2(0.5)); }\n",
                                                            dir.path() + "/sampled.frag"));
    ASSERT_TRUE(FileUtils::getInstance()->writeStringToFile(
        "material m\n{\n technique t\n {\n  pass\n  {\n   shader\n   {\n    vertexShader = plain.vert\n"
        "    fragmentShader = sampled.frag\n    sampler u_texture\n    {\n     path = picture.png\n    }\n"
        "   }\n  }\n }\n}\n",
        material));
    // Each name labels its failure; each function runs in a child process, so what it creates or
    // leaves behind never reaches the next entry.
    const std::vector<std::pair<std::string, std::function<void()>>> entries = {
        {"Node::create", [] { Node::create(); }},
        {"Sprite::create", [] { Sprite::create(); }},
        {"Layer::create", [] { Layer::create(); }},
        {"Scene::create", [] { Scene::create(); }},
        {"Camera::create", [] { Camera::create(); }},
        {"EngineServices::getInstance", [] { EngineServices::getInstance()->getWinSize(); }},
        {"Texture2D::getContentSize",
         [] {
             // Loading by the cache works without the services, as the last test shows; the stop
             // is expected from getContentSize(). Were the texture null, the function would return
             // normally and EXPECT_DEATH would fail.
             TextureCache cache;
             Texture2D* texture = cache.addImage("picture.png");
             if (texture != nullptr) texture->getContentSize();
         }},
        {"TextureCache::addImageAsync",
         [] {
             TextureCache cache;
             cache.addImageAsync("picture.png", [](Texture2D*) {});
         }},
        {"GroupCommand::init",
         [] {
             GroupCommand group;
             group.init(0);
         }},
        {"Material with a sampler", [material] { Material::createWithFilename(material); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.first);
        // Passes only if the child dies with the message in its error output. A failure does not
        // end the loop, so the remaining entries are still tried.
        EXPECT_DEATH(entry.second(), kMissing);
    }
}

TEST_F(WithoutDirectorTest, ValuesMathAndFilesWork) {
    ValueMap map;
    map["score"] = Value(42);
    EXPECT_EQ(map["score"].asInt(), 42);
    Mat4 m;
    Mat4::createTranslation(1, 2, 3, &m);
    Vec3 p(0, 0, 0);
    m.transformPoint(&p);
    EXPECT_EQ(p, Vec3(1, 2, 3));

    FileUtils* files = FileUtils::getInstance();
    // Written by full path and found by bare name, so both checks below also cover the search path
    // from SetUp.
    ASSERT_TRUE(files->writeStringToFile("saved", dir.path() + "/note.txt"));
    EXPECT_TRUE(files->isFileExist("note.txt"));
    EXPECT_EQ(files->getStringFromFile("note.txt"), "saved");
}

// An image read from its file, made a texture by the texture cache, drawn by the renderer.
TEST_F(WithoutDirectorTest, ImagesTexturesAndTheRendererDraw) {
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(FileUtils::getInstance()->fullPathForFilename("picture.png")));
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 2);
    image->release();

    TextureCache cache;
    Texture2D* texture = cache.addImage("picture.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache.addImage("picture.png"), texture);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size(2, 2)));
    texture->setAliasTexParameters();

    V3F_C4B_T2F_Quad picture = quad(0, 0, 64, 64, Color4B::WHITE);
    // The command and the quad are locals passed by address, so render() must run before they go
    // out of scope.
    QuadCommand command;
    command.init(0, texture->getName(), state, BlendFunc::DISABLE, &picture, 1, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();
    // The 2x2 picture covers 64x64 pixels, 32 for each texel, so 16 and 48 are the middles of the
    // texels. Red at y = 16 and blue at y = 48 show that the top row lands at the small y.
    EXPECT_TRUE(colorNear(pixel(16, 16), rgba(255, 0, 0)));
    EXPECT_TRUE(colorNear(pixel(48, 16), rgba(0, 255, 0)));
    EXPECT_TRUE(colorNear(pixel(16, 48), rgba(0, 0, 255)));
    EXPECT_TRUE(colorNear(pixel(48, 48), rgba(255, 255, 255)));
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

} // namespace
