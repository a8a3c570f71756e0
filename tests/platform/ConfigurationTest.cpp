/*
 * Checks the configuration store in two states: freshly created, and after it has gathered facts
 * from a live GL context. Before gathering, build keys are present and the GPU queries give fixed
 * defaults. After gathering, the expected values are read straight from GL, so the tests hold on
 * drivers with different extensions. Gathering also installs hooks in the global state cache,
 * which is why the GPU fixture saves and restores them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/GLTestContext.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/renderer/TSGLStateCache.h"

using namespace tessera;

namespace {

class ConfigurationTest : public ::testing::Test {
protected:
    // The instance is a singleton, so destroying it on both sides makes the next getInstance build
    // one with no gathered data.
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(ConfigurationTest, BeforeTheGpuIsKnownOnlyBuildKeysExist) {
    Configuration* config = Configuration::getInstance();
    const std::string info = config->getInfo();
    for (const char* key : {"tessera.version", "tessera.compiled_with_profiler", "tessera.compiled_with_gl_state_cache",
                            "tessera.build_type"}) {
        EXPECT_NE(info.find(key), std::string::npos) << key;
    }
    // Every gathered key starts with "gl.", so one search shows that none has been stored yet.
    EXPECT_EQ(info.find("gl."), std::string::npos);
    EXPECT_EQ(config->getValue("tessera.version").asString(), "tessera-3.10");
    EXPECT_EQ(config->getValue("tessera.build_type").asString(), "RELEASE");
    EXPECT_TRUE(config->getValue("tessera.compiled_with_gl_state_cache").asBool());
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsPVRTC());
    EXPECT_FALSE(config->supportsShareableVAO());
    // "GL_" is the common prefix of extension names and matches as soon as an extension list
    // exists, as the GPU test shows. False here means the list is still empty.
    EXPECT_FALSE(config->checkForGLExtension("GL_"));
    EXPECT_EQ(config->getMaxSupportDirLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportPointLightInShader(), 1);
    EXPECT_EQ(config->getMaxSupportSpotLightInShader(), 1);
    EXPECT_EQ(config->getAnimate3DQuality(), 1);
}

TEST_F(ConfigurationTest, UnstoredKeysAnswerTheCallersDefault) {
    Configuration* config = Configuration::getInstance();
    // The default only shapes the answer and is not stored. Without one, an unknown key gives a
    // null Value.
    EXPECT_EQ(config->getValue("tessera.fps", Value(60)).asInt(), 60);
    EXPECT_EQ(config->getValue("tessera.gl.projection", Value("3d")).asString(), "3d");
    EXPECT_TRUE(config->getValue("no.such.key").isNull());
    // Asking creates nothing.
    EXPECT_EQ(config->getInfo().find("tessera.fps"), std::string::npos);
}

class ConfigurationGpuTest : public tessera::testing::GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        Configuration::destroyInstance();
        _savedHooks = GL::getStateCacheHooks();
    }
    void TearDown() override {
        // Put back before the configuration is destroyed, so the state cache does not keep hooks
        // that ask a configuration this test has finished with.
        GL::setStateCacheHooks(_savedHooks);
        Configuration::destroyInstance();
        GLTestContext::TearDown();
    }
    GL::StateCacheHooks _savedHooks;
};

TEST_F(ConfigurationGpuTest, GathersTheContextsRealFacts) {
    Configuration* config = Configuration::getInstance();
    config->gatherGPUInfo();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // no probe leaves an error behind

    EXPECT_EQ(config->getValue("gl.vendor").asString(), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_EQ(config->getValue("gl.renderer").asString(), reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    EXPECT_EQ(config->getValue("gl.version").asString(), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Without this check, a failed query would leave 0, which equals the default limit, and the
    // comparison below would prove nothing.
    EXPECT_GT(maxSize, 0);
    EXPECT_EQ(config->getMaxTextureSize(), maxSize);
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), maxSize);
    EXPECT_GT(config->getValue("gl.max_texture_units").asInt(), 0);
    EXPECT_TRUE(config->supportsNPOT());

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    // The search leaves out the vendor prefix, so both the OES and ARB names of the extension
    // count.
    const bool hasVAO = std::strstr(extensions, "vertex_array_object") != nullptr;
    EXPECT_EQ(config->supportsShareableVAO(), hasVAO);
    EXPECT_EQ(config->getValue("gl.supports_vertex_array_object").asBool(), hasVAO);
    const bool hasS3TC = std::strstr(extensions, "GL_EXT_texture_compression_s3tc") != nullptr;
    // The stored value follows the extension list, while the accessor below stays false even when
    // the extension is present.
    EXPECT_EQ(config->getValue("gl.supports_S3TC").asBool(), hasS3TC);
    EXPECT_FALSE(config->supportsS3TC());  // never sampled on this platform
    EXPECT_FALSE(config->supportsETC());
    EXPECT_TRUE(config->checkForGLExtension("GL_"));
    EXPECT_FALSE(config->checkForGLExtension("GL_NO_SUCH_extension"));
    EXPECT_NE(config->getInfo().find("gl.supports_NPOT"), std::string::npos);

    // The state cache now asks the configuration, and binds VAOs through the extension.
    const GL::StateCacheHooks& hooks = GL::getStateCacheHooks();
    // Must stop the test on failure, because the next line calls through this pointer.
    ASSERT_NE(hooks.supportsShareableVAO, nullptr);
    EXPECT_EQ(hooks.supportsShareableVAO(), hasVAO);
    // Without the extension the bind hook stays null, so its presence has to match the flag
    // exactly.
    EXPECT_EQ(hooks.bindVertexArray != nullptr, hasVAO);
}

} // namespace
