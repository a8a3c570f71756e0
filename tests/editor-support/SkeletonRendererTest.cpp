#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "SkeletonTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/editor-support/spine/TSSkeletonRenderer.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace {

using skeleton_test::atlas;
using skeleton_test::fixture;
using tessera::testing::near;
using tessera::testing::Px;

const Px kSkelYellow{255, 255, 0, 255};
const Px kSkelBlue{0, 0, 255, 255};
const Px kSkelWhite{255, 255, 255, 255};

class SkeletonRendererTest : public skeleton_test::SkeletonFrame {
protected:
    spine::SkeletonRenderer* load(const std::string& skeleton) {
        spine::SkeletonRenderer* node = spine::SkeletonRenderer::createWithFile(fixture(skeleton), atlas());
        EXPECT_NE(node, nullptr) << skeleton;
        return node;
    }
};

TEST_F(SkeletonRendererTest, RegionAndMeshOnTwoPagesDrawInPlace) {
    spine::SkeletonRenderer* node = load("twopages.json");
    ASSERT_NE(node, nullptr);
    drawAlone(node);
    // The region: an 8x8 red square centred on (12, 24); the mesh: yellow over x 36..44.
    EXPECT_TRUE(near(at(9, 21), tessera::testing::kRed));
    EXPECT_TRUE(near(at(14, 26), tessera::testing::kRed));
    EXPECT_TRUE(near(at(17, 24), tessera::testing::kBlack));
    EXPECT_TRUE(near(at(37, 21), kSkelYellow));
    EXPECT_TRUE(near(at(42, 26), kSkelYellow));
    EXPECT_TRUE(near(at(45, 24), tessera::testing::kBlack));
    EXPECT_TRUE(near(at(30, 24), tessera::testing::kBlack));
    EXPECT_EQ(drawCalls(), 2);  // one per page
    EXPECT_EQ(drawnVertices(), 8);
}

TEST_F(SkeletonRendererTest, EveryPageChangeIsADrawCallAndBoundingBoxesAreNotDrawn) {
    spine::SkeletonRenderer* node = load("order.json");
    ASSERT_NE(node, nullptr);
    drawAlone(node);
    // Page a, page b, page a again.
    EXPECT_EQ(drawCalls(), 3);
    EXPECT_TRUE(near(at(8, 24), tessera::testing::kRed));
    EXPECT_TRUE(near(at(24, 24), kSkelYellow));
    EXPECT_TRUE(near(at(40, 24), tessera::testing::kGreen));
    // The bounding-box attachment (a triangle up to x 60) neither draws nor counts.
    EXPECT_TRUE(near(at(55, 5), tessera::testing::kBlack));
    const tessera::Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 4);
    EXPECT_FLOAT_EQ(box.origin.y, 20);
    EXPECT_FLOAT_EQ(box.size.width, 40);
    EXPECT_FLOAT_EQ(box.size.height, 8);
}

TEST_F(SkeletonRendererTest, AdditiveSlotFlushesAroundItAndAlphaScalesTheColourBytes) {
    spine::SkeletonRenderer* node = load("blend.json");
    ASSERT_NE(node, nullptr);
    drawAlone(node);
    // Normal, additive, then normal again on one page: three runs.
    EXPECT_EQ(drawCalls(), 3);
    EXPECT_TRUE(near(at(12, 24), kSkelYellow));  // green added onto red
    EXPECT_TRUE(near(at(32, 24), kSkelBlue));
    // Premultiplied: the half-transparent white slot has colour bytes 127 and alpha 127.
    EXPECT_TRUE(near(at(52, 24), Px{127, 127, 127, 255}, 6));
}

TEST_F(SkeletonRendererTest, MultiplyAndScreenSlotsUseTheirBlendFunctions) {
    // The green slot over the red one: multiplied (DST_COLOR, ONE_MINUS_SRC_ALPHA) gives
    // black, screened (ONE, ONE_MINUS_SRC_COLOR) gives yellow.
    const std::pair<int, Px> cases[] = {{tessera::skeletal::BLEND_MULTIPLY, tessera::testing::kBlack},
                                        {tessera::skeletal::BLEND_SCREEN, kSkelYellow}};
    for (const auto& c : cases) {
        spine::SkeletonRenderer* node = load("blend.json");
        ASSERT_NE(node, nullptr);
        node->getSkeleton()->slots[1]->data->blendMode = c.first;
        drawAlone(node);
        EXPECT_TRUE(near(at(12, 24), c.second)) << c.first;
        EXPECT_EQ(drawCalls(), 3) << c.first;
    }
}

