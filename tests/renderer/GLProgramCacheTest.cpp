/*
 * Builds the built-in shader programs through the cache on a live context, then checks what GL
 * reports about them and what pixels they draw. The cache is a singleton that holds one reference
 * to each stored program; tests borrow raw pointers from it, and the fixture destroys it after
 * each test so that the next one builds afresh. The source of the light limits is static too. It
 * shapes the lit programs when they are compiled, so it must be set before the instance is created
 * or be followed by a reload. Drawing tests set blending and uniforms first, then draw a
 * full-screen quad and read pixels back.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"

using tessera::GLProgram;
using tessera::GLProgramCache;
using tessera::testing::colorNear;
using tessera::testing::LogCapture;
using tessera::testing::rgba;

namespace {

// The keys other modules look programs up by, in build order.
const char* const kBuiltinKeys[] = {
    "ShaderPositionTextureColor",
    "ShaderPositionTextureColor_noMVP",
    "ShaderPositionTextureColorAlphaTest",
    "ShaderPositionTextureColorAlphaTest_NoMV",
    "ShaderPositionColor",
    "ShaderPositionColorTexAsPointsize",
    "ShaderPositionColor_noMVP",
    "ShaderPositionTexture",
    "ShaderPositionTexture_uColor",
    "ShaderPositionTextureA8Color",
    "ShaderPosition_uColor",
    "ShaderPositionLengthTextureColor",
    "ShaderLabelDFNormal",
    "ShaderLabelDFGlow",
    "ShaderUIGrayScale",
    "ShaderLabelNormal",
    "ShaderLabelOutline",
    "Shader3DPosition",
    "Shader3DPositionTexture",
    "Shader3DSkinPositionTexture",
    "Shader3DPositionNormal",
    "Shader3DPositionNormalTexture",
    "Shader3DSkinPositionNormalTexture",
    "Shader3DPositionBumpedNormalTexture",
    "Shader3DSkinPositionBumpedNormalTexture",
    "Shader3DParticleTexture",
    "Shader3DParticleColor",
    "Shader3DSkybox",
    "Shader3DTerrain",
    "ShaderCameraClear",
};
// Stops the build when a program is added or removed without updating the list. It compares
// lengths only; the order is checked at run time against getBuiltinKey, and the loop over indexes
// 20 to 24 further down depends on it.
static_assert(sizeof(kBuiltinKeys) / sizeof(kBuiltinKeys[0]) == GLProgramCache::BUILTIN_PROGRAM_COUNT,
              "every built-in key listed");

class GLProgramCacheTest : public tessera::testing::GLTestContext {
protected:
    void TearDown() override {
        // Without this, limits set by one test would shape the lit programs of the next.
        GLProgramCache::setLightLimitsSource(nullptr);
        // The cached programs hold GL objects, so they go before the base class's teardown.
        GLProgramCache::destroyInstance();
        GLTestContext::TearDown();
    }

    // A full-screen quad (clip space: the programs below get identity matrices) as a
    // strip, each vertex x, y, z, u, v and RGBA bytes.
    struct Vertex {
        // Five floats and four bytes give a stride of 24, with the position at offset 0, the
        // texture coordinates at 12 and the colour at 20.
        float x, y, z, u, v;
        uint8_t r, g, b, a;
    };
    // Draws with whatever blend function and texture the caller has set up. The vertices lie on
    // the stack and GL reads them only at the draw call, so pointers and draw have to stay
    // together in this function.
    static void drawQuad(GLProgram* program, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        const Vertex quad[4] = {
            {-1, -1, 0, 0, 0, r, g, b, a},
            {1, -1, 0, 1, 0, r, g, b, a},
            {-1, 1, 0, 0, 1, r, g, b, a},
            {1, 1, 0, 1, 1, r, g, b, a},
        };
        program->use();
        // Uniform calls act on the current program, so this has to follow use().
        program->setUniformsForBuiltins();
        tessera::GL::enableVertexAttribs(tessera::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), &quad[0].x);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &quad[0].u);
        // GL_TRUE scales the bytes to 0..1, so 128 reaches the shader as 128 / 255, about 0.502.
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), &quad[0].r);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    // A 1×1 texture of one colour bound on unit 0.
    static GLuint solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        // Binding through the state cache keeps its record in step with GL. Callers delete the
        // texture through it as well.
        tessera::GL::bindTexture2D(texture);
        // With a single texel the sampled colour does not depend on the coordinates, so one
        // expected value holds for the whole quad.
        const uint8_t texel[4] = {r, g, b, a};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    }
};

TEST_F(GLProgramCacheTest, EveryBuiltinCompilesAndLinks) {
    // Capturing starts before getInstance because the first call builds the programs, and that is
    // when a failure would be logged.
    LogCapture capture;
    GLProgramCache* cache = GLProgramCache::getInstance();
    for (int i = 0; i < GLProgramCache::BUILTIN_PROGRAM_COUNT; ++i) {
        SCOPED_TRACE(kBuiltinKeys[i]);
        EXPECT_STREQ(GLProgramCache::getBuiltinKey(i), kBuiltinKeys[i]);
        GLProgram* program = cache->getGLProgram(kBuiltinKeys[i]);
        ASSERT_NE(program, nullptr);
        EXPECT_TRUE(program->isLinked());
        EXPECT_EQ(program->getReferenceCount(), 1u) << "the cache holds the only reference";
        EXPECT_NE(program->getVertexAttrib("a_position"), nullptr);
    }
    // The first index past the end yields null instead of reading beyond the table.
    EXPECT_EQ(GLProgramCache::getBuiltinKey(GLProgramCache::BUILTIN_PROGRAM_COUNT), nullptr);
    EXPECT_FALSE(capture.contains("not available")) << (capture.all().empty() ? "" : capture.all()[0]);
}

// The names other modules rely on: attributes at their fixed locations, and the
// uniforms that nodes set through program states.
TEST_F(GLProgramCacheTest, BuiltinsExposeTheAgreedNames) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    struct Case {
        const char* key;
        const char* name;
        bool attribute;
    } cases[] = {
        {"ShaderPositionTextureColor", "a_color", true},
        {"ShaderPositionTextureColor", "a_texCoord", true},
        {"ShaderPositionLengthTextureColor", "a_texcoord", true},
        {"ShaderPosition_uColor", "u_color", false},
        {"ShaderPosition_uColor", "u_pointSize", false},
        {"ShaderLabelOutline", "u_effectColor", false},
        {"ShaderLabelDFNormal", "u_textColor", false},
        {"Shader3DSkinPositionTexture", "u_matrixPalette", false},
        {"Shader3DSkinPositionTexture", "a_blendIndex", true},
        {"Shader3DPositionNormal", "u_AmbientLightSourceColor", false},
        {"Shader3DPositionNormal", "u_PointLightSourcePosition", false},
        {"Shader3DPositionBumpedNormalTexture", "u_normalTex", false},
        {"Shader3DPositionBumpedNormalTexture", "a_tangent", true},
        {"Shader3DSkybox", "u_Env", false},
        {"Shader3DSkybox", "u_cameraRot", false},
        {"Shader3DTerrain", "u_alphaMap", false},
        {"Shader3DTerrain", "u_detailSize", false},
        {"ShaderCameraClear", "depth", false},
    };
    for (const Case& c : cases) {
        GLProgram* program = cache->getGLProgram(c.key);
        ASSERT_NE(program, nullptr) << c.key;
        if (c.attribute) {
            EXPECT_NE(program->getVertexAttrib(c.name), nullptr) << c.key << " " << c.name;
        } else {
            EXPECT_NE(program->getUniform(c.name), nullptr) << c.key << " " << c.name;
        }
    }
    // Vertex pointers are set by fixed location, so the linked program must really have a_color at
    // index 1.
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColor")->getVertexAttrib("a_color")->index, 1u);
    // The size counts array elements, not bytes; the light tests below read it the same way.
    EXPECT_EQ(cache->getGLProgram("Shader3DSkinPositionTexture")->getUniform("u_matrixPalette")->size, 180);
    // This uniform is kept out of the list that getUniform searches, although the shader has it.
    // Code that sets it has to go through getUniformLocation, as the alpha test below does.
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTextureColorAlphaTest")->getUniform("TS_alpha_value"), nullptr);
    EXPECT_NE(cache->getGLProgram("ShaderPositionTextureColorAlphaTest")->getUniformLocation("TS_alpha_value"), -1);
}

TEST_F(GLProgramCacheTest, PositionColorDrawsItsVertexColour) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionColor");
    ASSERT_NE(program, nullptr);
    // One and zero write the shader's output unchanged, so neither its alpha nor the old pixel
    // enters the expected value.
    tessera::GL::blendFunc(GL_ONE, GL_ZERO);
    drawQuad(program, 255, 128, 0, 255);
    EXPECT_TRUE(colorNear(pixel(0, 0), rgba(255, 128, 0)));
    // A corner and the centre together show that the quad covers more than one spot.
    EXPECT_TRUE(colorNear(pixel(kWidth / 2, kHeight / 2), rgba(255, 128, 0)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramCacheTest, GrayScaleTurnsRedIntoLuminance) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderUIGrayScale");
    ASSERT_NE(program, nullptr);
    const GLuint texture = solidTexture(255, 0, 0, 255);
    tessera::GL::blendFunc(GL_ONE, GL_ZERO);
    drawQuad(program, 0, 0, 255, 255);  // the vertex colour is ignored
    // Only red is non-zero in the texel, so the green and blue weights drop out: 0.2126 * 255 =
    // 54.2, plus 0.5 and cut to an integer gives 54.
    const uint8_t grey = uint8_t(0.2126 * 255 + 0.5);
    EXPECT_TRUE(colorNear(pixel(kWidth / 2, kHeight / 2), rgba(grey, grey, grey, 255)));
    tessera::GL::deleteTexture(texture);
}

TEST_F(GLProgramCacheTest, AlphaTestDiscardsAtOrBelowTheThreshold) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColorAlphaTest");
    ASSERT_NE(program, nullptr);
    // Alpha 128 is about 0.502, which lies between the two thresholds: it is discarded at 0.6 and
    // kept at 0.4.
    const GLuint texture = solidTexture(0, 255, 0, 128);
    tessera::GL::blendFunc(GL_ONE, GL_ZERO);
    program->use();
    // Uniform values belong to the program, so this one survives the second use() inside drawQuad.
    program->setUniformLocationWith1f(program->getUniformLocation("TS_alpha_value"), 0.6f);
    drawQuad(program, 255, 255, 255, 255);
    EXPECT_TRUE(colorNear(pixel(5, 5), rgba(0, 0, 0, 0))) << "discarded";
    // The program is still current from drawQuad, which setting a uniform requires.
    program->setUniformLocationWith1f(program->getUniformLocation("TS_alpha_value"), 0.4f);
    drawQuad(program, 255, 255, 255, 255);
    EXPECT_TRUE(colorNear(pixel(5, 5), rgba(0, 255, 0, 128)));
    tessera::GL::deleteTexture(texture);
}

// One directional light straight onto the quad plus ambient light: the light sum is
// ambient + light colour × cos 0.
TEST_F(GLProgramCacheTest, LitProgramAddsAmbientAndDirectionalLight) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("Shader3DPositionNormal");
    ASSERT_NE(program, nullptr);
    struct LitVertex {
        float x, y, z, u, v, nx, ny, nz;
    };
    // The normals point along +z, towards the light that travels along -z below. The stride is 32
    // bytes, with the normal at offset 20.
    const LitVertex quad[4] = {
        {-1, -1, 0, 0, 0, 0, 0, 1}, {1, -1, 0, 1, 0, 0, 0, 1}, {-1, 1, 0, 0, 1, 0, 0, 1}, {1, 1, 0, 1, 1, 0, 0, 1}};
    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocation("u_color"), 1, 1, 1, 1);
    // Ambient light feeds only red and the directional light only green, so a missing term shows
    // in its own channel: 0.25 * 255 rounds to 64 and 0.5 * 255 to 128. Light colours not set here
    // keep the zero that linking gives them.
    program->setUniformLocationWith3f(program->getUniformLocation("u_AmbientLightSourceColor"), 0.25f, 0, 0);
    program->setUniformLocationWith3f(program->getUniformLocation("u_DirLightSourceColor"), 0, 0.5f, 0);
    program->setUniformLocationWith3f(program->getUniformLocation("u_DirLightSourceDirection"), 0, 0, -1);
    tessera::GL::blendFunc(GL_ONE, GL_ZERO);
    // The mask has one bit per attribute location. This vertex has a normal and no colour, so the
    // position, colour and texture flags of drawQuad do not fit.
    tessera::GL::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                     (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD) |
                                     (1u << GLProgram::VERTEX_ATTRIB_NORMAL));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(LitVertex), &quad[0].x);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, sizeof(LitVertex), &quad[0].u);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_NORMAL, 3, GL_FLOAT, GL_FALSE, sizeof(LitVertex), &quad[0].nx);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_TRUE(colorNear(pixel(kWidth / 2, kHeight / 2), rgba(64, 128, 0, 255)));
}

TEST_F(GLProgramCacheTest, AddKeepsOneReferenceAndReleasesTheReplaced) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    const char* vs = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* fs = "void main() { gl_FragColor = vec4(1.0); }";
    GLProgram* first = GLProgram::createWithByteArrays(vs, fs);
    GLProgram* second = GLProgram::createWithByteArrays(vs, fs);
    ASSERT_TRUE(first && second);
    first->retain();  // to watch its count after the cache lets go

    cache->addGLProgram(first, "mine");
    // Storing the same program under the same key again must leave the count alone; one reference
    // too many would show as 4 below.
    cache->addGLProgram(first, "mine");
    EXPECT_EQ(first->getReferenceCount(), 3u);  // creation (pooled), ours, the cache's
    EXPECT_EQ(cache->getGLProgram("mine"), first);

    // Replacing drops the cache's reference to the first program, taking it from 3 to 2. Without
    // the retain above and the pooled reference it could be destroyed here.
    cache->addGLProgram(second, "mine");
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(cache->getGLProgram("mine"), second);

    // Adding null empties the entry, after which the key behaves like one that was never stored.
    cache->addGLProgram(nullptr, "mine");
    EXPECT_EQ(cache->getGLProgram("mine"), nullptr);
    EXPECT_EQ(cache->getGLProgram("nobody"), nullptr);
    first->release();
}

TEST_F(GLProgramCacheTest, LoadingAgainKeepsStoredPrograms) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* before = cache->getGLProgram("ShaderPositionTexture");
    // Keys already present must be skipped. Replacing them would release programs that callers
    // still hold by raw pointer, and an unchanged count of 1 shows that no reference was added.
    cache->loadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTexture"), before);
    EXPECT_EQ(before->getReferenceCount(), 1u);
}

TEST_F(GLProgramCacheTest, ReloadRenewsGLObjectsButKeepsProgramObjects) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* color = cache->getGLProgram("ShaderPositionColor");
    GLProgram* grey = cache->getGLProgram("ShaderUIGrayScale");
    // The GL names are noted before the reload because the GLProgram objects stay the same and
    // only the names inside them can change.
    const GLuint colorName = color->getProgram();
    const GLuint greyName = grey->getProgram();
    tessera::testing::LogCapture capture;
    cache->reloadDefaultGLPrograms();
    EXPECT_EQ(cache->getGLProgram("ShaderPositionColor"), color);
    // The old GL program still exists at this point, so GL cannot hand out its number again and
    // the comparison is reliable.
    EXPECT_NE(color->getProgram(), colorName);
    EXPECT_TRUE(color->isLinked());
    // This reload leaves the grey program out, so its GL name stays.
    EXPECT_EQ(grey->getProgram(), greyName);
    EXPECT_FALSE(capture.contains("could not be rebuilt"));
    glDeleteProgram(colorName);  // reset forgot it; the test's context still holds it
}

TEST_F(GLProgramCacheTest, LitProgramsFollowTheLightLimits) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* lit = cache->getGLProgram("Shader3DPositionNormalTexture");
    GLProgram* unlit = cache->getGLProgram("Shader3DPositionTexture");
    ASSERT_NE(lit->getUniform("u_PointLightSourceColor"), nullptr);
    EXPECT_EQ(lit->getUniform("u_PointLightSourceColor")->size, 1);
    const GLuint unlitName = unlit->getProgram();

    GLProgramCache::setLightLimitsSource([] {
        // Starts from the default limits and changes only the point lights, from 1 to 2.
        GLProgramCache::LightLimits limits;
        limits.point = 2;
        return limits;
    });
    cache->reloadDefaultGLProgramsRelativeToLights();
    EXPECT_EQ(cache->getGLProgram("Shader3DPositionNormalTexture"), lit);
    // The uniform is looked up again after the rebuild, not kept from before, since relinking may
    // renew the program's uniform records.
    ASSERT_NE(lit->getUniform("u_PointLightSourceColor"), nullptr);
    EXPECT_EQ(lit->getUniform("u_PointLightSourceColor")->size, 2);
    EXPECT_EQ(cache->getGLProgram("Shader3DSkinPositionBumpedNormalTexture")
                  ->getUniform("u_PointLightSourceColor")
                  ->size,
              2);
    EXPECT_EQ(unlit->getProgram(), unlitName) << "only the five lit programs are rebuilt";
}

TEST_F(GLProgramCacheTest, LitProgramsBuildWithoutAnyLight) {
    // Set before the getInstance call below, because the programs are compiled with these limits
    // when the instance is created.
    GLProgramCache::setLightLimitsSource([] {
        GLProgramCache::LightLimits none;
        // GLSL has no arrays of length zero, so with these limits the shaders must drop the light
        // declarations altogether; the null uniform below confirms it.
        none.directional = none.point = none.spot = 0;
        return none;
    });
    LogCapture capture;
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Indexes 20 to 24 are the five lit programs, Shader3DPositionNormal to
    // Shader3DSkinPositionBumpedNormalTexture.
    for (int i = 20; i <= 24; ++i) {
        GLProgram* program = cache->getGLProgram(kBuiltinKeys[i]);
        ASSERT_NE(program, nullptr) << kBuiltinKeys[i];
        EXPECT_EQ(program->getUniform("u_PointLightSourceColor"), nullptr);
    }
    EXPECT_FALSE(capture.contains("not available"));
}

} // namespace
