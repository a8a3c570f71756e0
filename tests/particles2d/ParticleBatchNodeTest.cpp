// The particle batch node: blocks of the atlas by child order, insertion, removal and
// reordering by quad moves, disabled quads, refused children and one draw call.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "scene2d/ChildListCases.h"
#include "scene2d/NodeEventLog.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/particles2d/TSParticleBatchNode.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

// Sets the total an emitter claims without the arrays behind it: a child the atlas
// cannot make room for.
struct ParticleTotalOverride : ParticleSystemQuad {
    // The member pointer is formed through the derived struct, which is what grants access to a
    // protected field. Its type is int ParticleSystem::*, so it also applies to an emitter that is
    // no ParticleTotalOverride.
    static void set(ParticleSystemQuad* emitter, int total) {
        int ParticleSystem::*field = &ParticleTotalOverride::_totalParticles;
        emitter->*field = total;
    }
};

// Gives each test a fresh batch node and a white texture. Both are bare pointers without a
// reference held here, so a test that runs frames puts the batch in a scene or retains it if it
// still needs it afterwards.
class ParticleBatchTest : public SceneFrame {
protected:
    // The opaque black clear colour makes untouched pixels read 0 in the colour channels, which
    // the read-back test relies on. The batch starts with room for only 10 quads, so larger
    // children force the atlas to grow.
    void SetUp() override {
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
        _white = solidTexture("white", 4, 4, Color4B(255, 255, 255, 255), true);
        _batch = ParticleBatchNode::createWithTexture(_white, 10);
    }

    // A rate of 0 means particles appear only through addParticles, unless a test sets a rate
    // itself. Start and end colour are equal, so a particle keeps one exact colour however old it
    // is when its pixel is read.
    ParticleSystemQuad* emitter(int total, Color4F color = Color4F(1, 1, 1, 1)) {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(total);
        particlePlainConfig(system);
        system->setEmissionRate(0);
        system->setTexture(_white);
        system->setStartColor(color);
        system->setEndColor(color);
        return system;
    }

    // Lists the first quad of each child's block in child order, not in the order the children
    // were added. The cast holds because the batch refuses children that are not quad emitters.
    std::vector<int> atlasIndices() const {
        std::vector<int> indices;
        for (Node* child : _batch->getChildren()) indices.push_back(static_cast<ParticleSystem*>(child)->getAtlasIndex());
        return indices;
    }

    // Returns a copy, so a quad taken before a move can be compared with the atlas after it. The
    // index counts from the start of the atlas, not of a block, and is not checked against the
    // capacity.
    V3F_C4B_T2F_Quad quad(int index) const { return _batch->getTextureAtlas()->getQuads()[index]; }

    // Gives the emitter one live particle whose quad is written now.
    static void markWithAParticle(ParticleSystemQuad* system, float x) {
        // The no-time update writes the quad without ageing the particle. It lands in the
        // emitter's own array while it stands alone and in the atlas once it has joined a batch.
        // Different x values let a test tell the blocks apart.
        system->setPosition(x, 20);
        system->addParticles(1);
        system->updateWithNoTime();
    }

    Texture2D* _white = nullptr;
    ParticleBatchNode* _batch = nullptr;
};

TEST_F(ParticleBatchTest, ChildrenTakeBlocksInZOrder) {
    ParticleSystemQuad* a = emitter(100);
    ParticleSystemQuad* b = emitter(50);
    ParticleSystemQuad* c = emitter(200);
    _batch->addChild(a, 0);
    _batch->addChild(b, 0);
    // The lower z-order puts c in front although it is added last, so the blocks of a and b move
    // up by 200. Equal z-orders keep the order of adding: c starts at 0, a at 200, b at 200 + 100
    // = 300.
    _batch->addChild(c, -1);
    ASSERT_EQ(_batch->getChildrenCount(), 3);
    EXPECT_EQ(_batch->getChildren().at(0), c);
    EXPECT_EQ(_batch->getChildren().at(1), a);
    EXPECT_EQ(_batch->getChildren().at(2), b);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 200, 300}));
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 350);
    EXPECT_EQ(_batch->getTextureAtlas()->getCapacity(), 350) << "grown to exactly what the children need";
    for (ParticleSystemQuad* system : {a, b, c}) {
        EXPECT_EQ(system->getBatchNode(), _batch);
        EXPECT_EQ(system->getQuads(), nullptr) << "its quads are the batch node's";
        EXPECT_EQ(system->getVertexBufferName(), 0u);
    }
}