TEST_F(SkeletonRendererTest, StraightAlphaKeepsFullColourBytes) {
    spine::SkeletonRenderer* node = load("blend.json");
    ASSERT_NE(node, nullptr);
    node->setOpacityModifyRGB(false);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    drawAlone(node);
    // Bytes 255 with alpha 127 under (ONE, ONE_MINUS_SRC_ALPHA) over black: full white.
    EXPECT_TRUE(near(at(52, 24), kSkelWhite, 2));
    // Additive uses the source alpha now; the green is opaque, so the sum is the same.
    EXPECT_TRUE(near(at(12, 24), kSkelYellow));
}

TEST_F(SkeletonRendererTest, NodeColourAndOpacityTintTheSkeleton) {
    spine::SkeletonRenderer* node = load("twopages.json");
    ASSERT_NE(node, nullptr);
    node->setColor(tessera::Color3B(255, 0, 255));
    node->setOpacity(127);
    drawAlone(node);
    // Yellow without green is red; premultiplied alpha halves it over black.
    EXPECT_TRUE(near(at(40, 24), Px{127, 0, 0, 255}, 6));
    EXPECT_TRUE(near(at(12, 24), Px{127, 0, 0, 255}, 6));
}

TEST_F(SkeletonRendererTest, SkinnedMeshFollowsItsWeightedBones) {
    spine::SkeletonRenderer* node = load("skinned.json");
    ASSERT_NE(node, nullptr);
    drawAlone(node);
    // Corners (12, 20), (44, 20), (44, 28) and, halfway between the two bones, (24, 28).
    EXPECT_TRUE(near(at(30, 24), kSkelWhite));
    EXPECT_TRUE(near(at(42, 21), kSkelWhite));
    EXPECT_TRUE(near(at(13, 27), tessera::testing::kBlack));
    EXPECT_TRUE(near(at(47, 24), tessera::testing::kBlack));
}

TEST_F(SkeletonRendererTest, DebugDrawingShowsSlotOutlinesAndBones) {
    spine::SkeletonRenderer* node = load("twopages.json");
    ASSERT_NE(node, nullptr);
    node->setDebugSlotsEnabled(true);
    node->setDebugBonesEnabled(true);
    EXPECT_TRUE(node->getDebugSlotsEnabled());
    EXPECT_TRUE(node->getDebugBonesEnabled());
    drawAlone(node);
    // The arm's bone: a red line from (32, 24) along its 16 units, over the yellow hand.
    EXPECT_TRUE(near(at(46, 24), tessera::testing::kRed) || near(at(46, 23), tessera::testing::kRed));
    EXPECT_TRUE(near(at(40, 24), tessera::testing::kRed) || near(at(40, 23), tessera::testing::kRed));
    // The arm's origin is a green point; the root's (0, 0) a blue one.
    EXPECT_TRUE(near(at(32, 24), tessera::testing::kGreen));
    EXPECT_TRUE(near(at(0, 0), kSkelBlue));
    // The region's outline: blue on its left edge (x 8), its inside still red.
    EXPECT_TRUE(near(at(8, 24), kSkelBlue) || near(at(7, 24), kSkelBlue));
    EXPECT_TRUE(near(at(12, 24), tessera::testing::kRed));
}

TEST_F(SkeletonRendererTest, SkinsSwapAttachmentsAndUnknownSkinsChangeNothing) {
    spine::SkeletonRenderer* node = load("skins.json");
    ASSERT_NE(node, nullptr);
    node->setPosition(tessera::Vec2(40, 24));
    // Every vertex lies left of the origin: the box ends at the rightmost vertex.
    const tessera::Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 40 - 24);
    EXPECT_FLOAT_EQ(box.size.width, 8);
    EXPECT_FLOAT_EQ(box.origin.y, 24 - 4);

    EXPECT_TRUE(node->setSkin("alt"));
    EXPECT_FALSE(node->setSkin("nope"));
    drawAlone(node);
    // The alt skin's blue attachment, 4 wide, centred on x 20.
    EXPECT_TRUE(near(at(20, 24), kSkelBlue));
    EXPECT_TRUE(near(at(17, 24), tessera::testing::kBlack));

    // No skin: the slot keeps what it shows until the setup pose takes the default skin's.
    EXPECT_TRUE(node->setSkin(""));
    node->setSlotsToSetupPose();
    runOneFrame(static_cast<tessera::Scene*>(node->getParent()));
    EXPECT_TRUE(near(at(17, 24), tessera::testing::kRed));
}

