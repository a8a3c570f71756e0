// Billboard chains and ribbon trails: the element ring, the vertex and index lists,
// the index-range caps, trail following and fading, and strips drawn headless.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Particle3DTestSupport.h"
#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/particle3d/TSPUBillboardChain.h"
#include "tessera/particle3d/TSPURibbonTrail.h"
#include "tessera/particle3d/TSPURibbonTrailRender.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

using RibbonChain = PUBillboardChain;
using RibbonElement = PUBillboardChain::Element;

// x is passed twice, as the position and as the element's texture coordinate, so a vertex test can
// tell from the coordinate which element it came from.
RibbonElement ribbonAt(float x, float y = 0.f, float width = 2.f, const Vec4& colour = Vec4(1, 0, 0, 1)) {
    return RibbonElement(Vec3(x, y, 0), width, x, colour, Quaternion());
}

// Draws a trail from the scene's draw pass.
class RibbonTrailHolder : public Node {
public:
    // The holder keeps a bare pointer and takes no ownership, so the chain has to outlive every
    // draw of the scene the holder is in.
    static RibbonTrailHolder* create(PUBillboardChain* chain) {
        auto* holder = new RibbonTrailHolder();
        holder->_chain = chain;
        holder->autorelease();
        return holder;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) override {
        _chain->render(renderer, transform, nullptr);
    }

private:
    PUBillboardChain* _chain = nullptr;
};

class RibbonTrailTest : public SceneFrame {};

TEST_F(RibbonTrailTest, ChainRingKeepsTheNewestAndRefusesBadSlots) {
    RibbonChain chain("ring", "", 4, 2);
    // Six elements go into a ring of four, so x = 0 and x = 1 are overwritten. From newest to
    // oldest, 5, 4, 3 and 2 remain.
    for (int i = 0; i < 6; ++i) chain.addChainElement(0, ribbonAt(static_cast<float>(i)));
    EXPECT_EQ(chain.getNumChainElements(0), 4u);
    EXPECT_EQ(chain.getChainElement(0, 0).position.x, 5.f) << "index 0 is the newest";
    EXPECT_EQ(chain.getChainElement(0, 3).position.x, 2.f);
    EXPECT_EQ(chain.getChainElement(0, 4).width, 0.f) << "past the count: a default element";
    // Slot 9 is past the count of 4. The update must be dropped rather than wrapped round onto an
    // existing element, which is why the oldest one is read again.
    chain.updateChainElement(0, 9, ribbonAt(99.f));
    EXPECT_EQ(chain.getChainElement(0, 3).position.x, 2.f);
    EXPECT_EQ(chain.getNumChainElements(1), 0u);
    EXPECT_EQ(chain.getChainElement(1, 0).width, 0.f) << "an empty chain is not read";
    // An update changes existing elements only; on an empty chain it must not create one.
    chain.updateChainElement(1, 0, ribbonAt(7.f));
    EXPECT_EQ(chain.getNumChainElements(1), 0u);
    // Removing from an empty chain must leave its state intact. The add and remove that follow
    // would not come back to 0 if the first removal had moved the ring's ends.
    chain.removeChainElement(1);
    chain.addChainElement(1, ribbonAt(1.f));
    chain.removeChainElement(1);
    EXPECT_EQ(chain.getNumChainElements(1), 0u);

    LogCapture log;
    chain.setMaxChainElements(0);
    EXPECT_EQ(chain.getMaxChainElements(), 4u) << "0 elements is refused";
    EXPECT_TRUE(log.contains("0 elements"));
    chain.setMaxChainElements(3);
    EXPECT_EQ(chain.getNumChainElements(0), 0u) << "resizing empties every chain";
    // With 3 elements per chain, 20000 chains would need 60000 elements. Each element has two
    // vertices, so 16-bit indices reach 32768 elements, and 32768 / 3 rounds down to 10922 chains.
    chain.setNumberOfChains(20000);
    EXPECT_EQ(chain.getNumberOfChains(), 32768u / 3u) << "capped to the 16-bit index range";
    EXPECT_TRUE(log.contains("16-bit"));
}

