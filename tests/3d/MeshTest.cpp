// Mesh buffers, meshes and the built-in materials, on a real GL context.
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "3d/Sprite3DTestSupport.h"
#include "tessera/3d/TSMesh.h"
#include "tessera/3d/TSMeshVertexIndexData.h"
#include "tessera/3d/TSSprite3DMaterial.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSPass.h"
#include "tessera/renderer/TSTechnique.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/3d/TSVertexAttribBinding.h"

namespace tessera {
namespace {

using MaterialType = Sprite3DMaterial::MaterialType;

// Positions, normals and texture coordinates: 32 bytes a vertex.
RawMeshData threeAttributeMesh(size_t floats) {
    // The index of each vertex is also its x position: float 0 is 0, float 8 is 1, float 16 is 2,
    // and the rest are zero. The box checks in the tests below read vertex numbers back from x, so
    // changing this pattern changes their expected values.
    RawMeshData mesh;
    // Each entry gives component count, GL type, attribute index and size in bytes; 12 + 12 + 8
    // makes the 32-byte vertex.
    mesh.attributes = {{3, GL_FLOAT, 0, 12}, {3, GL_FLOAT, 6, 12}, {2, GL_FLOAT, 2, 8}};
    for (size_t i = 0; i < floats; ++i) mesh.vertices.push_back(float(i % 8 == 0 ? i / 8 : 0));
    return mesh;
}

class MeshTest : public testing::Sprite3DFrame {};

// Covers how per-part lists that are shorter than the part list are handled: missing ids become
// empty, and an incomplete box list is ignored as a whole.
TEST_F(MeshTest, VertexDataStreamsPartsAndBoxes) {
    RawMeshData mesh = threeAttributeMesh(84);  // 10 whole vertices and 4 floats left over
    mesh.partIndices = {{0, 1, 2}, {3, 4, 5}, {7, 8, 9}};
    // Two ids for three parts, and a repeated one: the third part gets an empty id, and looking up
    // "a" returns the first part that has it.
    mesh.partIds = {"a", "a"};
    mesh.partAabbs = {AABB(Vec3(-5, -5, -5), Vec3(5, 5, 5)), AABB()};  // not one per part: all computed
    MeshVertexData* data = MeshVertexData::create(mesh);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 10);
    EXPECT_EQ(data->getSizePerVertex(), 32);
    ASSERT_EQ(data->getMeshIndexDataCount(), 3);
    EXPECT_EQ(data->getMeshIndexDataByIndex(2)->getId(), "");
    EXPECT_EQ(data->getMeshIndexDataById("a"), data->getMeshIndexDataByIndex(0));
    EXPECT_FLOAT_EQ(data->getMeshIndexDataByIndex(1)->getAABB()._max.x, 5.0f);  // vertex 5 at x = 5
    // Part 2 uses vertices 7, 8 and 9, so its computed box starts at x = 7.
    EXPECT_FLOAT_EQ(data->getMeshIndexDataByIndex(2)->getAABB()._min.x, 7.0f);
    EXPECT_TRUE(data->hasVertexAttrib(6));
    EXPECT_FALSE(data->hasVertexAttrib(8));
    EXPECT_EQ(data->getMeshIndexDataByIndex(0)->getMeshVertexData(), data);

