/*
 * Exercises the shadow copy kept of GL's current program, blend pair, texture per unit, enabled
 * attribute arrays and vertex array object. Requests go in through the tessera::GL functions and
 * results are mostly read straight from GL, so a skipped call can be told from one that was made.
 * Callbacks in a hooks struct replace the matrix stack reset, the blend recorder and the VAO
 * functions where a test needs to watch them. The hooks are global, so they are emptied after each
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/GLTestContext.h"
#include "tessera/renderer/TSGLStateCache.h"

namespace GL = tessera::GL;

namespace {

// Each test changes GL behind the cache's back and then asks the cache for the state
// it believes current: a skipped call leaves GL as the test left it.
class GLStateCacheTest : public tessera::testing::GLTestContext {
protected:
    void TearDown() override {
        GL::setStateCacheHooks(GL::StateCacheHooks());
        GLTestContext::TearDown();
    }

    static GLint integer(GLenum name) {
        GLint value = -1;
        glGetIntegerv(name, &value);
        return value;
    }
    // GL answers this query for the active unit only, so the unit is switched and then put back.
    // Leaving it switched would make GL and the cache disagree about the active unit and spoil
    // later checks.
    static GLint boundTextureOn(GLenum unit) {
        const GLint saved = integer(GL_ACTIVE_TEXTURE);
        glActiveTexture(unit);
        const GLint bound = integer(GL_TEXTURE_BINDING_2D);
        glActiveTexture(saved);
        return bound;
    }
    static bool attribEnabled(GLuint index) {
        GLint enabled = 0;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled != 0;
    }
    // A linked program straight through GL: glUseProgram refuses unlinked ones.
    static GLuint makeProgram() {
        const char* vs = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
        const char* fs = "void main() { gl_FragColor = vec4(1.0); }";
        GLuint p = glCreateProgram();
        for (GLenum type : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, type == GL_VERTEX_SHADER ? &vs : &fs, nullptr);
            glCompileShader(s);
            glAttachShader(p, s);
            // An attached shader is only marked for deletion here; GL frees it together with the
            // program.
            glDeleteShader(s);
        }
        glLinkProgram(p);
        return p;
    }
    // This only reserves a name. The first bind turns it into a 2D or cube map texture, which is
    // why the cube test can use it too.
    GLuint makeTexture() {
        GLuint t = 0;
        glGenTextures(1, &t);
        return t;
    }
};

TEST_F(GLStateCacheTest, UseProgramSkipsTheCurrentOne) {
    const GLuint p = makeProgram();
    GL::useProgram(p);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(p));
    glUseProgram(0);
    GL::useProgram(p);  // cached: no GL call
    // Still 0 from the raw call: had the cache passed p on, GL would report p.
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
}

TEST_F(GLStateCacheTest, ResetMakesTheNextUseReachGLAndResetsTheMatrixStack) {
    static int resets = 0;
    GL::StateCacheHooks hooks;
    // The counter is static so that the lambda can reach it without a capture.
    hooks.resetMatrixStack = [] { ++resets; };
    GL::setStateCacheHooks(hooks);
    const GLuint p = makeProgram();
    GL::useProgram(p);
    glUseProgram(0);
    GL::resetStateCache();
    EXPECT_EQ(resets, 1);
    GL::useProgram(p);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(p));
}

TEST_F(GLStateCacheTest, DeletingTheCurrentProgramForgetsIt) {
    const GLuint p = makeProgram();
    GL::useProgram(p);
    GL::deleteProgram(p);
    // GL only marks a current program for deletion. Making 0 current lets it go and frees its
    // name, so this call has to reach GL.
    GL::useProgram(0);
    // The name may be reused at once; the cache must bind it again.
    const GLuint q = makeProgram();
    GL::useProgram(q);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(q));
    glDeleteProgram(q);
}

TEST_F(GLStateCacheTest, BlendOneZeroDisablesOnceAndRecordsIt) {
    struct Record {
        bool enabled;
        GLenum src, dst;
    };
    static std::vector<Record> records;
    records.clear();
    GL::StateCacheHooks hooks;
    hooks.recordBlend = [](bool enabled, GLenum src, GLenum dst) { records.push_back({enabled, src, dst}); };
    GL::setStateCacheHooks(hooks);

    glEnable(GL_BLEND);
    // Source times one plus destination times zero is just the source, so turning blending off
    // draws the same result. The raw glEnable before it gives the call something visible to switch
    // off.
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);
    GL::blendFunc(GL_ONE, GL_ZERO);  // same pair: no glDisable
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);

    // Three blendFunc calls leave two records, since the repeated pair returns before the hook is
    // reached.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].enabled);
    EXPECT_TRUE(records[1].enabled);
    EXPECT_EQ(records[1].src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(records[1].dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
}

TEST_F(GLStateCacheTest, TextureUnitsSwitchOnlyWhenNeeded) {
    const GLuint t = makeTexture();
    GL::bindTexture2D(t);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(boundTextureOn(GL_TEXTURE0), GLint(t));

    GL::bindTexture2DN(1, t);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(boundTextureOn(GL_TEXTURE1), GLint(t));

    // Unit 0 still holds t in the cache: nothing to do, the active unit stays 1.
    GL::bindTexture2D(t);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);

    const GLuint u = makeTexture();
    // u differs from the t cached for unit 0, so the active unit must move back from 1 before the
    // bind.
    GL::bindTexture2D(u);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(boundTextureOn(GL_TEXTURE0), GLint(u));
    GLuint names[] = {t, u};
    glDeleteTextures(2, names);
}

TEST_F(GLStateCacheTest, DeletedTextureIsForgottenOnEveryUnit) {
    const GLuint t = makeTexture();
    GL::bindTexture2DN(0, t);
    GL::bindTexture2DN(3, t);
    // GL resets its own bindings of a deleted texture to 0. A stale entry for either unit would
    // therefore make the next bind of a reused name be skipped, with nothing bound in GL.
    GL::deleteTexture(t);
    // Mesa hands the freed name out again: the cache must not treat it as bound.
    const GLuint t2 = makeTexture();
    GL::bindTexture2DN(3, t2);
    EXPECT_EQ(boundTextureOn(GL_TEXTURE3), GLint(t2));
    glDeleteTextures(1, &t2);
}

TEST_F(GLStateCacheTest, CubeAndPlaneTargetsShareTheUnitEntry) {
    GLuint cube = makeTexture();
    GL::bindTextureN(2, cube, GL_TEXTURE_CUBE_MAP);
    glActiveTexture(GL_TEXTURE2);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_CUBE_MAP), GLint(cube));
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    GL::bindTexture2DN(2, cube);  // same name cached for unit 2: skipped
    // The unit's entry holds a name without its target. That is enough to tell textures apart,
    // because a GL texture keeps the target of its first bind.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), 0);
    glDeleteTextures(1, &cube);
}

TEST_F(GLStateCacheTest, UnitsBeyondTheTrackedOnesAreRefused) {
    const GLuint t = makeTexture();
    // Valid units run from 0 to MAX_TEXTURE_UNITS - 1, so this is the first one out of range. It
    // is refused before the active unit changes, not only before the bind.
    GL::bindTexture2DN(GL::MAX_TEXTURE_UNITS, t);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_NE(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0 + GL::MAX_TEXTURE_UNITS);
    glDeleteTextures(1, &t);
}

TEST_F(GLStateCacheTest, VertexAttribsChangeOnlyDifferingBits) {
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));

    // Array 0 and 2 stay as recorded, so the cache must not touch them.
    glDisableVertexAttribArray(0);
    // The recorded mask has bits 0, 1 and 2 and the new one has bits 0 and 2, so only array 1 is
    // switched. Array 0 stays off from the raw call, which shows it was skipped.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    EXPECT_FALSE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));

    // Bit n of the mask stands for array n, also beyond the named flags. Array 15 needs a driver
    // with at least 16 attributes, while OpenGL ES 2 itself promises 8.
    GL::enableVertexAttribs(1u << 15);
    EXPECT_TRUE(attribEnabled(15));
    EXPECT_FALSE(attribEnabled(2));
}

TEST_F(GLStateCacheTest, VAOBindsOnlyWhenSupportedAndChanged) {
    static std::vector<GLuint> bound;
    static bool supported = false;
    bound.clear();
    GL::StateCacheHooks hooks;
    hooks.supportsShareableVAO = [] { return supported; };
    hooks.bindVertexArray = [](GLuint vao) { bound.push_back(vao); };
    GL::setStateCacheHooks(hooks);

    // Without support the call must not record 5 either, or the first bind after support is
    // switched on would be skipped as unchanged.
    GL::bindVAO(5);
    EXPECT_TRUE(bound.empty());
    supported = true;
    GL::bindVAO(5);
    GL::bindVAO(5);
    GL::enableVertexAttribs(0);  // unbinds the VAO first
    // The repeated 5 is skipped. The 0 comes from enableVertexAttribs, since array enables belong
    // to the bound VAO and would otherwise change that object. The hook only notes names, so 5
    // need not exist in GL.
    EXPECT_EQ(bound, (std::vector<GLuint>{5, 0}));
}

} // namespace
