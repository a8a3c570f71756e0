/*
 * Checks how a GLProgramState keeps uniform and attribute values for a program and hands them to
 * GL when it is applied. The usual path is to create a state, call its setters, then apply it and
 * read the values back from GL. States from create are private, while those fetched by program
 * name are shared through a static cache, which the fixture destroys together with the program
 * cache. Values given by pointer are read at apply time, so their storage has to live that long. A
 * test that switches texture units with raw GL calls resets the GL state cache before it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"

using tessera::GLProgram;
using tessera::GLProgramCache;
using tessera::GLProgramState;
using tessera::GLProgramStateCache;
using tessera::Mat4;
using tessera::Vec2;
using tessera::Vec4;
using tessera::testing::colorNear;
using tessera::testing::rgba;

namespace {

// TS_MVPMatrix is used without a declaration here, so GLProgram has to supply it when compiling.
// The two attributes are the ones that getVertexAttribCount is expected to report.
const char* const kVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() { gl_Position = TS_MVPMatrix * a_position; v_texCoord = a_texCoord; })";

// Declares five uniforms, counting the array u_pair once. Adding or removing one changes the
// counts expected below.
const char* const kFrag = R"(
uniform vec4 u_color;
uniform float u_scale;
uniform vec2 u_pair[2];
uniform sampler2D u_first;
uniform sampler2D u_second;
varying vec2 v_texCoord;
void main() {
    // Every uniform feeds the result, so that none is optimised away.
    gl_FragColor = u_color * u_scale + vec4(u_pair[0], u_pair[1])
        + texture2D(u_first, v_texCoord) * texture2D(u_second, v_texCoord);
})";

class GLProgramStateTest : public tessera::testing::GLTestContext {
protected:
    void SetUp() override {
        GLTestContext::SetUp();
        program = GLProgram::createWithByteArrays(kVert, kFrag);
        // A fatal failure in SetUp keeps the test body from running, so tests can use program
        // without checking it.
        ASSERT_NE(program, nullptr);
    }
    void TearDown() override {
        // The state cache goes first because its states refer to programs that the program cache
        // holds.
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        GLTestContext::TearDown();
    }
    float uniformFloat(const char* name) const {
        // GL writes as many floats as the uniform has components, so the buffer takes a full vec4
        // although only the first value is returned. A matrix would overrun it. The -1 remains if
        // GL rejects the query.
        float value[4] = {-1, -1, -1, -1};
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), value);
        return value[0];
    }
    // For a sampler the integer is the number of its texture unit, not the name of a texture.
    GLint uniformInt(const char* name) const {
        GLint value = -1;
        glGetUniformiv(program->getProgram(), program->getUniformLocation(name), &value);
        return value;
    }
    // Owned by the autorelease pool, so the tests neither retain nor release it.
    GLProgram* program = nullptr;
};

TEST_F(GLProgramStateTest, StateHoldsOneValuePerUserUniformAndAttribute) {
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getGLProgram(), program);
    // The built-in TS_MVPMatrix is not counted, and u_pair counts as one uniform despite its two
    // elements.
    EXPECT_EQ(state->getUniformCount(), 5u);
    EXPECT_EQ(state->getVertexAttribCount(), 2u);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
}

TEST_F(GLProgramStateTest, ValuesAreSentOnlyAtApply) {
    GLProgramState* state = GLProgramState::create(program);
    state->setUniformFloat("u_scale", 0.5f);
    state->setUniformVec4("u_color", Vec4(1, 0.5f, 0.25f, 1));
    // Linking sets uniforms to zero, so any other value here would mean that the setter had
    // already written to GL.
    EXPECT_NE(uniformFloat("u_scale"), 0.5f);
    state->apply(Mat4());
    EXPECT_EQ(uniformFloat("u_scale"), 0.5f);
    EXPECT_EQ(uniformFloat("u_color"), 1.0f);

    // By location too.
    state->setUniformFloat(program->getUniformLocation("u_scale"), 0.75f);
    // The program is still current from apply, so sending the uniforms alone is enough.
    state->applyUniforms();
    EXPECT_EQ(uniformFloat("u_scale"), 0.75f);
}

TEST_F(GLProgramStateTest, UnknownNamesAndBuiltinsAreIgnored) {
    GLProgramState* state = GLProgramState::create(program);
    state->setUniformFloat("u_missing", 3.0f);
    // The program does have this uniform, but it belongs to the built-ins and a state does not
    // accept values for it.
    state->setUniformMat4("TS_MVPMatrix", Mat4());
    state->setUniformFloat(12345, 3.0f);
    state->setVertexAttribPointer("a_missing", 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    EXPECT_EQ(state->getUniformCount(), 5u);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    state->applyUniforms();
    // Had location 12345 been passed on to GL, this would report an invalid operation.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, TextureUnitsStartAfterTheBuiltinSamplers) {
    GLuint textures[3];
    glGenTextures(3, textures);
    GLProgramState* state = GLProgramState::create(program);
    // Units are given out at the first set of each name, counting from 4, so u_first gets 4 and
    // u_second 5.
    state->setUniformTexture("u_first", textures[0]);
    state->setUniformTexture("u_second", textures[1]);
    state->setUniformTexture("u_first", textures[2]);  // keeps unit 4
    state->apply(Mat4());
    EXPECT_EQ(uniformInt("u_first"), 4);
    EXPECT_EQ(uniformInt("u_second"), 5);

    GLint bound = 0;
    // The 2D binding is kept per unit, so each unit has to be made active before it is queried.
    glActiveTexture(GL_TEXTURE4);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), textures[2]);
    glActiveTexture(GL_TEXTURE5);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), textures[1]);
    // The raw glActiveTexture calls went past the state cache, so its record of the active unit no
    // longer matches GL.
    tessera::GL::resetStateCache();
    glDeleteTextures(3, textures);
}

TEST_F(GLProgramStateTest, PointerValuesAreReadAtApply) {
    GLProgramState* state = GLProgramState::create(program);
    Vec2 pair[2] = {Vec2(1, 2), Vec2(3, 4)};
    // The state keeps the pointer and does not copy the values. The array must therefore stay
    // alive until the last apply that uses it.
    state->setUniformVec2v("u_pair", 2, pair);
    pair[1] = Vec2(7, 8);  // changed by its owner before the draw
    state->applyUniforms();
    // Naming element 1 reads back the second Vec2 alone, the one changed after the setter ran.
    float read[2] = {};
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_pair[1]"), read);
    EXPECT_EQ(read[0], 7.0f);
    EXPECT_EQ(read[1], 8.0f);

    float scale = 0.5f;
    state->setUniformFloatv("u_scale", 1, &scale);
    scale = 0.125f;
    state->applyUniforms();
    EXPECT_EQ(uniformFloat("u_scale"), 0.125f);
}

TEST_F(GLProgramStateTest, ApplyingNoAttributesTouchesNoArray) {
    // Array 0 is switched on beforehand so that a wrongful disable becomes visible.
    tessera::GL::enableVertexAttribs(tessera::GL::VERTEX_ATTRIB_FLAG_POSITION);
    GLProgramState* state = GLProgramState::create(program);
    state->applyAttributes(true);
    GLint enabled = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1) << "an enable call with no flags would have switched array 0 off";
}

TEST_F(GLProgramStateTest, AttributePointersSetFlagsAndReachGL) {
    static const float positions[] = {0, 0, 0, 1, 0, 0};
    GLProgramState* state = GLProgramState::create(program);
    state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, 12, positions);
    // a_texCoord sits at location 2, so its flag is 1 << 2 = 4. a_position has no pointer yet and
    // contributes nothing.
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << 2);
    state->applyAttributes(true);
    GLint enabled = 0, size = 0, stride = 0;
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(stride, 12);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(2, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, positions);
}

TEST_F(GLProgramStateTest, SharedStateComesFromTheCacheByName) {
    GLProgramState* a = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    GLProgramState* b = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "owned by the state cache, not autoreleased";
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);
    // create makes a private state even for a program whose shared state is already cached.
    EXPECT_NE(GLProgramState::create(a->getGLProgram()), a);
}

TEST_F(GLProgramStateTest, ShaderFilesCompileOnceForPrivateStates) {
    const std::string dir = std::string(TESSERA_TEST_FIXTURES) + "/shaders/";
    GLProgramState* a = GLProgramState::getOrCreateWithShaders(dir + "tint.vert", dir + "tint.frag", "");
    GLProgramState* b = GLProgramState::getOrCreateWithShaders(dir + "tint.vert", dir + "tint.frag", "");
    ASSERT_TRUE(a && b);
    // Each call returns its own state, so values set on one do not leak into the other, while the
    // compiled program is shared.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getGLProgram(), b->getGLProgram());
    // The cache key consists of the two paths, vertex first, each followed by a plus sign.
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(dir + "tint.vert+" + dir + "tint.frag+"),
              a->getGLProgram());

    tessera::testing::LogCapture capture;
    EXPECT_EQ(GLProgramState::getOrCreateWithShaders(dir + "none.vert", dir + "tint.frag", ""), nullptr);
    EXPECT_TRUE(capture.contains("no program"));
    // A failed build must leave no entry under its key.
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(dir + "none.vert+" + dir + "tint.frag+"), nullptr);
}

TEST_F(GLProgramStateTest, CloneCopiesValuesButNotTheNodeBinding) {
    GLProgramState* state = GLProgramState::create(program);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    state->setUniformTexture("u_first", texture);
    state->setUniformFloat("u_scale", 0.25f);
    auto* node = reinterpret_cast<tessera::Node*>(0x10);  // only stored, never used
    state->setNodeBinding(node);

    GLProgramState* copy = state->clone();
    EXPECT_EQ(copy->getNodeBinding(), nullptr);
    EXPECT_EQ(state->getNodeBinding(), node);
    EXPECT_EQ(copy->getGLProgram(), program);
    copy->setUniformTexture("u_second", texture);  // the next unit after the copied one
    // The original is never applied, so the values read back below can only have come from the
    // copy.
    copy->apply(Mat4());
    EXPECT_EQ(uniformFloat("u_scale"), 0.25f);
    EXPECT_EQ(uniformInt("u_first"), 4);
    EXPECT_EQ(uniformInt("u_second"), 5);
    // The address 0x10 is no real node, so the binding is cleared before the state is destroyed.
    state->setNodeBinding(nullptr);
    tessera::GL::deleteTexture(texture);
}

TEST_F(GLProgramStateTest, SwitchingProgramsKeepsUnitsClearOfBuiltinSamplers) {
    GLProgramState* state = GLProgramState::create(program);
    GLProgram* other = GLProgram::createWithByteArrays(
        kVert, "uniform sampler2D u_other; uniform float u_scale; varying vec2 v_texCoord;"
               "void main() { gl_FragColor = texture2D(u_other, v_texCoord) * u_scale; }");
    ASSERT_NE(other, nullptr);
    // Switching programs rebuilds the list of values for the new one, leaving its two uniforms
    // u_other and u_scale.
    state->setGLProgram(other);
    EXPECT_EQ(state->getGLProgram(), other);
    EXPECT_EQ(state->getUniformCount(), 2u);
    // A name only the first program had must reach nothing.
    state->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
    state->setUniformTexture("u_other", 7);
    state->setUniformFloat("u_scale", 0.5f);
    // Makes the new program current; applyUniforms has to come after it because uniform calls act
    // on the current program.
    state->applyGLProgram(Mat4());
    state->applyUniforms();
    GLint unit = -1;
    glGetUniformiv(other->getProgram(), other->getUniformLocation("u_other"), &unit);
    EXPECT_GE(unit, 4) << "units 0 to 3 belong to TS_Texture0..3";
    float scale = 0;
    glGetUniformfv(other->getProgram(), other->getUniformLocation("u_scale"), &scale);
    EXPECT_EQ(scale, 0.5f);
    tessera::GL::resetStateCache();
}

// Notes every request it receives and handles only SCALE. Constructing one is enough to take part,
// as the test never registers it explicitly.
class RecordingResolver : public GLProgramState::AutoBindingResolver {
public:
    bool resolveAutoBinding(GLProgramState* state, tessera::Node* node, const std::string& uniformName,
                            const std::string& autoBinding) override {
        calls.push_back(uniformName + "=" + autoBinding);
        // Returning false passes the request on to the next resolver, true ends the search.
        if (autoBinding != "SCALE") return false;
        // The value depends on the node, so reading 0.5 later proves that the bound node was
        // passed in.
        state->setUniformFloat(uniformName, node != nullptr ? 0.5f : 0.0f);
        return true;
    }
    std::vector<std::string> calls;
};

TEST_F(GLProgramStateTest, AutoBindingsResolveAgainstTheBoundNode) {
    // Resolvers are asked in the order of construction, so first sees each request before second.
    RecordingResolver first, second;
    GLProgramState* state = GLProgramState::create(program);
    state->setParameterAutoBinding("u_scale", "SCALE");
    EXPECT_TRUE(first.calls.empty()) << "no node bound yet";
    // Binding the node resolves the auto-binding that was stored while there was none.
    state->setNodeBinding(reinterpret_cast<tessera::Node*>(0x10));
    EXPECT_EQ(first.calls, std::vector<std::string>{"u_scale=SCALE"});
    EXPECT_TRUE(second.calls.empty()) << "the first resolver handled it";
    // With a node already bound, this is resolved at once. The first resolver declines OTHER, so
    // the second one is asked.
    state->setParameterAutoBinding("u_color", "OTHER");
    EXPECT_EQ(second.calls, std::vector<std::string>{"u_color=OTHER"});
    state->applyUniforms();
    EXPECT_EQ(uniformFloat("u_scale"), 0.5f);
    state->setNodeBinding(nullptr);
}

// A real draw: a quad through a shared built-in state, coloured by a uniform.
TEST_F(GLProgramStateTest, UniformColourProgramDrawsThroughItsState) {
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName("ShaderPosition_uColor");
    ASSERT_NE(state, nullptr);
    // Left half of the screen in clip space, as a strip.
    static const float quad[] = {-1, -1, 0, 0, -1, 0, -1, 1, 0, 0, 1, 0};
    // The shared state lives on in the cache and keeps this pointer, which is why the array is
    // static. Stride 0 means tightly packed, 12 bytes per vertex.
    state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 0, quad);
    state->setUniformVec4("u_color", Vec4(0, 1, 0, 1));
    state->setUniformFloat("u_pointSize", 1.0f);
    tessera::GL::blendFunc(GL_ONE, GL_ZERO);
    state->apply(Mat4());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The quad spans x from -1 to 0, so the pixel at a quarter of the width is covered and the one
    // at three quarters keeps its cleared value.
    EXPECT_TRUE(colorNear(pixel(kWidth / 4, kHeight / 2), rgba(0, 255, 0)));
    EXPECT_TRUE(colorNear(pixel(3 * kWidth / 4, kHeight / 2), rgba(0, 0, 0, 0)));
}

} // namespace
