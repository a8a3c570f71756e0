/*
 * Checks cube map textures by drawing them and reading pixels back, so a wrong face order, alpha
 * treatment or upload format shows up as a wrong colour. The fixture makes the PNG or JPEG faces
 * findable, builds cubes from them and renders one view direction at a time with a small shader of
 * its own. The tests compare those colours with a table of six axis directions, then cover texture
 * parameters, reloading and a face that cannot be found. Texture binds and the program switch go
 * through the GL state cache rather than raw GL calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSTextureCube.h"

using tessera::TextureCube;
using tessera::testing::colorNear;
using tessera::testing::rgba;
namespace GL = tessera::GL;

namespace {

// Owns the sampling program, which is built when a test first samples and is deleted before the
// base fixture tears down.
class TextureCubeTest : public tessera::testing::GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        tessera::FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES, true);
        // With blending on, a half-transparent face would mix with the background instead of
        // landing in the framebuffer as sampled.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        if (_program != 0) glDeleteProgram(_program);
        GLTestContext::TearDown();
    }

    // Builds the paths `cube/face0` to `cube/face5` plus the extension, resolved through the
    // search path added in SetUp. The order matters: faces 0 to 5 are the ones seen along +X, -X,
    // +Y, -Y, +Z and -Z.
    static TextureCube* load(const char* extension) {
        auto face = [extension](int i) { return "cube/face" + std::to_string(i) + extension; };
        return TextureCube::create(face(0), face(1), face(2), face(3), face(4), face(5));
    }

    // The cube's colour seen along `direction`, drawn over the whole screen.
    uint32_t sample(TextureCube* cube, float x, float y, float z) {
        // Compiled on the first call and reused for later directions, since the direction is a
        // uniform and not part of the shader.
        if (_program == 0) {
            const char* vs = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
            const char* fs =
                "precision mediump float; uniform samplerCube u_cube; uniform vec3 u_dir;"
                "void main() { gl_FragColor = textureCube(u_cube, u_dir); }";
            _program = glCreateProgram();
            for (GLenum type : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
                GLuint s = glCreateShader(type);
                glShaderSource(s, 1, type == GL_VERTEX_SHADER ? &vs : &fs, nullptr);
                glCompileShader(s);
                glAttachShader(_program, s);
                // The shader is attached by now, so GL just marks it for deletion and frees it
                // along with the program.
                glDeleteShader(s);
            }
            // Has to come before linking, because a location binding takes effect at link time.
            // The draw below feeds attribute 0.
            glBindAttribLocation(_program, 0, "a_position");
            glLinkProgram(_program);
        }
        // Two floats per vertex; GL fills in z = 0 and w = 1, so the strip covers the whole of
        // clip space.
        static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        GL::useProgram(_program);
        GL::bindTextureN(0, cube->getName(), GL_TEXTURE_CUBE_MAP);
        glUniform1i(glGetUniformLocation(_program, "u_cube"), 0);
        glUniform3f(glGetUniformLocation(_program, "u_dir"), x, y, z);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        // With no array buffer bound, the last argument of glVertexAttribPointer is a client
        // memory address. With one bound, it would be taken as an offset into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);
        // The direction is the same for every fragment, so the screen has one colour and the
        // centre pixel stands for it.
        return pixel(kWidth / 2, kHeight / 2);
    }

private:
    GLuint _program = 0;
};

// A view direction and the opaque colour of the face it hits; the PNG test halves the colour
// itself.
struct FaceCase {
    float x, y, z;
    uint8_t r, g, b;
};

// Faces were made in the order red, lime, blue, yellow, cyan, magenta.
constexpr FaceCase kFaces[] = {
    {1, 0, 0, 255, 0, 0},   {-1, 0, 0, 0, 255, 0},   {0, 1, 0, 0, 0, 255},
    {0, -1, 0, 255, 255, 0}, {0, 0, 1, 0, 255, 255}, {0, 0, -1, 255, 0, 255},
};

// A red face at half alpha is expected as 255 / 2 = 127 in red and 128 in alpha, with a tolerance
// of 3 per channel.
TEST_F(TextureCubeTest, PngFacesWithAlphaUploadAsRGBA) {
    TextureCube* cube = load(".png");
    ASSERT_NE(cube, nullptr);
    EXPECT_NE(cube->getName(), 0u);
    EXPECT_EQ(cube->getImagePaths().size(), 6u);
    for (const FaceCase& f : kFaces) {
        // Half alpha survives (the face kept its alpha channel); PNG decoding premultiplies.
        EXPECT_TRUE(colorNear(sample(cube, f.x, f.y, f.z), rgba(f.r / 2, f.g / 2, f.b / 2, 128), 3))
            << f.x << "," << f.y << "," << f.z;
    }
}

// A texture without an alpha channel samples with alpha 1, hence 255 here. The tolerance is 4, one
// wider than for PNG, as JPEG is lossy.
TEST_F(TextureCubeTest, JpegFacesUploadAsRGB) {
    TextureCube* cube = load(".jpg");
    ASSERT_NE(cube, nullptr);
    for (const FaceCase& f : kFaces) {
        EXPECT_TRUE(colorNear(sample(cube, f.x, f.y, f.z), rgba(f.r, f.g, f.b, 255), 4))
            << f.x << "," << f.y << "," << f.z;
    }
}

TEST_F(TextureCubeTest, ParametersAndReloadKeepOneLiveName) {
    TextureCube* cube = load(".png");
    ASSERT_NE(cube, nullptr);
    GL::bindTextureN(0, cube->getName(), GL_TEXTURE_CUBE_MAP);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);

    cube->setTexParameters({GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE});
    // glGetTexParameteriv reads whichever cube map is bound to the active unit, so the cube is
    // bound again before the query.
    GL::bindTextureN(0, cube->getName(), GL_TEXTURE_CUBE_MAP);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    GL::bindTextureN(0, 0, GL_TEXTURE_CUBE_MAP);

    // Kept because the reload gives the cube another name, and the old one is still needed to ask
    // GL whether that texture exists.
    const GLuint before = cube->getName();
    ASSERT_TRUE(cube->reloadTexture());
    EXPECT_NE(cube->getName(), before);
    EXPECT_EQ(glIsTexture(before), GL_FALSE);  // the old cube map is freed, not leaked
    EXPECT_TRUE(colorNear(sample(cube, 1, 0, 0), rgba(128, 0, 0, 128), 3));
}

TEST_F(TextureCubeTest, MissingOrUnsuitableFacesGiveNoCube) {
    // Must exist before the failing create call so that its log message is caught. Five of the
    // paths are good, and the sixth, index 5, is the one the message has to name.
    tessera::testing::LogCapture capture;
    EXPECT_EQ(TextureCube::create("cube/face0.png", "cube/face1.png", "cube/face2.png", "cube/face3.png",
                                  "cube/face4.png", "cube/no-such.png"),
              nullptr);
    EXPECT_TRUE(capture.contains("face 5"));
}

} // namespace