    // With three boxes for three parts, part 2 reports the given minimum of 1 although its
    // vertices start at x = 7.
    mesh.partAabbs.push_back(AABB(Vec3(1, 1, 1), Vec3(2, 2, 2)));  // now one per part: used as given
    EXPECT_FLOAT_EQ(MeshVertexData::create(mesh)->getMeshIndexDataByIndex(2)->getAABB()._min.x, 1.0f);
}

// A bad part costs that part alone; creation still succeeds with the remaining ones.
TEST_F(MeshTest, PartsWithoutIndicesOrPastTheVerticesAreSkipped) {
    testing::LogCapture log;
    // 80 floats make 10 vertices, so 9 is the highest valid index and the 10 in "past" is the
    // first one out of range.
    RawMeshData mesh = threeAttributeMesh(80);
    mesh.partIndices = {{}, {0, 1, 10}, {0, 1, 2}};
    mesh.partIds = {"empty", "past", "fine"};
    MeshVertexData* data = MeshVertexData::create(mesh);
    ASSERT_EQ(data->getMeshIndexDataCount(), 1);
    // The survivor moves to position 0 but keeps its own id, so ids have to be matched to parts
    // before the bad ones are dropped.
    EXPECT_EQ(data->getMeshIndexDataByIndex(0)->getId(), "fine");
    EXPECT_TRUE(log.contains("\"empty\" has no indices"));
    EXPECT_TRUE(log.contains("\"past\" names vertices the mesh lacks"));
}

// Setting a null texture differs from setting none: an untouched mesh reports null, while an
// explicit null or an unloadable path gives the 1-pixel-wide dummy held in the texture cache.
TEST_F(MeshTest, NullTextureIsTheSharedTransparentDummy) {
    RawMeshData raw = threeAttributeMesh(80);
    raw.partIndices = {{0, 1, 2}};
    MeshIndexData* index = MeshVertexData::create(raw)->getMeshIndexDataByIndex(0);
    Mesh* first = Mesh::create("first", index);
    EXPECT_EQ(first->getTexture(), nullptr);
    // The cast selects the pointer overload; setTexture also accepts a path, as the second mesh
    // shows.
    first->setTexture(static_cast<Texture2D*>(nullptr), Mesh::TextureUsage::DIFFUSE);
    Texture2D* dummy = Director::getInstance()->getTextureCache()->getTextureForKey(Mesh::kDummyTextureKey);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(first->getTexture(), dummy);
    EXPECT_EQ(dummy->getPixelsWide(), 1);
    Mesh* second = Mesh::create("second", index);
    second->setTexture("no/such/texture.png");
    // Comparing pointers proves that both routes share one cached object instead of creating a
    // dummy for each mesh.
    EXPECT_EQ(second->getTexture(), dummy);
}

// The mesh owns the choice of texture and blend, and setMaterial copies both into the material's
// pass and state block on every call, even when the material is unchanged.
TEST_F(MeshTest, SetMaterialBindsTexturesAndBlendEveryTime) {
    RawMeshData raw = threeAttributeMesh(80);
    raw.partIndices = {{0, 1, 2}};
    MeshIndexData* index = MeshVertexData::create(raw)->getMeshIndexDataByIndex(0);
    Mesh* mesh = Mesh::create("m", index);
    Texture2D* red = Director::getInstance()->getTextureCache()->addImage("textures/red.png");
    ASSERT_NE(red, nullptr);
    mesh->setTexture(red);  // before any material: stored, applied when one arrives
    mesh->setBlendFunc(BlendFunc::ADDITIVE);
    Sprite3DMaterial* material = Sprite3DMaterial::createBuiltInMaterial(MaterialType::DIFFUSE, false);
    ASSERT_NE(material, nullptr);
    mesh->setMaterial(material);
    Pass* pass = material->getTechnique()->getPassByIndex(0);
    EXPECT_EQ(pass->getTexture(), red);
    EXPECT_EQ(material->getStateBlock()->getBlendSrc(), BlendFunc::ADDITIVE.src);
    ASSERT_NE(pass->getVertexAttributeBinding(), nullptr);
    // Bit 6 stands for attribute index 6, the normals declared by threeAttributeMesh, so the
    // binding was built from this mesh's own attributes.
    EXPECT_EQ(pass->getVertexAttributeBinding()->getVertexAttribsFlags() & (1u << 6), 1u << 6);

    // Someone changes the pass behind the mesh's back; setting the same material again
    // re-applies the mesh's own texture and blend.
    pass->setTexture(nullptr);
    material->getStateBlock()->setBlendFunc(BlendFunc::DISABLE);
    mesh->setMaterial(material);
    // The pass pointer was fetched before the second setMaterial, so this also shows that the call
    // updates the existing pass.
    EXPECT_EQ(pass->getTexture(), red);
    EXPECT_EQ(material->getStateBlock()->getBlendDst(), BlendFunc::ADDITIVE.dst);
}

// Two meshes that share index data and program state have equal material ids until their blend
// functions differ.
TEST_F(MeshTest, MaterialIdFollowsTheMeshBlend) {
    RawMeshData raw = threeAttributeMesh(80);
    raw.partIndices = {{0, 1, 2}};
    MeshIndexData* index = MeshVertexData::create(raw)->getMeshIndexDataByIndex(0);
    // One state serves both meshes so that blend is the one thing left to tell the ids apart.
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_3D_POSITION_NORMAL_TEXTURE);
    Mesh* a = Mesh::create("a", index);
    Mesh* b = Mesh::create("b", index);
    a->setGLProgramState(state);
    b->setGLProgramState(state);
    EXPECT_EQ(a->getMeshCommand().getMaterialID(), b->getMeshCommand().getMaterialID());
    b->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_NE(a->getMeshCommand().getMaterialID(), b->getMeshCommand().getMaterialID());
}