TEST_F(ParticleBatchTest, JoiningCopiesTheQuadsAndLeavingDrawsAlone) {
    ParticleSystemQuad* a = emitter(4);
    ParticleSystemQuad* b = emitter(4);
    _batch->addChild(a);
    // Marked before it joins, so the quad is written to b's own array and has to be copied over.
    // The four quads of a fill 0 to 3, which puts b's first quad at 4.
    markWithAParticle(b, 30);
    const V3F_C4B_T2F_Quad written = b->getQuads()[0];
    _batch->addChild(b);
    EXPECT_EQ(std::memcmp(&written, &_batch->getTextureAtlas()->getQuads()[4], sizeof(written)), 0);

    // Leaving has to give a its own quads, vertex buffer and texture back, or it could not draw
    // alone. The block of b then closes the gap, moving from 4 to 0.
    _batch->removeChild(a, true);
    EXPECT_EQ(a->getBatchNode(), nullptr);
    ASSERT_NE(a->getQuads(), nullptr);
    EXPECT_NE(a->getVertexBufferName(), 0u);
    EXPECT_EQ(a->getTexture(), _white);
    EXPECT_EQ(b->getAtlasIndex(), 0);
    EXPECT_EQ(std::memcmp(&written, &_batch->getTextureAtlas()->getQuads()[0], sizeof(written)), 0)
        << "the block moved down";
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 4);
    // Quad 4 now lies past the 4 in use but still within the capacity. It held b's particle before
    // the move, so a stale copy would show here.
    EXPECT_TRUE(particleQuadCollapsed(quad(4))) << "the freed quads are emptied";
}

TEST_F(ParticleBatchTest, RemovingTheMiddleChildShiftsTheLast) {
    ParticleSystemQuad* a = emitter(10);
    ParticleSystemQuad* b = emitter(20);
    ParticleSystemQuad* c = emitter(5);
    for (ParticleSystemQuad* system : {a, b, c}) _batch->addChild(system);
    markWithAParticle(c, 40);
    // The blocks start at 0, 10 and 30, so this is the first quad of c. Removing the 20 quads of b
    // brings it down to 30 - 20 = 10 and the total from 35 to 15.
    const V3F_C4B_T2F_Quad written = quad(30);
    _batch->removeChildAtIndex(1, true);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 10}));
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 15);
    EXPECT_EQ(std::memcmp(&written, &_batch->getTextureAtlas()->getQuads()[10], sizeof(written)), 0);
}

TEST_F(ParticleBatchTest, ReorderMovesBlocks) {
    ParticleSystemQuad* a = emitter(10);
    ParticleSystemQuad* b = emitter(20);
    ParticleSystemQuad* c = emitter(5);
    for (ParticleSystemQuad* system : {a, b, c}) _batch->addChild(system);
    markWithAParticle(a, 10);
    markWithAParticle(c, 40);
    // Both copies are taken before any move, since reordering overwrites these places in the
    // atlas. The blocks start at 0 for a, 10 for b and 30 for c.
    const V3F_C4B_T2F_Quad quadOfA = quad(0);
    const V3F_C4B_T2F_Quad quadOfC = quad(30);

    // The z-order it already has: nothing moves.
    _batch->reorderChild(b, 0);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 10, 30}));

    // The 5 quads of c go to the front and push the others up by 5: a from 0 to 5, b from 10 to
    // 15. The total does not change.
    _batch->reorderChild(c, -5);
    EXPECT_EQ(_batch->getChildren().at(0), c);
    EXPECT_EQ(c->getLocalZOrder(), -5);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 5, 15}));
    EXPECT_EQ(std::memcmp(&quadOfC, &_batch->getTextureAtlas()->getQuads()[0], sizeof(quadOfC)), 0);
    EXPECT_EQ(std::memcmp(&quadOfA, &_batch->getTextureAtlas()->getQuads()[5], sizeof(quadOfA)), 0);

    // Through the child's own setter as well: the value is stored before the batch node hears of it.
    a->setLocalZOrder(7);
    // The order is now c, b, a. With 5 quads for c and 20 for b, the block of a starts at 25, and
    // its written quad must have travelled from 5 to 25.
    EXPECT_EQ(_batch->getChildren().at(2), a);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 5, 25}));
    EXPECT_EQ(std::memcmp(&quadOfA, &_batch->getTextureAtlas()->getQuads()[25], sizeof(quadOfA)), 0);
}