TEST_F(RibbonTrailTest, VerticesFaceTheCameraAndOnlyWrittenIndicesDraw) {
    RibbonChain chain("strip", "", 4, 2);
    chain.setTextureCoordDirection(PUBillboardChain::TCD_V);
    // Only chain 1 is filled. Chain 0 stays empty, so the indices checked below also show that an
    // empty chain adds none and that chain 1 keeps its own slot offset.
    for (float x : {0.f, 10.f, 20.f}) chain.addChainElement(1, ribbonAt(x, 0.f, 4.f));
    Mat4 camera;
    camera.m[14] = 100.f;  // eye on the z axis
    // Vertices depend on the camera, since the strip is turned towards the eye, whereas indices
    // depend only on which elements exist. That is why the two buffers have separate update calls.
    chain.updateVertexBuffer(camera);
    chain.updateIndexBuffer();
    const std::vector<float>& v = chain.getVertices();
    // The vertex list is sized for full capacity, not for the elements in use: 2 chains of 4
    // elements with 2 vertices each make 16.
    ASSERT_EQ(v.size(), 16u * PUBillboardChain::VERTEX_FLOATS);
    // Chain 1 starts at slot 4; its head (x = 20) is slot 5, the oldest slot 7.
    const float* minus = &v[10 * PUBillboardChain::VERTEX_FLOATS];
    // Slot n owns vertices 2n and 2n + 1, one on each edge of the strip, so the head in slot 5 is
    // the pair 10 and 11.
    const float* plus = minus + PUBillboardChain::VERTEX_FLOATS;
    EXPECT_FLOAT_EQ(minus[0], 20.f);
    // Which edge comes first depends on the direction of the strip and the eye, so only the
    // distance is fixed here: width 4 puts each edge 2 from the centre line.
    EXPECT_FLOAT_EQ(std::fabs(minus[1]), 2.f) << "half the width across the strip";
    EXPECT_FLOAT_EQ(minus[1], -plus[1]);
    EXPECT_FLOAT_EQ(minus[2], 0.f);
    EXPECT_FLOAT_EQ(minus[3], 0.f) << "direction V: the other range across";
    EXPECT_FLOAT_EQ(plus[3], 1.f);
    EXPECT_FLOAT_EQ(minus[4], 20.f) << "the element coordinate along";
    // The colour follows the position and the texture coordinates; floats 5 and 6 are the red and
    // green of the element's (1, 0, 0, 1).
    EXPECT_FLOAT_EQ(minus[5], 1.f);
    EXPECT_FLOAT_EQ(minus[6], 0.f);
    const std::vector<uint16_t>& i = chain.getIndices();
    // Three elements make two segments, and each segment is two triangles, or 6 indices. The first
    // joins pairs 10, 11 and 12, 13, the second 12, 13 and 14, 15.
    ASSERT_EQ(chain.getIndexCountWritten(), 12u);
    EXPECT_EQ(std::vector<uint16_t>(i.begin(), i.begin() + 12),
              (std::vector<uint16_t>{10, 11, 12, 11, 13, 12, 12, 13, 14, 13, 15, 14}));
    // Shorter chains write fewer indices; the stale ones are not drawn.
    chain.removeChainElement(1);
    // Two elements remain, so one segment and 6 indices. A draw has to go by the written count,
    // not by the size of the index vector.
    chain.updateIndexBuffer();
    EXPECT_EQ(chain.getIndexCountWritten(), 6u);
}

