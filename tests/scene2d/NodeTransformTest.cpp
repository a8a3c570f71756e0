/*
 * Checks the geometry a Node works out: local and world matrices, conversions between spaces,
 * matrices kept across visits, normalized positions, and opacity and colour passed from parent to
 * child. Expected values are either worked by hand and compared through apply and expectNear, or
 * composed with glm and compared through expectMatNear. The visit tests drive visit directly on
 * ProbeNode trees; a visit uses up the pending flags, so the order of setters and visits decides
 * what the next draw receives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#define GLM_FORCE_RADIANS
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

// Absolute tolerance for points. Whole matrices are compared with the wider 1e-3 in expectMatNear.
constexpr float kEps = 1e-4f;

// Counts local-matrix requests and records the flags each draw receives.
class ProbeNode : public Node {
public:
    static ProbeNode* create() {
        // The reference from new passes to the current pool through autorelease, so a caller owns
        // nothing and must retain the node to keep it beyond the pool.
        auto* node = new ProbeNode();
        node->init();
        node->autorelease();
        return node;
    }
    // The request is counted before the base class answers, so a cached matrix counts as much as a
    // recomputed one.
    const Mat4& getNodeToParentTransform() const override {
        ++matrixRequests;
        return Node::getNodeToParentTransform();
    }
    // Nothing is rendered. One entry is pushed for each draw, so the size of drawFlags is also the
    // number of draws, and entry n belongs to draw n.
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override {
        drawFlags.push_back(flags);
        lastDrawTransform = transform;
    }
    // Gives tests the model-view the node holds even when it was not drawn, which
    // lastDrawTransform cannot show.
    const Mat4& modelView() const { return _modelViewTransform; }

    // Mutable because the override that increments it is const.
    mutable int matrixRequests = 0;
    std::vector<uint32_t> drawFlags;
    Mat4 lastDrawTransform;
};

class NodeTransformTest : public ::testing::Test {
protected:
    // Lives as long as one test, so the nodes created in the test body stay valid until it ends.
    AutoreleasePool pool;
};

// Treats p as a point: w is 1, so the translation takes part, and the resulting z is dropped.
Vec2 apply(const Mat4& m, Vec2 p) {
    Vec3 out;
    m.transformVector(p.x, p.y, 0.0f, 1.0f, &out);
    return Vec2(out.x, out.y);
}

void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, kEps);
    EXPECT_NEAR(actual.y, expected.y, kEps);
}

// Element i sits in column i / 4, row i % 4, so a failure at element 12 means a wrong x
// translation.
void expectMatNear(const Mat4& actual, const glm::mat4& expected) {
    const float* e = glm::value_ptr(expected);  // column-major, like Mat4
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], e[i], 1e-3f) << "element " << i;
}

// Copies the sixteen floats without transposing, which is right because both types store columns
// one after another.
glm::mat4 toGlm(const Mat4& m) { return glm::make_mat4(m.m); }

}  // namespace

TEST_F(NodeTransformTest, AnchoredNodeConvertsAndBoundsAsWorkedByHand) {
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    // Half of 100 × 50 puts the anchor at (50, 25) in points, and the anchor is what lands on the
    // position. The node's origin is therefore at (200 − 50, 200 − 25) = (150, 175).
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(200, 200);

    expectNear(node->convertToWorldSpace(Vec2(0, 0)), Vec2(150, 175));
    // The AR variant measures from the anchor, so its zero point is the position itself.
    expectNear(node->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(200, 200));
    Rect box = node->getBoundingBox();
    EXPECT_TRUE(box.equals(Rect(150, 175, 100, 50)))
        << box.origin.x << "," << box.origin.y << " " << box.size.width << "x" << box.size.height;
    expectNear(node->getAnchorPointInPoints(), Vec2(50, 25));

    // Scaling works about the anchor: the offset (50, 25) doubles to (100, 50), which moves the
    // origin to (100, 150) while the anchor stays at (200, 200).
    node->setScale(2);
    expectNear(node->convertToWorldSpace(Vec2(0, 0)), Vec2(100, 150));

    node->setScale(1);
    // The origin now takes the anchor's place at the position, so the offset drops out.
    node->ignoreAnchorPointForPosition(true);
    expectNear(node->convertToWorldSpace(Vec2(0, 0)), Vec2(200, 200));
}

TEST_F(NodeTransformTest, RotationIsClockwiseAndSkewRotationsBendOneAxis) {
    Node* node = Node::create();
    // With y pointing up, a clockwise quarter turn takes the x axis to −y.
    node->setRotation(90);
    expectNear(apply(node->getNodeToParentTransform(), Vec2(1, 0)), Vec2(0, -1));

    Node* skewed = Node::create();
    // The X angle alone turns only the y axis: (0, 1) goes to (sin 30°, cos 30°), while (1, 0)
    // stays where it is.
    skewed->setRotationSkewX(30);
    expectNear(apply(skewed->getNodeToParentTransform(), Vec2(1, 0)), Vec2(1, 0));
    expectNear(apply(skewed->getNodeToParentTransform(), Vec2(0, 1)), Vec2(0.5f, 0.8660254f));
}

TEST_F(NodeTransformTest, SetRotationComparesWithTheFirstZAngleOnly) {
    Node* node = Node::create();
    node->setRotationSkewY(10);
    // The X angle is already 0, so the call counts as no change and the Y angle keeps its 10
    // degrees.
    node->setRotation(0);
    EXPECT_EQ(node->getRotationSkewX(), 0.0f);
    EXPECT_EQ(node->getRotationSkewY(), 10.0f);
}

TEST_F(NodeTransformTest, QuaternionAndAnglesStayInStep) {
    Node* node = Node::create();
    // Three different angles, so swapped axes or another rotation order would show after the trip
    // through the quaternion.
    node->setRotation3D(Vec3(20, 30, 40));
    Quaternion q = node->getRotationQuat();

    Node* other = Node::create();
    other->setRotationQuat(q);
    Vec3 angles = other->getRotation3D();
    EXPECT_NEAR(angles.x, 20, 1e-3f);
    EXPECT_NEAR(angles.y, 30, 1e-3f);
    EXPECT_NEAR(angles.z, 40, 1e-3f);
    // The Z angle from the quaternion goes to both skew angles. They must match exactly, as a
    // difference would bend the axes in the local matrix.
    EXPECT_EQ(other->getRotationSkewX(), other->getRotationSkewY());
    expectMatNear(other->getNodeToParentTransform(), toGlm(node->getNodeToParentTransform()));
}

// Without skew the local matrix is T(position) · Rz · Ry · Rx · S · T(−anchor in points),
// rotations about Z being clockwise; glm builds it independently.
TEST_F(NodeTransformTest, LocalMatrixMatchesAnIndependentComposition) {
    struct Case {
        Vec3 position;
        Vec2 anchor;
        Size size;
        Vec3 scale;
        Vec3 rotation;  // degrees: about X, about Y, Z (clockwise)
    };
    // The first case must give the identity. The third mirrors y with a negative scale and puts
    // the anchor on the top edge; the last turns about all three axes, so the order of the
    // rotations matters.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0}, {0, 0}, {1, 1, 1}, {0, 0, 0}},
        {{10, -20, 0}, {0.5f, 0.5f}, {40, 30}, {1, 1, 1}, {0, 0, 45}},
        {{3, 4, 5}, {0.25f, 1}, {8, 12}, {2, -0.5f, 3}, {0, 0, -120}},
        {{-7, 2, 1}, {0.5f, 0.5f}, {100, 50}, {1.5f, 1.5f, 1}, {30, 0, 0}},
        {{1, 1, 1}, {1, 0}, {20, 10}, {0.5f, 2, 1}, {10, 25, 60}},
    };
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setContentSize(c.size);
        node->setAnchorPoint(c.anchor);
        node->setPosition3D(c.position);
        node->setScaleX(c.scale.x);
        node->setScaleY(c.scale.y);
        node->setScaleZ(c.scale.z);
        node->setRotation3D(c.rotation);

        // Each glm call multiplies on the right, so a point meets them from the bottom up: the
        // anchor shift first, the position last.
        glm::mat4 m(1.0f);
        m = glm::translate(m, glm::vec3(c.position.x, c.position.y, c.position.z));
        // A positive glm angle about +Z turns counter-clockwise, hence the minus sign. The X and Y
        // angles need none.
        m = glm::rotate(m, glm::radians(-c.rotation.z), glm::vec3(0, 0, 1));
        m = glm::rotate(m, glm::radians(c.rotation.y), glm::vec3(0, 1, 0));
        m = glm::rotate(m, glm::radians(c.rotation.x), glm::vec3(1, 0, 0));
        m = glm::scale(m, glm::vec3(c.scale.x, c.scale.y, c.scale.z));
        m = glm::translate(m, glm::vec3(-c.anchor.x * c.size.width, -c.anchor.y * c.size.height, 0));
        SCOPED_TRACE(::testing::Message() << "rotation " << c.rotation.x << "," << c.rotation.y
                                          << "," << c.rotation.z);
        expectMatNear(node->getNodeToParentTransform(), m);
    }
}

TEST_F(NodeTransformTest, SkewShearsAboutTheAnchor) {
    Node* node = Node::create();
    // tan 45° is 1, so a point at height 1 shifts sideways by 1, and points on the x axis stay.
    node->setSkewX(45);
    expectNear(apply(node->getNodeToParentTransform(), Vec2(0, 1)), Vec2(1, 1));
    expectNear(apply(node->getNodeToParentTransform(), Vec2(1, 0)), Vec2(1, 0));

    // With an anchor and a scale: T(position) · S · K · T(−anchor in points).
    Node* anchored = Node::create();
    anchored->setContentSize(Size(40, 20));
    anchored->setAnchorPoint(Vec2(0.5f, 0.5f));
    anchored->setPosition(100, 50);
    anchored->setScale(2, 3);
    anchored->setSkewX(20);
    anchored->setSkewY(-10);
    glm::mat4 k(1.0f);
    k[1][0] = std::tan(glm::radians(20.0f));   // column 1, row 0
    k[0][1] = std::tan(glm::radians(-10.0f));  // column 0, row 1
    // The shear stands to the right of the scale, so its shift is scaled too: the direction (0, 1)
    // becomes (2 · tan 20°, 3), about (0.73, 3). The last factor is the anchor, half of 40 × 20.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(100, 50, 0)) *
                  glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 1)) * k *
                  glm::translate(glm::mat4(1.0f), glm::vec3(-20, -10, 0));
    expectMatNear(anchored->getNodeToParentTransform(), m);
}

TEST_F(NodeTransformTest, AdditionalTransformAppliesFirst) {
    Node* node = Node::create();
    node->setPosition(10, 0);
    AffineTransform doubleX{2, 0, 0, 1, 0, 0};
    // (1, 1) is doubled to (2, 1) before the position adds 10, giving (12, 1). In the other order
    // it would be (22, 1).
    node->setAdditionalTransform(doubleX);
    expectNear(apply(node->getNodeToParentTransform(), Vec2(1, 1)), Vec2(12, 1));
    // The cast selects the Mat4 pointer overload. Null takes the extra transform away, leaving 1 +
    // 10 = 11.
    node->setAdditionalTransform(static_cast<Mat4*>(nullptr));
    expectNear(apply(node->getNodeToParentTransform(), Vec2(1, 1)), Vec2(11, 1));
}

TEST_F(NodeTransformTest, StoredLocalMatrixHoldsUntilTheNextPlacementSetter) {
    Node* node = Node::create();
    Mat4 custom;
    Mat4::createTranslation(5, 6, 0, &custom);
    // The inverse must follow the stored matrix as well, so (5, 6) maps back to the origin.
    node->setNodeToParentTransform(custom);
    expectNear(apply(node->getNodeToParentTransform(), Vec2(0, 0)), Vec2(5, 6));
    expectNear(apply(node->getParentToNodeTransform(), Vec2(5, 6)), Vec2(0, 0));
    // The setter replaces the stored matrix instead of adding to it: the origin goes to (1, 2),
    // not (6, 8).
    node->setPosition(1, 2);
    expectNear(apply(node->getNodeToParentTransform(), Vec2(0, 0)), Vec2(1, 2));
}

TEST_F(NodeTransformTest, ParentChainAndRoundTripThroughWorldSpace) {
    Node* root = Node::create();
    Node* mid = Node::create();
    Node* leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setPosition(30, 40);
    root->setRotation(25);
    mid->setScale(1.5f, 0.75f);
    mid->setPosition(-5, 12);
    mid->setContentSize(Size(10, 10));
    mid->setAnchorPoint(Vec2(0.3f, 0.6f));
    leaf->setPosition(7, 3);
    leaf->setRotation(-60);

    // The root stands leftmost because a leaf point passes through the leaf's matrix first and the
    // root's last.
    glm::mat4 expected = toGlm(root->getNodeToParentTransform()) *
                         toGlm(mid->getNodeToParentTransform()) *
                         toGlm(leaf->getNodeToParentTransform());
    expectMatNear(leaf->getNodeToWorldTransform(), expected);
    // With an ancestor given, the chain stops below it: the root's own matrix takes no part.
    expectMatNear(leaf->getNodeToParentTransform(root),
                  toGlm(mid->getNodeToParentTransform()) * toGlm(leaf->getNodeToParentTransform()));
    expectMatNear(leaf->getWorldToNodeTransform(), glm::inverse(expected));

    AffineTransform affine = leaf->getNodeToWorldAffineTransform();
    const float* e = glm::value_ptr(expected);
    // The affine form keeps the x and y rows of columns 0, 1 and 3, which are elements 0, 1, 4, 5,
    // 12 and 13.
    EXPECT_NEAR(affine.a, e[0], kEps);
    EXPECT_NEAR(affine.b, e[1], kEps);
    EXPECT_NEAR(affine.c, e[4], kEps);
    EXPECT_NEAR(affine.d, e[5], kEps);
    EXPECT_NEAR(affine.tx, e[12], 1e-3f);
    EXPECT_NEAR(affine.ty, e[13], 1e-3f);

    for (Vec2 p : {Vec2(0, 0), Vec2(3.5f, -8), Vec2(100, 250)}) {
        expectNear(leaf->convertToNodeSpace(leaf->convertToWorldSpace(p)), p);
        expectNear(leaf->convertToNodeSpaceAR(leaf->convertToWorldSpaceAR(p)), p);
    }
}

TEST_F(NodeTransformTest, ZeroScaleCachesTheSingularMatrixAsItsOwnInverse) {
    Node* node = Node::create();
    node->setPosition(10, 20);
    // Both axes collapse, so the matrix has no inverse and sends any point of the plane to the
    // position (10, 20).
    node->setScale(0);
    const Mat4 local = node->getNodeToParentTransform();
    const Mat4& inverse = node->getParentToNodeTransform();
    // Exact comparison, since the elements are taken over and not computed.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(inverse.m[i], local.m[i]);
    // Conversions do not fail: the world point goes through the same matrix.
    expectNear(node->convertToNodeSpace(Vec2(3, 4)), Vec2(10, 20));
}

TEST_F(NodeTransformTest, UnchangedNodeRecomputesNoMatrixOnTheNextFrame) {
    ProbeNode* node = ProbeNode::create();
    Renderer* renderer = Director::getInstance()->getRenderer();
    node->setPosition(5, 5);

    // A new node starts with both flags pending, although this one was never given a size.
    node->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->matrixRequests, 1);
    ASSERT_EQ(node->drawFlags.size(), 1u);
    EXPECT_EQ(node->drawFlags[0], FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY);

    node->setPosition(5, 5);  // same value: no flags
    node->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->matrixRequests, 1);
    EXPECT_EQ(node->drawFlags[1], 0u);

    // The first call marks the node and the second changes nothing, but it must not take the mark
    // back. One visit then asks for one matrix.
    node->setPosition(6, 5);
    node->setPosition(6, 5);
    node->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(node->matrixRequests, 2);
    EXPECT_EQ(node->drawFlags[2], FLAGS_TRANSFORM_DIRTY);
    expectNear(apply(node->lastDrawTransform, Vec2(0, 0)), Vec2(6, 5));
}

TEST_F(NodeTransformTest, ParentFlagsForceTheChildsModelViewWithoutItsLocalMatrix) {
    ProbeNode* parent = ProbeNode::create();
    ProbeNode* child = ProbeNode::create();
    parent->addChild(child);
    child->setPosition(1, 0);
    Renderer* renderer = Director::getInstance()->getRenderer();
    // Uses up the flags both nodes start with, so the next visit shows only what the parent's move
    // causes.
    parent->visit(renderer, Mat4::IDENTITY, 0);
    const int childRequests = child->matrixRequests;

    parent->setPosition(100, 0);
    // The child itself has not changed; the parent's flag passed down makes it redo its
    // model-view, 100 + 1 = 101.
    parent->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->drawFlags.back() & FLAGS_TRANSFORM_DIRTY, FLAGS_TRANSFORM_DIRTY);
    expectNear(apply(child->modelView(), Vec2(0, 0)), Vec2(101, 0));
    // The child's model-view was redone from its cached local matrix.
    EXPECT_EQ(child->matrixRequests, childRequests + 1);
}

TEST_F(NodeTransformTest, VisibilityFlagsAndHiddenSubtreesAreSkipped) {
    ProbeNode* parent = ProbeNode::create();
    ProbeNode* child = ProbeNode::create();
    parent->addChild(child);
    Renderer* renderer = Director::getInstance()->getRenderer();
    parent->visit(renderer, Mat4::IDENTITY, 0);

    parent->setVisible(false);
    // The move is stored but the hidden parent's visit does not reach the child, so its model-view
    // still shows the old place.
    child->setPosition(50, 50);
    parent->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(parent->drawFlags.size(), 1u);
    EXPECT_EQ(child->drawFlags.size(), 1u);
    expectNear(apply(child->modelView(), Vec2(0, 0)), Vec2(0, 0));  // not refreshed

    // A further hidden visit must not lose the child's move, which shows only once the parent is
    // visible again.
    parent->visit(renderer, Mat4::IDENTITY, 0);
    parent->setVisible(true);
    parent->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(parent->drawFlags.back(), FLAGS_TRANSFORM_DIRTY);  // becoming visible marks it
    expectNear(apply(child->modelView(), Vec2(0, 0)), Vec2(50, 50));
}

TEST_F(NodeTransformTest, NormalizedPositionFollowsTheParentsContentSize) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->setContentSize(Size(200, 100));
    parent->addChild(child);
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    Renderer* renderer = Director::getInstance()->getRenderer();

    // The position is resolved during the visit: half of 200 × 100 is (100, 50).
    parent->visit(renderer, Mat4::IDENTITY, 0);
    expectNear(child->getPosition(), Vec2(100, 50));

    // A resize alone is enough: the next visit puts the child at half of 40 × 60.
    parent->setContentSize(Size(40, 60));
    parent->visit(renderer, Mat4::IDENTITY, 0);
    expectNear(child->getPosition(), Vec2(20, 30));

    child->setPosition(7, 8);  // back to absolute placement
    parent->setContentSize(Size(400, 600));
    parent->visit(renderer, Mat4::IDENTITY, 0);
    expectNear(child->getPosition(), Vec2(7, 8));
}

TEST_F(NodeTransformTest, OpacityCascadesAndTruncates) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    // The child's own opacity is still 255, so 255 × 128 / 255 = 128.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    child->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 64);  // 128 × 128 / 255 = 64.25
    EXPECT_EQ(child->getOpacity(), 128);

    // Without the cascade the child is no longer dimmed and shows its own 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
}

TEST_F(NodeTransformTest, ColourCascadesPerChannel) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 128, 0));
    child->setColor(Color3B(100, 255, 255));
    // Each channel is child × parent / 255: 100 × 255 / 255 = 100, 255 × 128 / 255 = 128, and 0
    // for blue.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 128, 0));
    EXPECT_EQ(child->getColor(), Color3B(100, 255, 255));
}

// A node in the middle of a cascading chain turns its own cascade off.
TEST_F(NodeTransformTest, TurningCascadeOffResetsOwnOpacityButNotOwnColour) {
    Node* top = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    top->addChild(middle);
    middle->addChild(leaf);
    for (Node* n : {top, middle}) {
        n->setCascadeOpacityEnabled(true);
        n->setCascadeColorEnabled(true);
    }
    top->setOpacity(100);
    top->setColor(Color3B(200, 200, 200));
    ASSERT_EQ(middle->getDisplayedOpacity(), 100);
    ASSERT_EQ(leaf->getDisplayedOpacity(), 100);
    ASSERT_EQ(middle->getDisplayedColor(), Color3B(200, 200, 200));

    middle->setCascadeOpacityEnabled(false);
    middle->setCascadeColorEnabled(false);
    // The middle node drops the 100 it had from the top and shows its own 255, while its displayed
    // colour keeps the 200s.
    EXPECT_EQ(middle->getDisplayedOpacity(), 255);
    EXPECT_EQ(middle->getDisplayedColor(), Color3B(200, 200, 200));
    // The leaf gets nothing from the middle node any more, so both its values return to its own
    // full ones.
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);
    EXPECT_EQ(leaf->getDisplayedColor(), Color3B(255, 255, 255));
}

TEST_F(NodeTransformTest, NewChildTakesTheCascadedValuesOnAdd) {
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setOpacity(51);
    parent->setColor(Color3B(0, 255, 51));
    Node* child = Node::create();
    // No visit is needed: addChild itself passes the values on, and a full child shows the
    // parent's exactly, as 255 × 51 / 255 = 51.
    parent->addChild(child);
    EXPECT_EQ(child->getDisplayedOpacity(), 51);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(0, 255, 51));
}
