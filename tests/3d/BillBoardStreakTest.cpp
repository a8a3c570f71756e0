// Billboards turned towards the visiting camera, and the 3D motion streak's points,
// fading, strip and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "3d/Terrain3DTestSupport.h"
#include "tessera/3d/TSBillBoard.h"
#include "tessera/3d/TSMotionStreak3D.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {
namespace {

using testing::near;
using testing::Px;

// Renders small scenes to check quads that turn towards the camera and a ribbon that trails a
// moving point. The billboard tests run a frame, because the turn is computed when a camera visits
// the node, and then read the columns of the resulting matrix: 0 to 2 are the scaled axes, 3 is
// the position. Most streak tests need no scene: they alternate setPosition3D, which moves the
// head, with update, which ages the points and may add one, and then inspect the vertex arrays.
// The last test draws the ribbon and counts batches and vertices.
Vec3 billBoardColumn(const Mat4& m, int c) { return Vec3(m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]); }

// Remembers the transform its draw receives.
class BillBoardProbeNode : public Node {
public:
    static BillBoardProbeNode* create() {
        auto* node = new BillBoardProbeNode();
        node->init();
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4& transform, uint32_t) override {
        seen = transform;
        // The counter is shared by all probes and is not reset, so only the order between two
        // probes means anything, not the value itself.
        order = ++s_counter;
    }
    Mat4 seen;
    int order = 0;
    static int s_counter;
};
int BillBoardProbeNode::s_counter = 0;

class BillBoardTest : public testing::Terrain3DFrame {};

TEST_F(BillBoardTest, FacesTheCameraKeepingScaleAnchorAndPosition) {
    Scene* scene = sceneLookingAt(Vec3(10, 4, 10), Vec3(0, 0, 0));
    BillBoard* board = BillBoard::create("textures/red.png");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getMode(), BillBoard::Mode::TOWARD_VIEW_POINT);
    board->setScaleX(2);
    board->setScaleY(3);
    board->setPosition3D(Vec3(1, 0, -1));
    addSeen(scene, board);
    runOneFrame(scene);
    const Mat4& b = board->getBillboardTransform();
    // Scale along each axis survives the turn.
    EXPECT_NEAR(billBoardColumn(b, 0).length(), 2.0f, 1e-4f);
    EXPECT_NEAR(billBoardColumn(b, 1).length(), 3.0f, 1e-4f);
    // The face's normal (column 2) points at the camera from the anchor's place.
    const Vec3 anchor = Vec3(b.m[12], b.m[13], b.m[14]) + billBoardColumn(b, 0) * 2.0f + billBoardColumn(b, 1) * 2.0f;
    // The anchor's place is the matrix origin plus two units along each of the first two columns,
    // since the middle of the 4 x 4 picture is (2, 2). The columns already carry the scale.
    Vec3 toCamera = Vec3(10, 4, 10) - anchor;
    toCamera.normalize();
    Vec3 normal = billBoardColumn(b, 2);
    normal.normalize();
    // A dot product of 1 also fixes the sense: a face turned away from the camera would give -1.
    EXPECT_NEAR(normal.dot(toCamera), 1.0f, 1e-3f);
    // The pivot is the anchor point: the content centre stays at the node's position.
    EXPECT_NEAR(anchor.x, 1.0f, 1e-3f);
    EXPECT_NEAR(anchor.z, -1.0f, 1e-3f);
}

// In this mode the turn depends on the camera's orientation and not on the board's place, so two
// boards far apart share their axes.
TEST_F(BillBoardTest, AgainstTheViewDirectionAllFacesAreParallel) {
    Scene* scene = sceneLookingAt(Vec3(0, 5, 20), Vec3(0, 0, 0));
    BillBoard* left = BillBoard::create("textures/red.png", BillBoard::Mode::AGAINST_VIEW_DIRECTION);
    BillBoard* right = BillBoard::create("textures/red.png", BillBoard::Mode::AGAINST_VIEW_DIRECTION);
    left->setPosition3D(Vec3(-8, 0, 0));
    right->setPosition3D(Vec3(8, 0, -5));
    addSeen(scene, left);
    addSeen(scene, right);
    runOneFrame(scene);
    // Column 3 is left out because it holds the position, which differs between the boards.
    for (int c = 0; c < 3; ++c) {
        const Vec3 a = billBoardColumn(left->getBillboardTransform(), c);
        const Vec3 b = billBoardColumn(right->getBillboardTransform(), c);
        EXPECT_NEAR(a.distance(b), 0.0f, 1e-4f) << c;
    }
    // The same boards in the other mode each aim at the camera's position, so after another frame
    // their normals diverge.
    left->setMode(BillBoard::Mode::TOWARD_VIEW_POINT);
    right->setMode(BillBoard::Mode::TOWARD_VIEW_POINT);
    Director::getInstance()->mainLoop();
    EXPECT_GT(billBoardColumn(left->getBillboardTransform(), 2).distance(billBoardColumn(right->getBillboardTransform(), 2)),
              0.1f);
}