TEST_F(RibbonTrailTest, ATextureLeavingTheSearchPathsIsRefused) {
    LogCapture log;
    // A refused name does not stop construction; the chain exists with an empty file name and
    // counts as untextured.
    RibbonChain outside("out", "../../etc/passwd", 4, 1);
    EXPECT_EQ(outside.getTextureFile(), "");
    EXPECT_FALSE(outside.isTextured());
    RibbonChain absolute("abs", "/tmp/x.png", 4, 1);
    EXPECT_EQ(absolute.getTextureFile(), "");
    EXPECT_TRUE(log.contains("leaves the search paths"));
    RibbonChain dotted("dots", "a..b/c.png", 4, 1);
    EXPECT_EQ(dotted.getTextureFile(), "a..b/c.png") << "only a \"..\" component is refused";
}

TEST_F(RibbonTrailTest, TrailLaysElementsAndPullsTheTail) {
    PURibbonTrail trail("trail", "", 10, 3);
    // The free list is used as a stack from its back, so storing it in descending order makes the
    // first node get chain 0.
    EXPECT_EQ(trail.getFreeChains(), (std::vector<size_t>{2, 1, 0})) << "handed out 0, 1, 2";
    // The element spacing is the length divided by the elements per chain: 100 / 10 = 10.
    trail.setTrailLength(100.f);
    Node* node = Node::create();
    ASSERT_TRUE(trail.addNode(node));
    EXPECT_EQ(trail.getChainIndexForNode(node), 0u);
    // A single jump of 25 covers two whole spacings and 5 more. The trail must lay elements at 10
    // and 20 within one update and leave the head at 25, not stretch one segment over the gap.
    node->setPosition3D(Vec3(25, 0, 0));
    trail.update(0.1f);
    ASSERT_EQ(trail.getNumChainElements(0), 4u);
    const float expected[] = {25.f, 20.f, 10.f, 0.f};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(trail.getChainElement(0, i).position.x, expected[i], 1e-4f) << i;

    // Three elements: a full trail keeps its length.
    PURibbonTrail shortTrail("short", "", 3, 1);
    // 30 / 3 gives a spacing of 10 again, but with so few elements the ring is soon full.
    shortTrail.setTrailLength(30.f);
    Node* mover = Node::create();
    shortTrail.addNode(mover);
    for (int step = 1; step <= 20; ++step) {
        mover->setPosition3D(Vec3(3.f * static_cast<float>(step), 0, 0));
        shortTrail.update(0.1f);
        // Checks start at step 8, where the head is at 24. The element behind it lies at 20 and
        // the tail has been drawn in to 14, so the head segment of 4 and the tail segment of 6 add
        // up to 10.
        if (step < 8) continue;
        ASSERT_EQ(shortTrail.getNumChainElements(0), 3u);
        const float span =
            shortTrail.getChainElement(0, 0).position.x - shortTrail.getChainElement(0, 2).position.x;
        EXPECT_NEAR(span, 10.f, 1e-3f) << "the tail shrinks as the head grows: " << step;
    }

    // Removing frees the chain at the back; the next node reuses it.
    Node* second = Node::create();
    Node* third = Node::create();
    trail.addNode(second);
    trail.addNode(third);
    Node* fourth = Node::create();
    LogCapture log;
    EXPECT_FALSE(trail.addNode(fourth)) << "no chain left: the node stays untracked";
    EXPECT_EQ(trail.getChainIndexForNode(fourth), PUBillboardChain::SEGMENT_EMPTY);
    // Chains 0, 1 and 2 belong to node, second and third. Removing second empties chain 1 and
    // makes it the next one handed out, so fourth receives it.
    trail.removeNode(second);
    EXPECT_EQ(trail.getNumChainElements(1), 0u);
    EXPECT_TRUE(trail.addNode(fourth));
    EXPECT_EQ(trail.getChainIndexForNode(fourth), 1u);
    // Shrinking to two chains must also drop the tracking of a node whose chain no longer exists,
    // or its index would point past the chains.
    trail.setNumberOfChains(2);
    EXPECT_EQ(trail.getChainIndexForNode(third), PUBillboardChain::SEGMENT_EMPTY) << "chain 2 is gone";
}