// Dead particles leave the block's atlas indices a permutation, and their quads collapse.
TEST_F(ParticleBatchTest, DroppedQuadsAreDisabled) {
    ParticleSystemQuad* system = emitter(6);
    system->setPosition(20, 20);
    system->setLife(1);
    // Another emitter goes first so that the block under test starts at 3 rather than 0. A mix-up
    // of block-relative and atlas-wide indices would then show.
    _batch->addChild(emitter(3));
    _batch->addChild(system);
    ASSERT_EQ(system->getAtlasIndex(), 3);
    // The first three particles have 0.5 s left when the next three are born with 1 s. The 0.6 s
    // step ends the first three and leaves the others 0.4 s.
    system->addParticles(3);
    system->update(0.5f);
    system->addParticles(3);
    system->update(0.6f);
    ASSERT_EQ(system->getParticleCount(), 3);

    const ParticleData& p = system->getParticleData();
    // These indices count from the start of the block. Live particles fill slots 0 to 2, and the
    // slots behind them keep the freed indices. A lost or doubled index would make two particles
    // share a quad later on.
    std::vector<unsigned> indices(p.atlasIndex, p.atlasIndex + 6);
    std::vector<unsigned> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<unsigned>{0, 1, 2, 3, 4, 5}));
    for (int i = 0; i < 6; ++i) {
        // Slot i owns atlas quad 3 + indices[i]. The first three slots must have a visible quad
        // and the last three a collapsed one, wherever the swaps have put them.
        EXPECT_EQ(particleQuadCollapsed(quad(3 + static_cast<int>(indices[i]))), i >= 3) << "slot " << i;
    }
}

TEST_F(ParticleBatchTest, DisableParticleCollapsesOneQuad) {
    ParticleSystemQuad* system = emitter(2);
    _batch->addChild(system);
    markWithAParticle(system, 20);
    ASSERT_FALSE(particleQuadCollapsed(quad(0)));
    _batch->disableParticle(0);
    EXPECT_TRUE(particleQuadCollapsed(quad(0)));
    // One index below the atlas and one far beyond its capacity. Nothing is expected of them but
    // that the calls return without touching memory outside the quads.
    _batch->disableParticle(-1);
    _batch->disableParticle(1 << 20);
}

TEST_F(ParticleBatchTest, RefusedChildren) {
    LogCapture log;
    _batch->addChild(Node::create());
    // Being a particle system is not enough: the plain one has no quads that could be copied into
    // an atlas, so it is refused just like the bare node.
    _batch->addChild(ParticleSystem::createWithTotalParticles(3));
    EXPECT_EQ(_batch->getChildrenCount(), 0);
    EXPECT_TRUE(log.contains("only quad emitters"));

    ParticleSystemQuad* held = emitter(3);
    // Gives the emitter a parent first. A node can have only one, so the batch must turn it away
    // instead of taking it over.
    Node::create()->addChild(held);
    _batch->addChild(held);
    EXPECT_EQ(_batch->getChildrenCount(), 0);
    EXPECT_TRUE(log.contains("already has a parent"));
}

