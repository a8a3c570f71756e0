/*
 * Builds small shader pairs in a real GL context and checks the program wrapper from two sides:
 * its own tables and return values, and raw GL queries on the program name. Most tests use
 * createWithByteArrays, which gives a linked program or null; those that need a half-built object
 * call initWithByteArrays, link and updateUniforms themselves, in that order. Uniforms are written
 * through the setters while the program is in use, then read back from GL. The built-in uniform
 * tests also register a static frame source, which supplies matrices and frame time and is removed
 * after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLStateCache.h"

using tessera::GLProgram;
using tessera::GLProgramFrameSource;
using tessera::Mat4;
using tessera::testing::LogCapture;

namespace {

// TS_MVPMatrix is used but not declared here, so this compiles only because the wrapper puts
// declarations of the built-ins ahead of the source.
const char* const kPassVert = R"(
attribute vec4 a_position;
void main() { gl_Position = TS_MVPMatrix * a_position; }
)";
const char* const kWhiteFrag = "void main() { gl_FragColor = vec4(1.0); }\n";

class GLProgramTest : public tessera::testing::GLTestContext {
protected:
    // Asks GL's program object, not the wrapper's value cache, so it shows what was really sent.
    // The query works whether or not the program is current. With an unknown name GL raises an
    // error and leaves value at -1, a number no test here expects.
    static float uniformFloat(GLProgram* p, const char* name) {
        float value = -1.0f;
        glGetUniformfv(p->getProgram(), p->getUniformLocation(name), &value);
        return value;
    }
};

// Each semicolon ends one line and starts another #define. A trailing semicolon is not dropped:
// "A;" gives a second line without a name, whereas an empty string gives no text at all.
TEST_F(GLProgramTest, DefineTextTurnsSemicolonsIntoLines) {
    struct Case {
        const char* defines;
        const char* text;
    } cases[] = {
        {"", ""},
        {"A", "#define A\n"},
        {"A;B 2", "#define A\n#define B 2\n"},
        {"A;", "#define A\n#define \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GLProgram::makeDefineText(c.defines), c.text) << c.defines;
    }
}

// Both shaders hold a deliberate syntax error in a branch that the preprocessor removes only if
// the defines arrived. The vertex stage also compares TWO with 2, so the value after the space
// must survive and not just the name.
TEST_F(GLProgramTest, DefinesReachBothStages) {
    const char* vert = R"(
attribute vec4 a_position;
void main() {
#if defined(ONE) && TWO == 2
    gl_Position = a_position;
#else
    syntax error here
#endif
})";
    const char* frag = R"(
void main() {
#ifndef ONE
    syntax error here
#endif
    gl_FragColor = vec4(float(TWO));
})";
    GLProgram* program = GLProgram::createWithByteArrays(vert, frag, "ONE;TWO 2");
    ASSERT_NE(program, nullptr);
    // Counter-check: without the defines the error lines stay in, so the success above cannot come
    // from a compiler that ignores these branches.
    EXPECT_EQ(GLProgram::createWithByteArrays(vert, frag), nullptr);
}

// The prelude gives the vertex stage highp and the fragment stage mediump floats.
TEST_F(GLProgramTest, StagesGetTheirPrecisionPrelude) {
    const char* vert = R"(
attribute vec4 a_position;
void main() { highp float h = 1.0; gl_Position = a_position * h; })";
    GLProgram* program = GLProgram::createWithByteArrays(vert, kWhiteFrag);
    ASSERT_NE(program, nullptr);
    // The prelude text is searched directly because a driver may treat both precisions alike, and
    // then a successful compile would not tell them apart.
    EXPECT_NE(std::string(GLProgram::VERTEX_PRECISION_PRELUDE).find("highp float"), std::string::npos);
    EXPECT_NE(std::string(GLProgram::FRAGMENT_PRECISION_PRELUDE).find("mediump float"), std::string::npos);
    // Without a default float precision a fragment shader does not compile; the prelude gives one.
    EXPECT_NE(GLProgram::createWithByteArrays(kPassVert, "void main() { float f = 0.5; gl_FragColor = vec4(f); }"),
              nullptr);
}

TEST_F(GLProgramTest, CompileFailureIsReportedWithTheDriverLog) {
    LogCapture capture;
    // The identifier is declared nowhere, so the driver's message is expected to quote it. Finding
    // "undeclared" in the capture shows that GL's own log was passed on along with the wrapper's
    // message.
    EXPECT_EQ(GLProgram::createWithByteArrays(kPassVert, "void main() { gl_FragColor = undeclared; }"), nullptr);
    EXPECT_TRUE(capture.contains("fragment shader does not compile"));
    EXPECT_TRUE(capture.contains("undeclared"));

    // The step-by-step call reports the same kind of failure as false instead of null. The
    // fragment source is valid here, so the message must come from the vertex stage; the capture
    // still holds the earlier fragment messages, hence the different search text.
    GLProgram program;
    EXPECT_FALSE(program.initWithByteArrays("void main() { nonsense }", kWhiteFrag));
    EXPECT_TRUE(capture.contains("vertex shader does not compile"));
}

TEST_F(GLProgramTest, LinkFailureIsReportedAndLeavesNoTables) {
    LogCapture capture;
    // The fragment stage reads a varying the vertex stage never writes.
    const char* frag = "varying vec4 v_missing; void main() { gl_FragColor = v_missing; }";
    EXPECT_EQ(GLProgram::createWithByteArrays(kPassVert, frag), nullptr);
    EXPECT_TRUE(capture.contains("does not link"));

    // Both stages compile on their own, so initWithByteArrays succeeds and the mismatch shows only
    // in link(). Calling updateUniforms on the unlinked program checks that it adds nothing to the
    // tables.
    GLProgram program;
    ASSERT_TRUE(program.initWithByteArrays(kPassVert, frag));
    EXPECT_FALSE(program.link());
    EXPECT_FALSE(program.isLinked());
    program.updateUniforms();
    EXPECT_TRUE(program.getVertexAttribs().empty());
    EXPECT_TRUE(program.getUniforms().empty());
}

// GL applies an attribute binding at the next link, so fixed locations have to be set before it.
// Otherwise the linker picks the numbers, and vertex data set up for a fixed index would feed the
// wrong attribute.
TEST_F(GLProgramTest, FixedAttributeLocationsAreBoundBeforeLinking) {
    // Every attribute contributes to an output, because a compiler may drop unused ones and a
    // dropped attribute would be missing from the table.
    const char* vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec3 a_normal;
attribute vec3 a_tangent;
varying vec4 v_color;
void main() { v_color = a_color + vec4(a_normal + a_tangent, 0.0); gl_Position = a_position; })";
    const char* frag = "varying vec4 v_color; void main() { gl_FragColor = v_color; }";
    GLProgram* program = GLProgram::createWithByteArrays(vert, frag);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->getVertexAttrib("a_color"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_position")->index, 0u);
    EXPECT_EQ(program->getVertexAttrib("a_color")->index, 1u);
    // An index of 6 with just four attributes in use points to an explicit binding rather than to
    // the linker's own numbering.
    EXPECT_EQ(program->getVertexAttrib("a_normal")->index, 6u);
    EXPECT_EQ(program->getVertexAttrib("a_normal")->type, GLenum(GL_FLOAT_VEC3));
    // No number is asserted for a_tangent: the table entry only has to agree with the location
    // lookup.
    ASSERT_NE(program->getVertexAttrib("a_tangent"), nullptr);
    EXPECT_EQ(GLint(program->getVertexAttrib("a_tangent")->index), program->getAttribLocation("a_tangent"));
    EXPECT_EQ(program->getVertexAttrib("a_texCoord"), nullptr);
}

TEST_F(GLProgramTest, UserUniformTableSkipsBuiltinsAndStripsArrayIndex) {
    // Element 2 is read so that the whole array stays active. GL may report a shorter array when
    // the last elements are unused, and the size check below needs 3.
    const char* frag = R"(
uniform vec4 u_colors[3];
uniform float TS_alpha_value;
void main() { gl_FragColor = u_colors[0] + u_colors[2] * TS_alpha_value + texture2D(TS_Texture1, vec2(0.0)); })";
    GLProgram* program = GLProgram::createWithByteArrays(kPassVert, frag);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->getUniform("u_colors"), nullptr);
    // GL reports an active array as "u_colors[0]", while the table entry is found under the bare
    // name.
    EXPECT_EQ(program->getUniform("u_colors")->size, 3);
    EXPECT_EQ(program->getUniform("u_colors")->type, GLenum(GL_FLOAT_VEC4));
    EXPECT_EQ(program->getUniform("u_colors")->location, program->getUniformLocation("u_colors"));
    // This uniform is declared by the test's own shader, yet it is kept out of the user table just
    // like the built-in matrix below.
    EXPECT_EQ(program->getUniform("TS_alpha_value"), nullptr);
    EXPECT_EQ(program->getUniform("TS_MVPMatrix"), nullptr);
    // Four uniforms are active: u_colors, TS_alpha_value, TS_MVPMatrix and TS_Texture1. Leaving
    // out the three TS_ names gives 1.
    EXPECT_EQ(program->getUniforms().size(), 1u);

    // The used sampler was pointed at its unit by updateUniforms.
    GLint unit = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocation("TS_Texture1"), &unit);
    // A sampler reads 0 right after linking, so unit 1 proves that a value was sent, which unit 0
    // could not.
    EXPECT_EQ(unit, 1);
}

TEST_F(GLProgramTest, SetterSkipsAnUnchangedValuePerProgram) {
    const char* frag = "uniform float u_f; void main() { gl_FragColor = vec4(u_f); }";
    GLProgram* a = GLProgram::createWithByteArrays(kPassVert, frag);
    GLProgram* b = GLProgram::createWithByteArrays(kPassVert, frag);
    ASSERT_TRUE(a && b);
    const GLint loc = a->getUniformLocation("u_f");

    // glUniform calls write to the current program, so use() must come before the setters. The
    // trace for a is: 0.25 is sent and cached, the raw call makes GL hold 0.75, setting 0.25 again
    // matches the cache and is skipped, and 0.5 differs and goes through.
    a->use();
    a->setUniformLocationWith1f(loc, 0.25f);
    EXPECT_EQ(uniformFloat(a, "u_f"), 0.25f);
    glUniform1f(loc, 0.75f);  // behind the value cache's back
    a->setUniformLocationWith1f(loc, 0.25f);
    EXPECT_EQ(uniformFloat(a, "u_f"), 0.75f) << "an unchanged value reached GL";
    a->setUniformLocationWith1f(loc, 0.5f);
    EXPECT_EQ(uniformFloat(a, "u_f"), 0.5f);

    // The other program has its own cache: the same value is sent there.
    b->use();
    b->setUniformLocationWith1f(b->getUniformLocation("u_f"), 0.25f);
    EXPECT_EQ(uniformFloat(b, "u_f"), 0.25f);

    // A negative location is ignored without a GL error.
    a->use();
    a->setUniformLocationWith1f(-1, 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramTest, ArraySetterComparesTheWholeArray) {
    const char* frag = "uniform vec2 u_v[2]; void main() { gl_FragColor = vec4(u_v[0], u_v[1]); }";
    GLProgram* p = GLProgram::createWithByteArrays(kPassVert, frag);
    ASSERT_NE(p, nullptr);
    p->use();
    const GLint loc = p->getUniformLocation("u_v");
    const float first[4] = {1, 2, 3, 4};
    p->setUniformLocationWith2fv(loc, first, 1);  // caches 8 bytes
    const float both[4] = {1, 2, 5, 6};
    // The first 8 bytes equal the cached 1, 2. Comparing only the cached length would take this
    // for a repeat and leave element 1 at its initial zeros, so the length of 16 bytes has to
    // count as a difference too.
    p->setUniformLocationWith2fv(loc, both, 2);  // longer: must be sent
    float read[2] = {};
    // Each array element has its own location, and the query returns that one element, so two
    // floats are enough room.
    glGetUniformfv(p->getProgram(), p->getUniformLocation("u_v[1]"), read);
    EXPECT_EQ(read[0], 5.0f);
    EXPECT_EQ(read[1], 6.0f);
}

// Supplies fixed matrices and a fixed frame count so that expected uniform values can be worked
// out by hand. The fields are public because tests change them after registration and expect the
// next update to see the change.
class FixedFrameSource : public GLProgramFrameSource {
public:
    Mat4 projection;
    Mat4 modelView;
    unsigned int frames = 120;
    Mat4 getProjectionMatrix() const override { return projection; }
    Mat4 getModelViewMatrix() const override { return modelView; }
    unsigned int getTotalFrames() const override { return frames; }
    double getAnimationInterval() const override { return 1.0 / 60.0; }
};

// Registers its member as the frame source once the GL context exists. The program class holds on
// to the pointer, so TearDown must clear it before the fixture, and source with it, is destroyed.
class GLProgramBuiltinsTest : public GLProgramTest {
protected:
    void SetUp() override {
        GLProgramTest::SetUp();
        GLProgram::setFrameSource(&source);
    }
    void TearDown() override {
        GLProgram::setFrameSource(nullptr);
        GLProgramTest::TearDown();
    }
    FixedFrameSource source;
};

TEST_F(GLProgramBuiltinsTest, TimeUniformsFollowFramesTimesInterval) {
    const char* frag = "void main() { gl_FragColor = TS_Time + TS_SinTime + TS_CosTime; }";
    GLProgram* p = GLProgram::createWithByteArrays(kPassVert, frag);
    ASSERT_NE(p, nullptr);
    p->use();
    p->setUniformsForBuiltins();
    float time[4], sinTime[4], cosTime[4];
    glGetUniformfv(p->getProgram(), p->getUniformLocation("TS_Time"), time);
    glGetUniformfv(p->getProgram(), p->getUniformLocation("TS_SinTime"), sinTime);
    glGetUniformfv(p->getProgram(), p->getUniformLocation("TS_CosTime"), cosTime);
    // 120 frames at 1/60 s: t = 2.
    EXPECT_NEAR(time[0], 0.2f, 1e-5);
    // The components are t scaled by 1/10, 1, 2 and 4, which for t = 2 gives 0.2, 2, 4 and 8.
    EXPECT_NEAR(time[1], 2.0f, 1e-5);
    EXPECT_NEAR(time[2], 4.0f, 1e-5);
    EXPECT_NEAR(time[3], 8.0f, 1e-5);
    // Only the last component is checked against the sine or cosine of t. The others checked are
    // plain fractions: 0.25 is t / 8 here, and 1.0 in the cosine vector is t / 2.
    EXPECT_NEAR(sinTime[0], 0.25f, 1e-5);
    EXPECT_NEAR(sinTime[3], std::sin(2.0f), 1e-5);
    EXPECT_NEAR(cosTime[2], 1.0f, 1e-5);
    EXPECT_NEAR(cosTime[3], std::cos(2.0f), 1e-5);
}

TEST_F(GLProgramBuiltinsTest, MatricesAreProjectionTimesModelView) {
    // All four matrix built-ins are used so that each has a location to read back. Reading one
    // column of TS_NormalMatrix is enough, since GL keeps or drops a matrix uniform as a whole.
    const char* vert = R"(
attribute vec4 a_position;
varying vec4 v_n;
void main() { v_n = vec4(TS_NormalMatrix[0], 1.0); gl_Position = TS_PMatrix * TS_MVMatrix * a_position + TS_MVPMatrix * a_position; })";
    const char* frag = "varying vec4 v_n; void main() { gl_FragColor = v_n; }";
    Mat4::createScale(2, 2, 2, &source.projection);
    Mat4 modelView;
    Mat4::createTranslation(3, 0, 0, &modelView);
    modelView.scale(4, 1, 1);
    GLProgram* p = GLProgram::createWithByteArrays(vert, frag);
    ASSERT_NE(p, nullptr);
    p->use();
    // This overload takes the model-view matrix from the caller; only the projection comes from
    // the frame source.
    p->setUniformsForBuiltins(modelView);

    float mvp[16], normal[9];
    glGetUniformfv(p->getProgram(), p->getUniformLocation("TS_MVPMatrix"), mvp);
    glGetUniformfv(p->getProgram(), p->getUniformLocation("TS_NormalMatrix"), normal);
    // The translation makes the order visible: the projection doubles it in this product and would
    // leave it unchanged in the reverse one.
    const Mat4 expected = source.projection * modelView;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(mvp[i], expected.m[i]) << i;
    // Inverse transpose of scale (4, 1, 1), translation dropped.
    EXPECT_FLOAT_EQ(normal[0], 0.25f);
    // The nine floats are stored column by column, so 0, 4 and 8 are the diagonal and 6 is the top
    // of the third column.
    EXPECT_FLOAT_EQ(normal[4], 1.0f);
    EXPECT_FLOAT_EQ(normal[8], 1.0f);
    EXPECT_FLOAT_EQ(normal[6], 0.0f);
}

TEST_F(GLProgramBuiltinsTest, UnusedBuiltinsSendNothing) {
    // kPassVert would not do here because it uses TS_MVPMatrix; this shader leaves every built-in
    // inactive.
    const char* vert = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* frag = "uniform float u_f; void main() { gl_FragColor = vec4(u_f); }";
    GLProgram* p = GLProgram::createWithByteArrays(vert, frag);
    ASSERT_NE(p, nullptr);
    p->use();
    p->setUniformsForBuiltins();
    // None of the built-ins exists in this program, so nothing could be sent.
    EXPECT_EQ(p->getUniformLocation("TS_MVPMatrix"), -1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramTest, ResetForgetsGLObjectsAndAllowsARebuild) {
    GLProgram* p = GLProgram::createWithByteArrays(kPassVert, kWhiteFrag);
    ASSERT_NE(p, nullptr);
    // Saved first, because reset() sets the wrapper's name to 0 and the old object could not be
    // found afterwards.
    const GLuint old = p->getProgram();
    p->reset();
    EXPECT_EQ(p->getProgram(), 0u);
    EXPECT_TRUE(glIsProgram(old)) << "reset must not delete the GL object";
    ASSERT_TRUE(p->initWithByteArrays(kPassVert, kWhiteFrag));
    ASSERT_TRUE(p->link());
    p->updateUniforms();
    EXPECT_NE(p->getProgram(), 0u);
    // reset() gave up ownership without deleting, so the test has to free the old object itself.
    glDeleteProgram(old);
}

TEST_F(GLProgramTest, ShaderLogsAreEmptyAfterLinkAndDescriptionNamesObjects) {
    GLProgram* p = GLProgram::createWithByteArrays(kPassVert, kWhiteFrag);
    ASSERT_NE(p, nullptr);
    // The shader objects are released after linking, as the zero names in the description below
    // show, so there is no log left to fetch.
    EXPECT_EQ(p->getVertexShaderLog(), "");
    EXPECT_EQ(p->getFragmentShaderLog(), "");
    const std::string description = p->getDescription();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The pointer value that follows varies and is not compared.
    EXPECT_EQ(description.rfind("<GLProgram = ", 0), 0u);
    EXPECT_NE(description.find("| Program = " + std::to_string(p->getProgram()) +
                               ", VertexShader = 0, FragmentShader = 0>"),
              std::string::npos)
        << description;
}

TEST_F(GLProgramTest, FilenamesAreReadThroughFileUtils) {
    const std::string dir = TESSERA_TEST_FIXTURES;
    GLProgram* p = GLProgram::createWithFilenames(dir + "/shaders/tint.vert", dir + "/shaders/tint.frag");
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->getUniform("u_tint"), nullptr);

    // Created after the successful load, so it captures only messages from the failing one. The
    // fragment file exists, which leaves the missing vertex file as the cause.
    LogCapture capture;
    EXPECT_EQ(GLProgram::createWithFilenames(dir + "/shaders/missing.vert", dir + "/shaders/tint.frag"), nullptr);
    EXPECT_TRUE(capture.contains("does not"));
}

TEST_F(GLProgramTest, DestructionDeletesTheProgram) {
    // Built with new so that the test owns the reference and the release() below runs the
    // destructor at a known point.
    auto* p = new GLProgram();
    ASSERT_TRUE(p->initWithByteArrays(kPassVert, kWhiteFrag));
    ASSERT_TRUE(p->link());
    p->updateUniforms();
    const GLuint name = p->getProgram();
    p->release();
    // GL keeps a current program alive until another one is made current.
    tessera::GL::useProgram(0);
    EXPECT_FALSE(glIsProgram(name));
}

} // namespace