TEST_F(RibbonTrailTest, EachTrailFadesOnItsOwnClock) {
    PURibbonTrail first("first", "", 10, 1);
    PURibbonTrail second("second", "", 10, 1);
    // The colour loses 0.5 per second in each component. Values and time step are powers of two,
    // so the colour can be compared exactly from one update to the next.
    first.setColourChange(0, 0.5f, 0.5f, 0.5f, 0.5f);
    second.setColourChange(0, 0.5f, 0.5f, 0.5f, 0.5f);
    Node* a = Node::create();
    Node* b = Node::create();
    first.addNode(a);
    second.addNode(b);
    std::vector<int> fadedOn;
    float last = 1.f;
    for (int update = 1; update <= 16; ++update) {
        first.update(0.125f);
        second.update(0.125f);  // another trail does not speed this one up
        // The nodes never move, so element 1 stays the same element and its colour changes through
        // fading alone.
        const float now = first.getChainElement(0, 1).colour.x;
        if (now != last) {
            fadedOn.push_back(update);
            EXPECT_NEAR(last - now, 0.0625f, 1e-6f) << "only the frame's own time is applied";
        }
        last = now;
    }
    // Fades land on every fifth update, yet each takes only 0.5 x 0.125 = 0.0625, the share of one
    // update. A clock fed by both trails would bring the fades earlier.
    EXPECT_EQ(fadedOn, (std::vector<int>{6, 11, 16}));
    EXPECT_EQ(first.getChainElement(0, 0).colour.x, 1.f) << "the head never fades";
}

TEST_F(RibbonTrailTest, AStripIsDrawnAlongThePathAndNothingPastItsHead) {
    PURibbonTrail trail("drawn", "", 10, 1);
    trail.setTrailLength(60.f);
    trail.setInitialWidth(0, 8.f);
    trail.setInitialColour(0, 1.f, 0.f, 0.f, 1.f);
    Node* node = Node::create();
    // The node is placed before it is added, so the trail starts at x = 6 and not at the origin.
    node->setPosition3D(Vec3(6, 24, 0));
    trail.addNode(node);
    // The path is 34 long, less than the trail length of 60, so the tail has not left the start
    // and all three red sample points lie on the strip. Width 8 covers y from 20 to 28.
    for (int x = 8; x <= 40; x += 2) {
        node->setPosition3D(Vec3(static_cast<float>(x), 24, 0));
        trail.update(1.f / 60.f);
    }
    Scene* scene = Scene::create();
    scene->addChild(RibbonTrailHolder::create(&trail));
    runOneFrame(scene);
    for (int x : {12, 24, 36}) EXPECT_TRUE(near(pixel(x, 24), kRed)) << x;
    EXPECT_TRUE(near(pixel(50, 24), kBlack)) << "nothing past the head";
    EXPECT_TRUE(near(pixel(24, 40), kBlack)) << "nothing beside the strip";
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 1);
}