// An atlas that cannot grow refuses the child; the others keep their blocks.
TEST_F(ParticleBatchTest, ChildTheAtlasCannotHoldIsRefused) {
    ParticleSystemQuad* kept = emitter(4);
    _batch->addChild(kept);
    ParticleSystemQuad* huge = emitter(1);
    // With 4 quads in use, the room needed would be 4 + INT_MAX, which does not fit in an int. The
    // refusal has to come before the child gets a parent, a batch node or a block.
    ParticleTotalOverride::set(huge, INT_MAX);
    LogCapture log;
    _batch->addChild(huge);
    EXPECT_TRUE(log.contains("cannot grow the atlas"));
    EXPECT_EQ(huge->getParent(), nullptr);
    EXPECT_EQ(huge->getBatchNode(), nullptr);
    EXPECT_EQ(_batch->getChildrenCount(), 1);
    EXPECT_GE(_batch->getTextureAtlas()->getCapacity(), 4);
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 4);
    // Writing after the failed growth shows that the atlas still has usable quads and that the
    // kept child still points into them.
    markWithAParticle(kept, 20);
    EXPECT_FALSE(particleQuadCollapsed(quad(0))) << "the kept child still writes its block";

    // Placing a block past the quads in use is refused too.
    _batch->insertChild(emitter(2), 99);
    // Only 4 quads are in use, so a block at 99 would leave a hole between them and itself. The
    // total stays at 4, which shows that no room was reserved before the refusal.
    EXPECT_TRUE(log.contains("outside the quads in use"));
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 4);
}

// Three emitters, three colours, one draw call; the children are never visited yet
// keep stepping.
TEST_F(ParticleBatchTest, ThreeEmittersReadBackFromOneDrawCall) {
    Scene* scene = Scene::create();
    scene->addChild(_batch);
    const Color4F colours[] = {Color4F(1, 0, 0, 1), Color4F(0, 1, 0, 1), Color4F(0, 0, 1, 1)};
    // The columns lie 22 pixels apart, so the particles do not overlap and pixel 21, halfway
    // between the first two, must stay black.
    const float xs[] = {10, 32, 54};
    std::vector<ParticleSystemQuad*> emitters;
    for (int i = 0; i < 3; ++i) {
        ParticleSystemQuad* system = emitter(2, colours[i]);
        system->setPosition(xs[i], 24);
        system->setEmissionRate(60);
        _batch->addChild(system);
        emitters.push_back(system);
    }
    runOneFrame(scene);
    Director::getInstance()->mainLoop();
    Director::getInstance()->mainLoop();
    // The emitters share the batch's texture and atlas, so a single draw covers all three blocks.
    // One call per emitter would give 3.
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(emitters[static_cast<size_t>(i)]->getParticleCount(), 0) << "stepped";
        // Each emitter has one pure colour, so its own channel must read 255 and the other two 0.
        // Blocks that were mixed up or drawn over each other would fail here.
        const auto px = pixel(static_cast<int>(xs[i]), 24);
        EXPECT_EQ(px[0], i == 0 ? 255 : 0) << "emitter " << i;
        EXPECT_EQ(px[1], i == 1 ? 255 : 0) << "emitter " << i;
        EXPECT_EQ(px[2], i == 2 ? 255 : 0) << "emitter " << i;
    }
    EXPECT_EQ(pixel(21, 24)[0] + pixel(21, 24)[1] + pixel(21, 24)[2], 0) << "nothing between the blocks";

    // The middle one leaves and draws itself: two calls, the same picture.
    emitters[1]->retain();
    // The batch lets go of its reference here, and the vector holds only bare pointers. The retain
    // before this line keeps the emitter alive until the scene takes it, after which the release
    // evens it out.
    _batch->removeChild(emitters[1], false);
    scene->addChild(emitters[1]);
    emitters[1]->release();
    Director::getInstance()->mainLoop();
    Director::getInstance()->mainLoop();
    // One call for the batch with its two remaining emitters and one for the emitter that now
    // stands alone.
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 2);
    EXPECT_EQ(pixel(32, 24)[1], 255);
}

TEST_F(ParticleBatchTest, EmptyAtlasQueuesNothing) {
    Scene* scene = Scene::create();
    scene->addChild(_batch);
    runOneFrame(scene);
    Director::getInstance()->mainLoop();
    // The batch is in the running scene, but with no child its atlas has no quads in use, so it
    // must not hand the renderer an empty draw.
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 0);
}