TEST_F(BillBoardTest, ChildrenGetTheTurnedTransformInZOrderAndItDrawsAsATransparent3DCommand) {
    Scene* scene = sceneLookingAt(Vec3(0, 0, 30), Vec3(0, 0, 0));
    BillBoard* board = BillBoard::create("textures/red.png");
    board->setScale(4.0f);
    BillBoardProbeNode* before = BillBoardProbeNode::create();
    BillBoardProbeNode* after = BillBoardProbeNode::create();
    // Added in the reverse of their z order, so that insertion order alone would fail the
    // comparison.
    board->addChild(after, 1);
    board->addChild(before, -1);
    addSeen(scene, board);
    runOneFrame(scene);
    EXPECT_LT(before->order, after->order);
    // A child's parent transform is the turned matrix of the billboard, not the board's own
    // unturned node transform.
    const Mat4 expected = board->getBillboardTransform() * after->getNodeToParentTransform();
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(after->seen.m[k], expected.m[k], 1e-4f);
    // Drawn: the red face at the centre of the view.
    EXPECT_TRUE(near(px(kWidth / 2, kHeight / 2), Px{255, 0, 0, 255}));
}

TEST_F(BillBoardTest, WithoutAVisitingCameraThePlainTransformStays) {
    BillBoard* board = BillBoard::create("textures/red.png");
    board->setPosition3D(Vec3(3, 4, 5));
    // A precondition: between frames no camera is visiting, which lets the direct visit below take
    // the path without a turn.
    ASSERT_EQ(Camera::getVisitingCamera(), nullptr);
    board->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    EXPECT_FLOAT_EQ(board->getBillboardTransform().m[12], 3.0f - 2.0f);  // anchor (0.5, 0.5) of 4 x 4
    EXPECT_FLOAT_EQ(board->getBillboardTransform().m[0], 1.0f);
    EXPECT_EQ(BillBoard::create("missing.png"), nullptr);
}

// The streak's colour is green and its texture red, which matters once it is drawn. A negative
// minimum segment asks for one derived from the stroke.
class MotionStreak3DTest : public testing::Terrain3DFrame {
protected:
    MotionStreak3D* streak(float fade = 1.0f, float minSeg = -1.0f, float stroke = 10.0f) {
        return MotionStreak3D::create(fade, minSeg, stroke, Color3B(0, 255, 0), "textures/red.png");
    }
};

TEST_F(MotionStreak3DTest, CapacityComesFromTheFadeAndBadFadesAreRefused) {
    MotionStreak3D* one = streak(1.0f);
    ASSERT_NE(one, nullptr);
    // The capacity is 60 points per second of fade plus 2, here 60 + 2.
    EXPECT_EQ(one->getCapacity(), 62u);
    // Infinity and NaN are tried as well, since neither yields a usable point count and NaN slips
    // past a plain comparison with 0.
    for (float fade : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        EXPECT_EQ(streak(fade), nullptr) << fade;
    }
}

TEST_F(MotionStreak3DTest, OnlyTheHeadMovesAndNothingIsAddedBeforeIt) {
    MotionStreak3D* s = streak();
    s->update(0.016f);
    EXPECT_EQ(s->getPointCount(), 0u);
    s->setPosition3D(Vec3(1, 2, 3));
    EXPECT_TRUE(s->isStartingPositionInitialized());
    // The z given to the setter does not come back from the getter, which reports 0.
    EXPECT_EQ(s->getPosition3D(), Vec3(1, 2, 0));
    EXPECT_EQ(s->getPosition(), Vec2(1, 2));
    // Opacity and rotation are fixed for this node: the setters have no effect and the getters
    // keep returning zero.
    s->setOpacity(10);
    EXPECT_EQ(s->getOpacity(), 0);
    s->setRotation3D(Vec3(40, 0, 0));
    EXPECT_EQ(s->getRotation3D(), Vec3::ZERO);
}

