// Bone trees, blend states and the skinning palette.
#include <gtest/gtest.h>

#include <cstring>

#include "tessera/3d/TSMeshSkin.h"
#include "tessera/3d/TSSkeleton3D.h"
#include "tessera/core/TSAutoreleasePool.h"

namespace tessera {
namespace {

// Allocates one raw node and frees nothing itself. A parent takes its children's finished
// pointers, so the nested calls in SetUp build the tree from the leaves up.
NodeData* skeletonNode(const std::string& id, std::vector<NodeData*> children, const Mat4& transform = Mat4::IDENTITY) {
    auto* node = new NodeData();
    node->id = id;
    node->transform = transform;
    node->children = std::move(children);
    return node;
}

// The offset lands in m[12], m[13] and m[14], the elements the tests read back.
Mat4 translated(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// Every test gets a fresh tree whose offsets lie on separate axes: R moves along x, A along y, C
// along z, and B not at all. A wrong or missing parent therefore shows up in one known element of
// the world matrix.
class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // R with children A and B, A with child C.
        _records.skeleton.push_back(skeletonNode(
            "R", {skeletonNode("A", {skeletonNode("C", {}, translated(0, 0, 3))}, translated(0, 2, 0)),
                  skeletonNode("B", {})},
            translated(1, 0, 0)));
        _skeleton = Skeleton3D::create(_records.skeleton);
    }
    // Declared first, so it exists before SetUp creates the skeleton and is destroyed after
    // _records.
    AutoreleasePool _pool{"skeleton test"};
    NodeDatas _records;
    Skeleton3D* _skeleton = nullptr;
};

TEST_F(SkeletonTest, BonesInPostOrderWithRestPoses) {
    ASSERT_EQ(_skeleton->getBoneCount(), 4);
    // Children come before their parent: C is 0, A 1, B 2 and R 3. Index 4 is one past the end and
    // must give null.
    const char* order[] = {"C", "A", "B", "R"};
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(_skeleton->getBoneByIndex(i)->getName(), order[i]);
    EXPECT_EQ(_skeleton->getBoneByIndex(4), nullptr);
    ASSERT_EQ(_skeleton->getRootCount(), 1);
    EXPECT_EQ(_skeleton->getRootBone(0)->getName(), "R");
    EXPECT_EQ(_skeleton->getBoneIndex(_skeleton->getBoneByName("B")), 2);
    EXPECT_EQ(_skeleton->getBoneByName("C")->getParentBone()->getName(), "A");

    // World matrices are read only after this call. C's own (0, 0, 3), A's (0, 2, 0) and R's (1,
    // 0, 0) add up to (1, 2, 3).
    _skeleton->updateBoneMatrix();
    const Mat4& c = _skeleton->getBoneByName("C")->getWorldMat();
    EXPECT_FLOAT_EQ(c.m[12], 1);
    EXPECT_FLOAT_EQ(c.m[13], 2);
    EXPECT_FLOAT_EQ(c.m[14], 3);
}

TEST_F(SkeletonTest, BlendStatesAreWeightedAndConsumed) {
    Bone3D* b = _skeleton->getBoneByName("B");
    // Only the addresses of the tags are passed, to tell two sources of animation apart.
    int tag1 = 0;
    int tag2 = 0;
    float t1[3] = {4, 0, 0};
    float t2[3] = {0, 8, 0};
    float s1[3] = {1, 1, 1};
    float s2[3] = {3, 3, 3};
    b->setAnimationValue(t1, nullptr, s1, &tag1, 0.25f);
    b->setAnimationValue(t2, nullptr, s2, &tag2, 0.5f);
    b->setAnimationValue(t2, nullptr, s2, &tag2, 0.75f);  // same tag: replaced
    ASSERT_EQ(b->getBlendStates().size(), 2u);
    _skeleton->updateBoneMatrix();
    const Mat4& world = b->getWorldMat();
    // R's translation (1, 0, 0) then 0.25 × (4, 0, 0) + 0.75 × (0, 8, 0); scale 0.25 + 2.25.
    EXPECT_FLOAT_EQ(world.m[12], 1 + 1);
    EXPECT_FLOAT_EQ(world.m[13], 6);
    EXPECT_FLOAT_EQ(world.m[0], 2.5f);
    // The update uses up the states, so each step below starts from an empty list and must set its
    // values again.
    EXPECT_TRUE(b->getBlendStates().empty());

    // One state alone counts fully, whatever its weight.
    float t3[3] = {0, 0, 5};
    // Applying the weight would give z = 0.3 × 5 = 1.5. The null scale falls back to the rest
    // scale, so the 2.5 of the previous update must not linger.
    b->setAnimationValue(t3, nullptr, nullptr, &tag1, 0.3f);
    _skeleton->updateBoneMatrix();
    EXPECT_FLOAT_EQ(b->getWorldMat().m[14], 5);
    EXPECT_FLOAT_EQ(b->getWorldMat().m[0], 1);

    // Opposite quaternions for the same turn blend to that turn, not to zero.
    float q1[4] = {0, 0, 0.7071068f, 0.7071068f};
    // Every component is the negative of q1's, so a plain sum gives 0.5 × 0.7071068 − 0.5 ×
    // 0.7071068 = 0 and loses the turn.
    float q2[4] = {0, 0, -0.7071068f, -0.7071068f};
    b->setAnimationValue(nullptr, q1, nullptr, &tag1, 0.5f);
    b->setAnimationValue(nullptr, q2, nullptr, &tag2, 0.5f);
    _skeleton->updateBoneMatrix();
    EXPECT_NEAR(b->getWorldMat().m[1], 1.0f, 1e-5f);  // x axis turned onto y

    // Weight 0 alone collapses the bone onto its parent for that update.
    b->setAnimationValue(t1, nullptr, nullptr, &tag1, 0.0f);
    _skeleton->updateBoneMatrix();
    EXPECT_FLOAT_EQ(b->getWorldMat().m[0], 0);
    // The 1 is R's x alone: with weight 0 nothing of t1's 4 arrives, and the scale is 0 as well.
    EXPECT_FLOAT_EQ(b->getWorldMat().m[12], 1);
}

TEST_F(SkeletonTest, PaletteRowsAndInverseBindPoses) {
    MeshSkin* skin = MeshSkin::create(_skeleton, {"B", "R"}, {Mat4::IDENTITY, translated(-1, 0, 0)});
    ASSERT_NE(skin, nullptr);
    // Each bone takes three Vec4 rows, so two bones make 6. Rows follow the order of the names
    // given to create, B in 0 to 2 and R from 3, not the skeleton's order.
    EXPECT_EQ(skin->getMatrixPaletteSize(), 6);
    float t[3] = {5, 0, 0};
    _skeleton->getBoneByName("B")->setAnimationValue(t, nullptr, nullptr, nullptr, 1);
    _skeleton->updateBoneMatrix();
    const Vec4* palette = skin->getMatrixPalette();
    // B: world translation (6, 0, 0), identity inverse bind pose: first row (1, 0, 0, 6).
    EXPECT_EQ(palette[0], Vec4(1, 0, 0, 6));
    EXPECT_EQ(palette[1], Vec4(0, 1, 0, 0));
    EXPECT_EQ(palette[2], Vec4(0, 0, 1, 0));
    // R: (1, 0, 0) undone by its inverse bind pose.
    EXPECT_EQ(palette[3], Vec4(1, 0, 0, 0));
    EXPECT_EQ(skin->getInvBindPose(_skeleton->getBoneByName("R")).m[12], -1);
    // C is in the skeleton but not in this skin, and such a bone answers with the identity.
    EXPECT_EQ(std::memcmp(skin->getInvBindPose(_skeleton->getBoneByName("C")).m, Mat4::IDENTITY.m, sizeof(Mat4::m)), 0);
}

// Three ways to fail: a name the skeleton lacks, fewer inverse bind poses than bones, and no
// skeleton. Leaving out an unknown bone instead would move the rows of those after it up by three.
TEST_F(SkeletonTest, SkinsThatCannotKeepTheirIndicesAreRefused) {
    EXPECT_EQ(MeshSkin::create(_skeleton, {"B", "missing"}, {Mat4::IDENTITY, Mat4::IDENTITY}), nullptr);
    EXPECT_EQ(MeshSkin::create(_skeleton, {"B", "R"}, {Mat4::IDENTITY}), nullptr);
    EXPECT_EQ(MeshSkin::create(nullptr, {}, {}), nullptr);
}

} // namespace
} // namespace tessera