// Counting the calls: true on an already visible mesh gives 0, the first false 1, the repeated
// false still 1, and the final true 2.
TEST_F(MeshTest, VisibilityCallbackFiresOnChangesOnly) {
    RawMeshData raw = threeAttributeMesh(80);
    raw.partIndices = {{0, 1, 2}};
    Mesh* mesh = Mesh::create("m", MeshVertexData::create(raw)->getMeshIndexDataByIndex(0));
    int calls = 0;
    mesh->setVisibleChangedCallback([&calls] { ++calls; });
    mesh->setVisible(true);
    mesh->setVisible(false);
    mesh->setVisible(false);
    mesh->setVisible(true);
    EXPECT_EQ(calls, 2);
}

// Materials of one type share the cached program and the technique name, but each call returns its
// own material with its own program state.
TEST_F(MeshTest, BuiltInMaterialsAreClonesOverTheirPrograms) {
    // The two NOTEX rows ask for skinning yet expect the unskinned program: the flag makes no
    // difference for those types.
    struct Case {
        MaterialType type;
        bool skinned;
        const char* program;
    } cases[] = {
        {MaterialType::UNLIT, false, GLProgram::SHADER_NAME_3D_POSITION_TEXTURE},
        {MaterialType::UNLIT, true, GLProgram::SHADER_NAME_3D_SKINPOSITION_TEXTURE},
        {MaterialType::UNLIT_NOTEX, true, GLProgram::SHADER_NAME_3D_POSITION},
        {MaterialType::DIFFUSE, false, GLProgram::SHADER_NAME_3D_POSITION_NORMAL_TEXTURE},
        {MaterialType::DIFFUSE, true, GLProgram::SHADER_NAME_3D_SKINPOSITION_NORMAL_TEXTURE},
        {MaterialType::DIFFUSE_NOTEX, true, GLProgram::SHADER_NAME_3D_POSITION_NORMAL},
        {MaterialType::BUMPED_DIFFUSE, false, GLProgram::SHADER_NAME_3D_POSITION_BUMPEDNORMAL_TEXTURE},
        {MaterialType::BUMPED_DIFFUSE, true, GLProgram::SHADER_NAME_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE},
    };
    for (const Case& c : cases) {
        Sprite3DMaterial* one = Sprite3DMaterial::createBuiltInMaterial(c.type, c.skinned);
        Sprite3DMaterial* two = Sprite3DMaterial::createBuiltInMaterial(c.type, c.skinned);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(one, two);
        EXPECT_EQ(one->getMaterialType(), c.type);
        EXPECT_EQ(one->getTechnique()->getName(), two->getTechnique()->getName());
        GLProgramState* state = one->getTechnique()->getPassByIndex(0)->getGLProgramState();
        EXPECT_EQ(state->getGLProgram(), GLProgramCache::getInstance()->getGLProgram(c.program)) << c.program;
        // A shared state would let a change made through one material show up in the other.
        EXPECT_NE(state, two->getTechnique()->getPassByIndex(0)->getGLProgramState());
    }
    // VERTEX_LIT has no built-in material, and a number cast to the enum is answered with null as
    // well, so callers must check the result.
    EXPECT_EQ(Sprite3DMaterial::createBuiltInMaterial(MaterialType::VERTEX_LIT, false), nullptr);
    EXPECT_EQ(Sprite3DMaterial::createBuiltInMaterial(static_cast<MaterialType>(9), false), nullptr);
}

TEST_F(MeshTest, MissingProgramGivesNoMaterialAndReleaseRebuilds) {
    // Built-in materials are kept between calls; without this release, one built by an earlier
    // test could be cloned and the emptied cache entry below would go unnoticed.
    Sprite3DMaterial::releaseBuiltInMaterial();
    GLProgramCache::getInstance()->addGLProgram(nullptr, GLProgram::SHADER_NAME_3D_POSITION);
    EXPECT_EQ(Sprite3DMaterial::createBuiltInMaterial(MaterialType::UNLIT_NOTEX, false), nullptr);
    // A type whose program is still cached is built again after the release.
    EXPECT_NE(Sprite3DMaterial::createBuiltInMaterial(MaterialType::UNLIT, false), nullptr);
}

} // namespace
} // namespace tessera