TEST_F(MotionStreak3DTest, SegmentsFadingCompactionAndTextureCoordinates) {
    MotionStreak3D* s = streak(1.0f, -1.0f, 10.0f);  // minimum segment 10 / 5 = 2
    s->setSweepAxis(Vec3(0, 0, 1));
    s->setPosition3D(Vec3(0, 0, 0));
    // A zero step lets points be added without ageing the existing ones.
    s->update(0.0f);
    ASSERT_EQ(s->getPointCount(), 1u);
    s->setPosition3D(Vec3(1, 0, 0));  // 1 < 2: no point
    s->update(0.0f);
    EXPECT_EQ(s->getPointCount(), 1u);
    s->setPosition3D(Vec3(2.5f, 0, 0));
    s->update(0.0f);
    ASSERT_EQ(s->getPointCount(), 2u);
    // The strip: each point's two vertices half the stroke along the sweep axis.
    EXPECT_EQ(s->getVertex(2), Vec3(2.5f, 0, 5));
    EXPECT_EQ(s->getVertex(3), Vec3(2.5f, 0, -5));
    // Vertex 3 is the second side of point 1, hence u = 1; v is the point's index over the point
    // count, 1 / 2.
    EXPECT_EQ(s->getTexCoord(3), Vec2(1.0f, 0.5f));
    EXPECT_EQ(s->getTexCoord(0), Vec2(0.0f, 0.0f));
    EXPECT_EQ(s->getVertexColor(2)[1], 255);

    // Half the fade: alpha halves.
    s->setPosition3D(Vec3(5, 0, 0));
    s->update(0.5f);
    ASSERT_EQ(s->getPointCount(), 3u);
    // 0.5 x 255 = 127.5, cut to 127. The point added in this update is not aged by it and keeps
    // 255.
    EXPECT_EQ(s->getVertexColor(0)[3], 127);
    EXPECT_EQ(s->getVertexColor(5)[3], 255);
    // The two old points die; the newest moves down to slot 0 with its vertices.
    s->setPosition3D(Vec3(5.5f, 0, 0));  // too close to add
    // The first two points reach 0.5 + 0.6 = 1.1 s, beyond the fade of 1 s, while the third is
    // only 0.6 s old.
    s->update(0.6f);
    ASSERT_EQ(s->getPointCount(), 1u);
    EXPECT_EQ(s->getVertex(0), Vec3(5, 0, 5));
    EXPECT_EQ(s->getVertexColor(1)[3], 101);  // integer part of 0.3999 x 255
    // With a single point left, v is 0 / 1 = 0.
    EXPECT_EQ(s->getTexCoord(1), Vec2(1.0f, 0.0f));

    // Tinting rewrites the colour of existing points but must leave their faded alpha.
    s->tintWithColor(Color3B(9, 8, 7));
    EXPECT_EQ(s->getVertexColor(1)[0], 9);
    EXPECT_EQ(s->getVertexColor(1)[3], 101);  // integer part of 0.3999 x 255
    s->reset();
    EXPECT_EQ(s->getPointCount(), 0u);
}

TEST_F(MotionStreak3DTest, TheCapacityBoundsTheRibbon) {
    MotionStreak3D* s = streak(0.05f, 0.0f, 2.0f);  // 3 + 2 points
    ASSERT_EQ(s->getCapacity(), 5u);
    // The 20 steps add up to 0.02 s, less than the fade of 0.05 s, so no point dies of age and
    // only the capacity can hold the count at 5.
    for (int i = 0; i < 20; ++i) {
        s->setPosition3D(Vec3(float(i), 0, 0));
        s->update(0.001f);
        ASSERT_LE(s->getPointCount(), 5u);
    }
    EXPECT_EQ(s->getPointCount(), 5u);
}

TEST_F(MotionStreak3DTest, DrawsOneStripAndNothingWithoutTextureOrSecondPoint) {
    Scene* scene = sceneLookingAt(Vec3(0, 0, 30), Vec3(0, 0, 0));
    MotionStreak3D* s = streak(1.0f, 0.0f, 10.0f);
    addSeen(scene, s);
    s->setPosition3D(Vec3(-10, 0, 0));
    runOneFrame(scene);
    Director::getInstance()->mainLoop();  // the first update once it runs
    ASSERT_EQ(s->getPointCount(), 1u);
    Renderer* renderer = Director::getInstance()->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);  // a single point draws nothing
    s->setPosition3D(Vec3(10, 0, 0));
    Director::getInstance()->mainLoop();
    ASSERT_EQ(s->getPointCount(), 2u);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // Two points with two vertices each.
    EXPECT_EQ(renderer->getDrawnVertices(), 4);
    // Red texture times the green node colour: black, with alpha; so tint white and look.
    s->tintWithColor(Color3B(255, 255, 255));
    Director::getInstance()->mainLoop();
    const Px centre = px(kWidth / 2, kHeight / 2);
    // The bounds are loose because the ribbon has already faded a little when it is drawn.
    EXPECT_GT(centre[0], 150);
    EXPECT_LT(centre[1], 60);
    // The points are still there; the missing texture alone stops the drawing.
    s->setTexture(nullptr);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
}

} // namespace
} // namespace tessera
