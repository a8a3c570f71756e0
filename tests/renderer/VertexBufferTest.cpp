/*
 * Exercises vertex and index buffers from creation up to a draw: sizes, partial updates, stream
 * ownership, an indexed primitive and mesh attribute bindings. Update results are read from the
 * buffers' shadow copies in CPU memory, which the update test switches on before it creates its
 * buffers. The drawing test chains the pieces together: buffers go into vertex data, that goes
 * into a primitive, and a command carries the primitive to the renderer, where pixels and draw
 * counters are checked. Shadow copying is a class-wide switch, so the fixture resets it after each
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RendererTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSPrimitive.h"
#include "tessera/renderer/TSPrimitiveCommand.h"
#include "tessera/3d/TSVertexAttribBinding.h"
#include "tessera/renderer/TSVertexIndexBuffer.h"
#include "tessera/renderer/TSVertexIndexData.h"

namespace tessera {
namespace {

using testing::colorNear;
using testing::rgba;

class VertexBufferTest : public testing::RendererFixture {
protected:
    // Both switches are static and would otherwise stay on for tests that run later in the same
    // process.
    void TearDown() override {
        VertexBuffer::enableShadowCopy(false);
        IndexBuffer::enableShadowCopy(false);
        RendererFixture::TearDown();
    }
};

// The first argument is the size of one vertex and the second the number of vertices. A zero in
// either gives null rather than an empty buffer.
TEST_F(VertexBufferTest, ZeroSizesMakeNoBuffer) {
    EXPECT_EQ(VertexBuffer::create(12, 0, GL_STATIC_DRAW), nullptr);
    EXPECT_EQ(VertexBuffer::create(0, 4, GL_STATIC_DRAW), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);
    // Without a usage argument a default applies, and the GL buffer object already exists although
    // no data has been supplied.
    VertexBuffer* buffer = VertexBuffer::create(12, 4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(glIsBuffer(buffer->getVBO()));
}

// Each row: begin and count of an update into a 100-element buffer, and the range
// of elements that must hold the new data afterwards.
struct UpdateCase {
    int begin;
    int count;
    bool accepted;
    // Together with `written` this describes the expected range; both are ignored when `accepted`
    // is false, as the whole buffer must then still be zero.
    int firstWritten;
    int written;
};

class VertexBufferUpdateTest : public VertexBufferTest, public ::testing::WithParamInterface<UpdateCase> {};

// Runs the same range through a vertex and an index buffer with 4-byte elements, so one set of
// expectations serves both.
TEST_P(VertexBufferUpdateTest, UpdatesAreCutToTheBuffer) {
    const UpdateCase& c = GetParam();
    VertexBuffer::enableShadowCopy(true);
    IndexBuffer::enableShadowCopy(true);
    VertexBuffer* vertices = VertexBuffer::create(4, 100);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 100);
    // Holds at least one element so that data() is not null when the count is 0. The refusal is
    // then due to the count and not to a missing pointer.
    std::vector<uint32_t> data(c.count > 0 ? c.count : 1, 0xA5A5A5A5u);
    EXPECT_EQ(vertices->updateVertices(data.data(), c.count, c.begin), c.accepted);
    EXPECT_EQ(indices->updateIndices(data.data(), c.count, c.begin), c.accepted);
    for (const std::vector<uint8_t>* copy : {&vertices->getShadowCopy(), &indices->getShadowCopy()}) {
        // 100 elements of 4 bytes each.
        ASSERT_EQ(copy->size(), 400u);
        for (int i = 0; i < 100; ++i) {
            uint32_t value;
            std::memcpy(&value, copy->data() + i * 4, 4);
            // For begin 95 and count 10 this is true for elements 95 to 99. The others must still
            // be zero, which also catches writes outside the range.
            const bool inside = c.accepted && i >= c.firstWritten && i < c.firstWritten + c.written;
            EXPECT_EQ(value, inside ? 0xA5A5A5A5u : 0u) << "element " << i;
        }
    }
    // An upload reaching past the end of the GL buffer would leave GL_INVALID_VALUE here, even if
    // the shadow copy were right.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// An update from 95 with 10 elements would end at 105, so it is cut to 5. A negative begin is
// moved to 0 but keeps its count: -3 with 4 writes elements 0 to 3, not just element 0. An empty
// update, or one beginning at or past element 100, is refused.
INSTANTIATE_TEST_SUITE_P(Ranges, VertexBufferUpdateTest,
                         ::testing::Values(UpdateCase{95, 10, true, 95, 5}, UpdateCase{-3, 4, true, 0, 4},
                                           UpdateCase{0, 100, true, 0, 100}, UpdateCase{0, 0, false, 0, 0},
                                           UpdateCase{100, 1, false, 0, 0}, UpdateCase{250, 3, false, 0, 0}));

TEST_F(VertexBufferTest, NullDataIsRefused) {
    VertexBuffer* vertices = VertexBuffer::create(4, 10);
    EXPECT_FALSE(vertices->updateVertices(nullptr, 3, 0));
}

// A buffer starts with one reference, and a stream adds a second. Setting another buffer for
// semantic 0 drops the first back to 1, so the vertex data holds one buffer per semantic and does
// not leak the one replaced.
TEST_F(VertexBufferTest, ASecondStreamOfTheSameSemanticReleasesTheFirst) {
    VertexBuffer* first = VertexBuffer::create(12, 3);
    VertexBuffer* second = VertexBuffer::create(12, 3);
    VertexData* data = VertexData::create();
    EXPECT_FALSE(data->setStream(nullptr, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    EXPECT_TRUE(data->setStream(first, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_TRUE(data->setStream(second, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
}

// 16 bytes per vertex: three floats, then four colour bytes at offset 12. The stream attributes in
// the test below depend on this layout.
struct ColoredVertex {
    float x, y, z;
    uint8_t r, g, b, a;
};

TEST_F(VertexBufferTest, PrimitiveDrawsItsIndexRangeThroughACommand) {
    GLProgramState* colorState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    ASSERT_NE(colorState, nullptr);
    // Vertices 0-2 cover the left half in red, 3-5 the right half in green.
    const ColoredVertex verts[6] = {
        {-1, 1, 0, 255, 0, 0, 255}, {-1, -1, 0, 255, 0, 0, 255}, {0, -1, 0, 255, 0, 0, 255},
        {0, 1, 0, 0, 255, 0, 255},  {0, -1, 0, 0, 255, 0, 255},  {1, -1, 0, 0, 255, 0, 255},
    };
    // The red triangle is listed twice so that the green one begins at index 6. Drawing from a
    // wrong start would bring in red.
    const uint32_t indices[9] = {0, 1, 2, 0, 1, 2, 3, 4, 5};
    VertexBuffer* vb = VertexBuffer::create(sizeof(ColoredVertex), 6);
    vb->updateVertices(verts, 6, 0);
    IndexBuffer* ib = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 9);
    ib->updateIndices(indices, 9, 0);
    VertexData* data = VertexData::create();
    data->setStream(vb, VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
    // The final `true` asks for normalised values, so a byte of 255 reaches the shader as 1.0.
    data->setStream(vb, VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR, GL_UNSIGNED_BYTE, 4, true));
    Primitive* primitive = Primitive::create(data, ib, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    EXPECT_EQ(Primitive::create(nullptr, ib, GL_TRIANGLES), nullptr);
    // Start 6 with 32-bit indices: drawing begins at byte 24, the green triangle.
    primitive->setStart(6);
    // Takes indices 6 to 8, which name vertices 3, 4 and 5.
    primitive->setCount(3);

    Renderer* counters = Director::getInstance()->getRenderer();
    // Cleared just before the draw so that the counts below belong to this command alone.
    counters->clearDrawStats();
    PrimitiveCommand command;
    command.init(0, 0, colorState, BlendFunc::DISABLE, primitive, Mat4::IDENTITY, 0);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_TRUE(colorNear(pixel(60, 60), rgba(0, 255, 0)));
    // A point on the left side stays at the clear colour, because the indices of the red triangle
    // are not drawn.
    EXPECT_TRUE(colorNear(pixel(3, 60), rgba(0, 0, 0, 0)));
    EXPECT_EQ(counters->getDrawnBatches(), 1);
    // Counts the 3 indices drawn, not the 6 vertices or 9 indices stored.
    EXPECT_EQ(counters->getDrawnVertices(), 3);
}

// Asking twice for the same mesh and program state returns the same binding object, and an
// attribute unknown to the program must still count towards the offsets of those after it.
TEST_F(VertexBufferTest, AttribBindingsAreSharedPerPairAndSkipMissingAttributes) {
    GLProgramState* colorState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    // position (12 bytes), blend index the program lacks (16 bytes), colour (4 bytes)
    RawMeshData raw;
    raw.attributes = {{3, GL_FLOAT, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                      {4, GL_FLOAT, GLProgram::VERTEX_ATTRIB_BLEND_INDEX, 16},
                      {4, GL_UNSIGNED_BYTE, GLProgram::VERTEX_ATTRIB_COLOR, 4}};
    // One vertex takes 12 + 16 + 4 = 32 bytes, the size of 8 floats, and there are 4 vertices.
    raw.vertices.assign(4 * 8, 0.0f);
    raw.partIndices = {{0, 1, 2, 0, 2, 3}};
    MeshVertexData* vertexData = MeshVertexData::create(raw);
    ASSERT_EQ(vertexData->getMeshIndexDataCount(), 1);
    MeshIndexData* mesh = vertexData->getMeshIndexDataByIndex(0);

    VertexAttribBinding* binding = VertexAttribBinding::create(mesh, colorState);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(VertexAttribBinding::create(mesh, colorState), binding);
    // Bits 0 and 1 stand for position and colour; the blend index has no bit because the program
    // does not use it.
    EXPECT_EQ(binding->getVertexAttribsFlags(), (1u << 0) | (1u << 1));

    // The colour pointer sits after the skipped 16 bytes.
    binding->bind();
    GLvoid* pointer = nullptr;
    glGetVertexAttribPointerv(GLProgram::VERTEX_ATTRIB_COLOR, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // 12 bytes of position plus 16 of blend index give 28. The pointer is a byte offset because
    // the vertices come from a bound buffer.
    EXPECT_EQ(reinterpret_cast<intptr_t>(pointer), 28);
    binding->unbind();
}

} // namespace
} // namespace tessera