TEST_F(ParticleBatchTest, ChildrenOutlivingTheBatchNodeDrawAlone) {
    ParticleSystemQuad* system = emitter(3);
    // Keeps the emitter alive past its batch, which would otherwise hold the last reference once
    // the pool has drained.
    system->retain();
    {
        ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(_white, 10);
        batch->retain();
        batch->addChild(system);
        batch->release();  // gone once the pool drains
    }
    Director::getInstance()->mainLoop();
    // The dying batch must clear this pointer and give the emitter its own quads back. Otherwise
    // the births below would write through a batch that no longer exists.
    EXPECT_EQ(system->getBatchNode(), nullptr);
    EXPECT_NE(system->getQuads(), nullptr);
    system->addParticles(3);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 3);
    system->release();
}

TEST_F(ParticleBatchTest, TextureAndBlendFunction) {
    EXPECT_EQ(_batch->getTexture(), _white);
    EXPECT_EQ(_batch->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    Texture2D* straight = solidTexture("straight", 2, 2, Color4B(255, 0, 0, 255), false);
    // The blend function follows the new texture's alpha. The last argument of solidTexture is
    // true for the white texture, which gives the premultiplied function, and false here, which
    // gives the other.
    _batch->setTexture(straight);
    EXPECT_EQ(_batch->getTexture(), straight);
    EXPECT_EQ(_batch->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // The first child brings its blend function.
    ParticleBatchNode* additive = ParticleBatchNode::createWithTexture(_white, 10);
    ParticleSystemQuad* system = emitter(2);
    system->setBlendAdditive(true);
    additive->addChild(system);
    EXPECT_EQ(additive->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_EQ(additive->getDescription(), "<ParticleBatchNode | Tag = -1>");
}

// An emitter whose exit handler takes it out again while the batch takes it out: its block
// goes once, and the other emitters keep theirs.
TEST_F(ParticleBatchTest, AnEmitterRemovedAgainByItsExitHandlerGivesItsBlockBackOnce) {
    ScopedNodeEventEngine scoped;
    Scene* scene = Scene::create();
    scene->addChild(_batch);
    // The batch must be running before the emitters are added, because removal sends the exit
    // event only to a running child.
    runOneFrame(scene);
    ParticleSystemQuad* first = emitter(3);
    ParticleSystemQuad* leaving = emitter(2);
    ParticleSystemQuad* last = emitter(4);
    for (ParticleSystemQuad* system : {first, leaving, last}) _batch->addChild(system);
    scoped.engine->on(leaving, "exit", [leaving] { leaving->removeFromParent(); });
    // The exit handler calls removeFromParent while this removal is still under way. The blocks
    // start at 0, 3 and 5. Giving the 2 quads back once puts the last at 3 and the total at 7;
    // doing it twice would leave 5.
    _batch->removeChild(leaving, true);
    EXPECT_EQ(leaving->getParent(), nullptr);
    EXPECT_EQ(atlasIndices(), (std::vector<int>{0, 3}));
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 7);
}

// A batch's emitters: handlers that sort, take out, put back, add or clear during each walk.
// The batch reorders its list at once (setLocalZOrder) and inserts by z-order; an emitter
// names the batch exactly while it is one of its children.
TEST_F(ParticleBatchTest, WalksOfTheEmittersKeepTheirPlaceWhateverTheHandlersDoToTheList) {
    ScopedNodeEventEngine scoped;
    NodeEventEngine* engine = scoped.engine;
    // A table of callbacks through which the shared child-list cases drive a batch as a plain
    // Node. Only check knows about atlas blocks.
    ChildListKind emitters;
    // With room for 4 quads and emitters of 2, a third child makes the atlas grow while the cases
    // run.
    emitters.makeOwner = [this] { return ParticleBatchNode::createWithTexture(_white, 4); };
    emitters.makeChild = [this] { return emitter(2); };
    const auto batch = [](Node* owner) { return static_cast<ParticleBatchNode*>(owner); };
    emitters.add = [](Node* owner, Node* child, int z) { owner->addChild(child, z); };
    emitters.remove = [](Node* owner, Node* child, bool cleanup) { owner->removeChild(child, cleanup); };
    // The owner is not needed: the change goes in through the child, which has to tell its batch
    // so that list and blocks are reordered together.
    emitters.setZ = [](Node*, Node* child, int z) { child->setLocalZOrder(z); };
    emitters.sort = [](Node* owner) { owner->sortAllChildren(); };
    emitters.removeAll = [](Node* owner, bool cleanup) { owner->removeAllChildrenWithCleanup(cleanup); };
    // Hands out a copy, so a case can go on using the list while handlers change the real one.
    emitters.list = [](Node* owner) {
        return std::vector<Node*>(owner->getChildren().begin(), owner->getChildren().end());
    };
    emitters.check = [batch](Node* owner, const std::vector<Node*>& nodes) {
        // A running sum of the totals gives the place where each block must start. Three emitters
        // of 2 start at 0, 2 and 4, and the atlas must then count 6 quads in use, with no gap or
        // overlap.
        int atlasIndex = 0;
        for (Node* child : owner->getChildren()) {
            auto* system = static_cast<ParticleSystem*>(child);
            EXPECT_EQ(system->getAtlasIndex(), atlasIndex) << child->getName() << ": its block follows the list";
            atlasIndex += system->getTotalParticles();
        }
        EXPECT_EQ(batch(owner)->getTextureAtlas()->getTotalQuads(), atlasIndex);
        // These nodes may be inside or outside the batch at this moment. The batch pointer has to
        // agree with the parent in both cases, so a node taken out by a handler must name no
        // batch.
        for (Node* node : nodes) {
            const bool child = node->getParent() == owner;
            EXPECT_EQ(static_cast<ParticleSystem*>(node)->getBatchNode(), child ? owner : nullptr) << node->getName();
        }
    };
    runChildListCases(emitters, engine);
}

// An emitter that takes itself out in its enter handler, added to a running batch: it leaves
// after its enter, finishes nothing after its exit, and no longer names the batch; drawn
// alone once the batch is gone, it writes its own quads.
TEST_F(ParticleBatchTest, AnEmitterTakenOutByItsEnterHandlerLeavesTheBatchForGood) {
    ScopedNodeEventEngine scoped;
    NodeEventEngine* engine = scoped.engine;
    Scene* scene = Scene::create();
    // This reference keeps the batch alive after the scene drops it, so that the release further
    // down is what frees it.
    _batch->retain();
    scene->addChild(_batch);
    runOneFrame(scene);
    ASSERT_TRUE(_batch->isRunning());

    ParticleSystemQuad* system = emitter(2, Color4F(0, 1, 0, 1));
    system->retain();
    system->setPosition(32, 24);
    system->setEmissionRate(60);
    engine->on(system, "enter", [system] { system->removeFromParent(); });
    // The enter handler runs inside this call and takes the emitter out before addChild has
    // returned. The log must therefore end with the removal's events, and the 2 quads must already
    // be given back.
    _batch->addChild(system);
    EXPECT_EQ(engine->log(system), (std::vector<std::string>{"enter", "exitTransitionStart", "exit", "cleanup"}));
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(system->getBatchNode(), nullptr);
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 0);

    // Without this the enter handler would fire again when the emitter joins the scene below and
    // take it straight out.
    engine->handlers.clear();
    scene->removeChild(_batch);
    _batch->release();  // freed here
    _batch = nullptr;
    // The scene takes its own reference here, so the one held by the test can go right after. From
    // now on the emitter may no longer reach for the freed batch.
    scene->addChild(system);
    system->release();
    Director::getInstance()->mainLoop();
    Director::getInstance()->mainLoop();
    EXPECT_GT(system->getParticleCount(), 0);
    EXPECT_EQ(pixel(32, 24)[1], 255) << "drawn alone";
}

} // namespace
} // namespace testing
} // namespace tessera