TEST_F(SkeletonRendererTest, UnreadableFilesGiveNoNodeAndTheRuntimesMessage) {
    tessera::testing::TempDir dir("skeleton-bad");
    tessera::testing::writeAll(dir.path() + "/skeleton-a.png", tessera::testing::readAll(fixture("skeleton-a.png")));
    tessera::testing::writeAll(dir.path() + "/bad.atlas", "page skeleton-a.png\nregion red 0 0 8 8 9\n");
    tessera::testing::writeAll(dir.path() + "/bad-index.json",
                               R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "nowhere"}]})");
    struct Case {
        std::string skeleton, atlasFile, message;
    };
    const Case cases[] = {
        {fixture("twopages.json"), dir.path() + "/missing.atlas", "Unable to read atlas file"},
        {fixture("twopages.json"), dir.path() + "/bad.atlas", "region NAME X Y WIDTH HEIGHT"},
        {dir.path() + "/missing.json", atlas(), "Unable to read skeleton file: " + dir.path() + "/missing.json"},
        {dir.path() + "/bad-index.json", atlas(), "Slot bone not found: nowhere"},
    };
    for (const Case& c : cases) {
        tessera::testing::LogCapture log;
        EXPECT_EQ(spine::SkeletonRenderer::createWithFile(c.skeleton, c.atlasFile), nullptr) << c.message;
        EXPECT_TRUE(log.contains(c.message)) << c.message;
    }
}

// A mesh of `vertices` vertices as a fan over the yellow region around (32, 24).
std::string skeletonRendererFanSkeleton(int vertices) {
    std::ostringstream v, uv, t;
    for (int i = 0; i < vertices; ++i) {
        const double angle = 2 * 3.14159265358979 * i / vertices;
        v << (i ? "," : "") << 32 + 10 * std::cos(angle) << "," << 24 + 10 * std::sin(angle);
        uv << (i ? "," : "") << "0.5,0.5";
        if (i >= 2) t << (i > 2 ? "," : "") << "0," << i - 1 << "," << i;
    }
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "fan"}],
              "skins": {"default": {"s": {"fan": {"type": 2, "region": "yellow", "vertices": [)" +
           v.str() + "], \"uvs\": [" + uv.str() + "], \"triangles\": [" + t.str() + "]}}}}}";
}

TEST_F(SkeletonRendererTest, LargeMeshesGrowTheScratchBufferAndOversizeOnesAreSkippedOnce) {
    tessera::testing::TempDir dir("skeleton-fan");
    tessera::testing::writeAll(dir.path() + "/fan600.json", skeletonRendererFanSkeleton(600));
    tessera::testing::writeAll(dir.path() + "/fan2100.json", skeletonRendererFanSkeleton(2100));

    spine::SkeletonRenderer* big = spine::SkeletonRenderer::createWithFile(dir.path() + "/fan600.json", atlas());
    ASSERT_NE(big, nullptr);
    drawAlone(big);
    EXPECT_TRUE(near(at(32, 24), kSkelYellow));
    EXPECT_EQ(drawnVertices(), 600);

    tessera::testing::LogCapture log;
    spine::SkeletonRenderer* huge = spine::SkeletonRenderer::createWithFile(dir.path() + "/fan2100.json", atlas());
    ASSERT_NE(huge, nullptr);
    drawAlone(huge);
    runOneFrame(static_cast<tessera::Scene*>(huge->getParent()));
    EXPECT_TRUE(near(at(32, 24), tessera::testing::kBlack));
    EXPECT_EQ(drawCalls(), 0);
    int lines = 0;
    for (const std::string& line : log.all()) lines += line.find("exceeds the batch") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

TEST_F(SkeletonRendererTest, DisposingTheNodeLeavesNoRuntimeBlock) {
    tessera::skeletal::setRuntimeBlockCounting(true);
    {
        spine::SkeletonRenderer* node = load("twopages.json");
        ASSERT_NE(node, nullptr);
        EXPECT_GT(tessera::skeletal::runtimeLiveBlocks(), 10);
        node->retain();
        drawAlone(node);
        runOneFrame(tessera::Scene::create());
        runOneFrame(tessera::Scene::create());
        node->release();
    }
    EXPECT_EQ(tessera::skeletal::runtimeLiveBlocks(), 0);
    tessera::skeletal::setRuntimeBlockCounting(false);
}

} // namespace
