/*
 * Checks what render commands work out for themselves when they are initialised, without drawing
 * anything: the material id that decides batching, the skip-batching flag, and the depth used to
 * sort 3D commands. The fixture supplies a plain texture and a shared program state, and one
 * helper makes a state with a uniform of its own, which turns batching off. Depth is read from the
 * visiting camera during init(), so a camera has to be set before that call.
 */
#include <gtest/gtest.h>

#include "RendererTestSupport.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSMeshCommand.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/renderer/TSTrianglesCommand.h"
#include "tessera/scene2d/TSCamera.h"

namespace tessera {
namespace {

class RenderCommandTest : public testing::RendererFixture {
protected:
    // Makes a separate state instead of using the fixture's shared one, so the uniform set here
    // cannot stop the other tests' commands from batching.
    GLProgramState* stateWithUniform() {
        GLProgramState* own = GLProgramState::create(
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR));
        own->setUniformVec4("u_color", Vec4(1, 1, 1, 1));
        return own;
    }
};

TEST_F(RenderCommandTest, FreshCommandsHoldTheirDefaults) {
    QuadCommand quad;
    EXPECT_EQ(quad.getType(), RenderCommand::Type::QUAD_COMMAND);
    EXPECT_TRUE(quad.isTransparent());
    EXPECT_FALSE(quad.is3D());
    EXPECT_EQ(quad.getMaterialID(), 0u);
    EXPECT_EQ(quad.getBlendType(), BlendFunc::DISABLE);
    MeshCommand mesh;
    EXPECT_EQ(mesh.getType(), RenderCommand::Type::MESH_COMMAND);
}

TEST_F(RenderCommandTest, UniformsOfTheirOwnStopBatching) {
    GLProgramState* own = stateWithUniform();
    V3F_C4B_T2F_Quad q;
    QuadCommand quad;
    quad.init(0, white, own, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(quad.getMaterialID(), MATERIAL_ID_DO_NOT_BATCH);
    EXPECT_TRUE(quad.isSkipBatching());

    TrianglesCommand triangles;
    triangles.init(0, white, own, BlendFunc::DISABLE, TrianglesCommand::Triangles(), Mat4::IDENTITY, 0);
    EXPECT_EQ(triangles.getMaterialID(), MATERIAL_ID_DO_NOT_BATCH);
    // Both commands get the do-not-batch id, but for the same input just the quad command raises
    // its skip flag.
    EXPECT_FALSE(triangles.isSkipBatching());
}

TEST_F(RenderCommandTest, SameMaterialIsNotHashedAgain) {
    V3F_C4B_T2F_Quad a, b;
    QuadCommand quad;
    quad.init(0, white, state, BlendFunc::DISABLE, &a, 1, Mat4::IDENTITY, 0);
    const uint32_t id = quad.getMaterialID();
    // A hash would clear the flag; an unchanged material leaves it alone.
    quad.setSkipBatching(true);
    quad.init(0, white, state, BlendFunc::DISABLE, &b, 1, Mat4::IDENTITY, 0);
    EXPECT_EQ(quad.getMaterialID(), id);
    EXPECT_TRUE(quad.isSkipBatching());
    EXPECT_EQ(quad.getQuads(), &b);
    // A new blend function with the same texture and state is enough for a new hash, which also
    // clears the flag set by hand above.
    quad.init(0, white, state, BlendFunc::ALPHA_PREMULTIPLIED, &b, 1, Mat4::IDENTITY, 0);
    EXPECT_NE(quad.getMaterialID(), id);
    EXPECT_FALSE(quad.isSkipBatching());
}

TEST_F(RenderCommandTest, RenderAs3DTakesDepthFromTheVisitingCamera) {
    CustomCommand command;
    Mat4 mv;
    Mat4::createTranslation(0, 0, -7, &mv);
    command.init(0, mv, FLAGS_RENDER_AS_3D);  // no camera visits
    EXPECT_TRUE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);

    Camera* camera = Camera::create();
    camera->setPosition3D(Vec3(0, 0, 3));
    Camera::setVisitingCamera(camera);
    // The camera stands at z = 3 and the object at z = -7, so the depth is 3 - (-7) = 10. It is
    // stored during init(), which is why the camera can be unset before the depth is read.
    command.init(0, mv, FLAGS_RENDER_AS_3D);
    Camera::setVisitingCamera(nullptr);
    EXPECT_FLOAT_EQ(command.getDepth(), 10.0f);

    // Without the flag it is flat again at depth 0.
    command.init(0, mv, 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST_F(RenderCommandTest, MeshCommandIsAlways3DAndHashesItsBindings) {
    MeshCommand mesh;
    // The flags are 0, yet the command still counts as 3D, unlike a CustomCommand given the same
    // flags.
    mesh.init(0, white, state, nullptr, 1, 2, GL_TRIANGLES, GL_UNSIGNED_SHORT, 3, Mat4::IDENTITY, 0);
    EXPECT_TRUE(mesh.is3D());
    MeshCommand other;
    other.init(0, static_cast<Material*>(nullptr), 1, 2, GL_TRIANGLES, GL_UNSIGNED_SHORT, 3, Mat4::IDENTITY, 0);
    EXPECT_TRUE(other.is3D());

    mesh.genMaterialID(white, state, 1, 2, BlendFunc::DISABLE);
    other.genMaterialID(white, state, 1, 2, BlendFunc::DISABLE);
    EXPECT_EQ(mesh.getMaterialID(), other.getMaterialID());
    // One buffer number changes from 2 to 3 and everything else stays, so the id must depend on
    // the buffers too.
    other.genMaterialID(white, state, 1, 3, BlendFunc::DISABLE);
    EXPECT_NE(mesh.getMaterialID(), other.getMaterialID());
}

} // namespace
} // namespace tessera