TEST_F(RibbonTrailTest, RendererTracksOneNodePerQuotaSlot) {
    AutoreleasePool pool("renderer");
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    // The technique needs a parent, because prepare hangs the node that carries the tracked nodes
    // under it. The child count after unprepare and the orphan case below rest on this.
    system->addChild(technique);
    // The quota has to be set before prepare, which takes from it the number of chains, visual
    // data and tracked nodes.
    technique->setParticleQuota(3);
    PURibbonTrailRender* render = PURibbonTrailRender::create();
    // With random colours off, each chain starts from the fixed initial colour, which is white
    // here as none is set.
    render->setRandomInitialColour(false);
    render->setTrailLength(400.f);
    render->setTrailWidth(5.f);
    technique->setRender(render);
    render->prepare();
    ASSERT_NE(render->getTrail(), nullptr);
    EXPECT_EQ(render->getTrail()->getNumberOfChains(), 3u);
    EXPECT_EQ(render->getVisualDataCount(), 3u);
    EXPECT_EQ(render->getChildNode()->getChildrenCount(), 3);
    EXPECT_EQ(render->getTrail()->getInitialColour(2), Vec4(1, 1, 1, 1));
    // Length follows the y scale and width the x scale: 400 x 3 = 1200 and 5 x 2 = 10.
    render->onSystemRescaled(Vec3(2, 3, 1));
    EXPECT_EQ(render->getTrail()->getTrailLength(), 1200.f);
    EXPECT_EQ(render->getTrail()->getInitialWidth(1), 10.f);
    PURender* copy = render->clone();
    auto* copied = dynamic_cast<PURibbonTrailRender*>(copy);
    ASSERT_NE(copied, nullptr);
    // The clone carries the length as it was set, not the rescaled 1200 of the live trail, so
    // preparing the copy does not start from an already scaled value.
    EXPECT_EQ(copied->getTrailLength(), 400.f);
    render->unprepare();
    EXPECT_EQ(render->getTrail(), nullptr);
    EXPECT_EQ(system->getChildrenCount(), 1) << "the child node left with the trail";

    // Quota x elements past the 16-bit index range is capped, with a log line.
    LogCapture log;
    technique->setParticleQuota(5000);
    // 5000 particles with 10 elements each would need 50000 elements, above the limit of 32768.
    // Both values are set while no trail exists, so the next prepare builds from them.
    render->setMaxChainElements(10);
    render->prepare();
    ASSERT_NE(render->getTrail(), nullptr);
    EXPECT_LE(render->getTrail()->getNumberOfChains() * render->getTrail()->getMaxChainElements(), 32768u);
    EXPECT_TRUE(log.contains("16-bit"));
    render->unprepare();

    PUParticleSystem3D* orphan = PUParticleSystem3D::create();
    PURibbonTrailRender* alone = PURibbonTrailRender::create();
    orphan->setRender(alone);
    alone->prepare();
    EXPECT_EQ(alone->getTrail(), nullptr) << "no parent node: no trail";
    // unprepare must also cope with a renderer whose prepare built no trail.
    alone->unprepare();
}

} // namespace
} // namespace testing
} // namespace tessera

namespace tessera {
namespace testing {
namespace {

// A script's ribbon-trail renderer, drawn through its technique in a running scene.
TEST_F(RibbonTrailTest, AScriptedTechniqueDrawsItsParticleAsATrail) {
    // One particle flies along x at 60 units per second. Random colour and colour change are
    // switched off, so the whole trail stays pure green and can be compared by pixel.
    TranslatedSystem s(
        "system trail\n{\n technique spark\n {\n  visual_particle_quota 1\n"
        "  emitter Point spout\n  {\n   emission_rate 1\n   force_emission true\n   time_to_live 100\n"
        "   velocity 60\n   direction 1 0 0\n   angle 0\n  }\n"
        "  renderer RibbonTrail\n  {\n   max_elements 10\n   ribbontrail_length 60\n   ribbontrail_width 6\n"
        "   random_initial_colour false\n   initial_colour 0 1 0 1\n   colour_change 0 0 0 0\n  }\n }\n}\n");
    ASSERT_NE(s.system, nullptr);
    s.system->setPosition3D(Vec3(8, 24, 0));
    Scene* scene = Scene::create();
    scene->addChild(s.system);
    s.system->startParticleSystem();
    runOneFrame(scene);
    // Together with the first frame this makes 30 frames. At 60 units per second half a second
    // covers 30 units, from x = 8 to about 38, which lies between the last green sample at 30 and
    // the black one at 45.
    for (int frame = 1; frame < 30; ++frame) Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(pixel(20, 24), kGreen)) << "behind the particle";
    EXPECT_TRUE(near(pixel(30, 24), kGreen));
    EXPECT_TRUE(near(pixel(45, 24), kBlack)) << "nothing past its head";
    // The strip is 6 wide around y = 24, so it ends at 27, well short of this sample.
    EXPECT_TRUE(near(pixel(20, 36), kBlack));
}

} // namespace
} // namespace testing
} // namespace tessera
