/*
 * Checks that a sprite batch node keeps its child tree, its flat list of descendants and its atlas
 * quads in step, and that it draws them in one call. Most tests build a small tree of named
 * sprites, run a frame so that the visit sorts the list and updates the quads, and then compare
 * the names in atlas order with an expected string. Adding and removing take effect at once,
 * whereas reordering and moved positions wait for the next frame. Others read vertices or pixels,
 * call the index functions directly, or run the shared child-list cases on sprites and batches.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "scene2d/ChildListCases.h"
#include "scene2d/NodeEventLog.h"
#include "support/SceneFrame.h"
#include "SpriteTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"

namespace tessera {
namespace {

using testing::solidTexture;
using testing::spriteFixture;

class SpriteBatchNodeTest : public testing::SceneFrame {
protected:
    // The texture is white, 16 x 16 and not premultiplied, so an unscaled sprite's corners lie 8
    // from its centre. Capacity 0 asks for the default, which the capacity test shows to be 29.
    void SetUp() override {
        testing::SceneFrame::SetUp();
        _texture = solidTexture("batch", 16, 16, Color4B(255, 255, 255, 255), false);
        _batch = SpriteBatchNode::createWithTexture(_texture, 0);
    }

    // Uses the batch's own texture, so the sprite's quad can live in the batch's atlas. Nothing
    // retains the sprite here; it needs a parent before the next frame drains the pool.
    Sprite* sprite(const std::string& name) {
        Sprite* s = Sprite::createWithTexture(_texture);
        s->setName(name);
        return s;
    }

    // Names of the descendants in atlas order, each checked against its atlas index.
    std::string atlasOrder() const {
        std::string order;
        const auto& descendants = _batch->getDescendants();
        for (size_t i = 0; i < descendants.size(); ++i) {
            // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function
            // that returns a value. Any call to this helper thus also checks that the indices run
            // from 0 without gaps.
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<ssize_t>(i)) << descendants[i]->getName();
            order += descendants[i]->getName();
        }
        return order;
    }

    // Frames the batch node in a scene so that visit sorts it.
    void frame() {
        // The first call puts the batch in a scene, which keeps it alive once the frame drains the
        // pool. Later calls run the same scene again.
        if (_batch->getParent() == nullptr) {
            _scene = Scene::create();
            _scene->addChild(_batch);
        }
        runOneFrame(_scene);
    }

    // Counts the batches drawn by the director's renderer, which runOneFrame uses, so a test must
    // run a frame first.
    ssize_t drawCalls() const { return Director::getInstance()->getRenderer()->getDrawnBatches(); }

    // Plain pointers that this fixture does not retain.
    Texture2D* _texture = nullptr;
    SpriteBatchNode* _batch = nullptr;
    Scene* _scene = nullptr;
};

TEST_F(SpriteBatchNodeTest, CapacityStartsAt29AndGrowsByAThird) {
    TextureAtlas* atlas = _batch->getTextureAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCapacity(), 29);
    // Exactly fills the atlas; it grows only when a sprite finds no room.
    for (int i = 0; i < 29; ++i) _batch->addChild(sprite("s"));
    EXPECT_EQ(atlas->getCapacity(), 29);
    _batch->addChild(sprite("s"));
    // The sizes fit (capacity + 1) * 4 / 3 in whole numbers: 30 * 4 / 3 = 40, and then 41 * 4 / 3
    // = 54 once the 41st sprite arrives.
    EXPECT_EQ(atlas->getCapacity(), 40);
    EXPECT_EQ(atlas->getTotalQuads(), 30);
    for (int i = 0; i < 11; ++i) _batch->addChild(sprite("s"));
    EXPECT_EQ(atlas->getCapacity(), 54);
}

TEST_F(SpriteBatchNodeTest, NegativeChildrenComeBeforeTheirParentInTheAtlas) {
    Sprite* parent = sprite("P");
    parent->addChild(sprite("n"), -1);
    parent->addChild(sprite("p"), 2);
    _batch->addChild(parent);
    _batch->addChild(sprite("Q"), -5);
    frame();
    // Q has the lowest z in the batch and goes first although it was added last. Within P's
    // subtree the child at -1 comes before P and the one at 2 after it.
    EXPECT_EQ(atlasOrder(), "QnPp");
}

TEST_F(SpriteBatchNodeTest, ReorderMovesQuadsAtTheNextVisit) {
    Sprite* a = sprite("a");
    Sprite* b = sprite("b");
    Sprite* c = sprite("c");
    a->setPosition(1, 0);
    b->setPosition(2, 0);
    c->setPosition(3, 0);
    _batch->addChild(a, 0);
    _batch->addChild(b, 1);
    _batch->addChild(c, 2);
    frame();
    EXPECT_EQ(atlasOrder(), "abc");

    // Only the z changes here, from 0 to 5. The list and the quads keep their old order until a
    // visit sorts them, which then gives b (1), c (2), a (5).
    _batch->reorderChild(a, 5);
    EXPECT_EQ(atlasOrder(), "abc");  // lazily
    frame();
    EXPECT_EQ(atlasOrder(), "bca");
    // The quads moved with their sprites: quad 2 is a's (x offset 1 from its centre).
    const V3F_C4B_T2F_Quad* quads = _batch->getTextureAtlas()->getQuads();
    // Each quad is 16 wide around its sprite's x, so a's left edge is at 1 - 8 = -7, and b's, now
    // in front, at 2 - 8 = -6.
    EXPECT_FLOAT_EQ(quads[2].bl.vertices.x, 1 - 8);
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.x, 2 - 8);

    // The same z again changes nothing.
    _batch->reorderChild(b, 1);
    frame();
    EXPECT_EQ(atlasOrder(), "bca");
}

TEST_F(SpriteBatchNodeTest, RemovingFromTheMiddleTakesTheSubtreeOut) {
    Sprite* a = sprite("a");
    Sprite* b = sprite("b");
    Sprite* c = sprite("c");
    _batch->addChild(a);
    _batch->addChild(b);
    b->addChild(sprite("x"));
    _batch->addChild(c);
    frame();
    EXPECT_EQ(atlasOrder(), "abxc");

    // Keeps b alive after the batch lets go of it, so that its state can be inspected.
    b->retain();
    _batch->removeChild(b, true);
    // Both b and its child x leave, and c moves down from index 3 to 1, which atlasOrder checks.
    EXPECT_EQ(atlasOrder(), "ac");
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 2);
    // Back to drawing itself, and so are its children.
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(b->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    EXPECT_EQ(static_cast<Sprite*>(b->getChildren().at(0))->getBatchNode(), nullptr);
    b->release();

    _batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(_batch->getDescendants().empty());
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(SpriteBatchNodeTest, ManySpritesDrawInOneCall) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    // A separate batch, because these sprites need the fixture image's texture rather than the
    // plain white one.
    SpriteBatchNode* batch = SpriteBatchNode::create(spriteFixture("quadrants.png"));
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(batch->getTexture());
        s->setPosition(8.0f + 20.0f * static_cast<float>(i), 24);
        batch->addChild(s);
    }
    Scene* scene = Scene::create();
    scene->addChild(batch);
    runOneFrame(scene);
    // One atlas draw at most: no sprite queued a command of its own.
    EXPECT_EQ(drawCalls(), 1);
    for (int i = 0; i < 3; ++i) {
        // The centres are at x 8, 28 and 48. Sampling 5 pixels to each side lands inside a
        // quadrant and away from its edges: the upper left is red, the lower right red plus green.
        // With y up, 29 is above the centre at 24.
        const int x = 8 + 20 * i;
        const auto topLeft = pixel(x - 5, 29);
        const auto bottomRight = pixel(x + 5, 19);
        EXPECT_EQ(topLeft[0], 255) << i;
        EXPECT_EQ(topLeft[1], 0) << i;
        EXPECT_EQ(bottomRight[0], 255) << i;
        EXPECT_EQ(bottomRight[1], 255) << i;
        EXPECT_EQ(bottomRight[2], 0) << i;
    }
}

TEST_F(SpriteBatchNodeTest, MovedSpriteIsRedrawnWhereItWent) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Texture2D* green = solidTexture("green", 8, 8, Color4B(0, 255, 0, 255), false);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(green);
    Sprite* s = Sprite::createWithTexture(green);
    s->setPosition(10, 10);
    batch->addChild(s);
    Scene* scene = Scene::create();
    scene->addChild(batch);
    runOneFrame(scene);
    EXPECT_EQ(pixel(10, 10)[1], 255);

    s->setPosition(50, 30);
    // The scene is already showing, so one more turn of the main loop draws it with the new
    // position. The old place must turn black, since the quad was moved and not copied.
    Director::getInstance()->mainLoop();
    EXPECT_EQ(pixel(10, 10)[1], 0);
    EXPECT_EQ(pixel(50, 30)[1], 255);
}

TEST_F(SpriteBatchNodeTest, HiddenParentHidesBatchedChildren) {
    Sprite* parent = sprite("P");
    Sprite* child = sprite("c");
    parent->addChild(child);
    _batch->addChild(parent);
    parent->setPosition(20, 20);
    parent->setVisible(false);
    frame();
    // The child itself is still visible; only its parent is hidden. Its quad stays in the atlas
    // with all corners at zero, so it covers no area and the indices of other sprites need not
    // change.
    const V3F_C4B_T2F_Quad q = _batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()];
    for (const V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
        EXPECT_FLOAT_EQ(v->vertices.x, 0);
        EXPECT_FLOAT_EQ(v->vertices.y, 0);
    }
}

TEST_F(SpriteBatchNodeTest, NestedSpriteQuadsAreInBatchSpace) {
    Sprite* parent = sprite("P");
    Sprite* child = sprite("c");
    parent->addChild(child);
    _batch->addChild(parent);
    parent->setScale(2);
    parent->setPosition(20, 20);  // 16 x 16 around its centre, scaled: corner at (4, 4)
    child->setPosition(10, 0);    // corner at (2, -8) in the parent
    frame();
    const V3F_C4B_T2F_Quad* quads = _batch->getTextureAtlas()->getQuads();
    const V3F_C4B_T2F_Quad& p = quads[parent->getAtlasIndex()];
    const V3F_C4B_T2F_Quad& c = quads[child->getAtlasIndex()];
    EXPECT_FLOAT_EQ(p.bl.vertices.x, 4);
    EXPECT_FLOAT_EQ(p.tr.vertices.x, 36);
    // A child's position counts from its parent's bottom left corner, at (4, 4), and is scaled by
    // 2. Its own corner (2, -8) lands at 4 + 2 * 2 = 8 and 4 - 2 * 8 = -12, and its right edge,
    // 18, at 4 + 2 * 18 = 40.
    EXPECT_FLOAT_EQ(c.bl.vertices.x, 8);
    EXPECT_FLOAT_EQ(c.bl.vertices.y, -12);
    EXPECT_FLOAT_EQ(c.tr.vertices.x, 40);

    // Moving the parent alone moves the child's quad at the next frame.
    parent->setPosition(30, 20);
    frame();
    EXPECT_FLOAT_EQ(_batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()].bl.vertices.x, 18);
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteThatIsNotAChildChangesNothing) {
    Sprite* a = sprite("a");
    Sprite* b = sprite("b");
    _batch->addChild(a);
    _batch->addChild(b);
    Sprite* stranger = sprite("s");
    // Gives the stranger the index that belongs to a. Removal has to go by parentage, since
    // trusting the index would take out a's quad.
    stranger->setAtlasIndex(0);
    _batch->removeChild(stranger, true);
    a->removeChild(b, true);  // b is the batch node's child, not a's
    EXPECT_EQ(atlasOrder(), "ab");
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(b->getBatchNode(), _batch);
}

// A sprite of another parent is refused by addChild: the atlas takes no quad for it and keeps
// no pointer to it, which its parent frees; so is one added to a batched sprite.
TEST_F(SpriteBatchNodeTest, ASpriteAddChildRefusesGetsNoQuad) {
    Sprite* a = sprite("a");
    _batch->addChild(a);
    Node* other = Node::create();
    // This node has no parent, so the retain is all that keeps it, and the sprite it holds, past
    // the pool.
    other->retain();
    Sprite* elsewhere = sprite("e");
    other->addChild(elsewhere);
    _batch->addChild(elsewhere);
    a->addChild(elsewhere);
    EXPECT_EQ(atlasOrder(), "a");
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(elsewhere->getBatchNode(), nullptr);
    EXPECT_EQ(elsewhere->getParent(), other);
    // Frees the other parent and with it the refused sprite. A pointer left in the batch would
    // dangle from here on, and the add and the frame below would run into it.
    other->release();
    _batch->addChild(sprite("b"));
    Sprite* dropping = sprite("d");
    // After the frame this is the only reference left, so the release in the callback destroys the
    // sprite.
    dropping->retain();
    frame();  // the frame's pool lets go of "d"
    EXPECT_EQ(atlasOrder(), "ab");
    // One that takes itself out as it enters, held by no one else: no quad, nothing freed read.
    dropping->setOnEnterCallback([dropping] {
        dropping->removeFromParentAndCleanup(false);
        dropping->release();
    });
    // The batch is in a running scene by now, so the sprite enters during this call and the
    // callback destroys it before addChild returns. The pointer must not be used afterwards.
    _batch->addChild(dropping);
    EXPECT_EQ(atlasOrder(), "ab");
}

TEST_F(SpriteBatchNodeTest, NodesThatAreNotSpritesGetNoQuad) {
    _batch->addChild(Node::create());
    // A plain node has no quad to give, so the batch refuses it as a child and not merely as a
    // descendant.
    EXPECT_EQ(_batch->getChildrenCount(), 0);
    // A sprite that already carries a plain node joins with its sprite children only.
    Sprite* holder = sprite("h");
    // At z -1 this node would sort before its sprite. It must not use up an index there, so h
    // stays at 0 and k at 1.
    holder->addChild(Node::create(), -1);
    holder->addChild(sprite("k"), 1);
    _batch->addChild(holder);
    _batch->addChild(sprite("z"));
    frame();
    EXPECT_EQ(atlasOrder(), "hkz");
    EXPECT_EQ(_batch->highestAtlasIndexInChild(holder), 1);
}

TEST_F(SpriteBatchNodeTest, EmptyBatchQueuesNothing) {
    frame();
    // With no quads the batch adds no command, so not even an empty draw is counted.
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(SpriteBatchNodeTest, BlendAndDescriptionFollowTheTexture) {
    EXPECT_EQ(_batch->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    Texture2D* premultiplied = solidTexture("premul", 4, 4, Color4B(255, 255, 255, 255), true);
    // The blend function is derived from the new texture's premultiplied alpha and has to change
    // together with it.
    _batch->setTexture(premultiplied);
    EXPECT_EQ(_batch->getTexture(), premultiplied);
    EXPECT_EQ(_batch->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    _batch->setTag(7);
    EXPECT_EQ(_batch->getDescription(), "<SpriteBatchNode | tag = 7>");
}

TEST_F(SpriteBatchNodeTest, UnloadableImageGivesAnEmptyWorkingNode) {
    SpriteBatchNode* batch = SpriteBatchNode::create(spriteFixture("no_such_image.png"));
    ASSERT_NE(batch, nullptr);
    ASSERT_NE(batch->getTextureAtlas(), nullptr);
    // A failed load still leaves a texture and an atlas of default capacity, so callers get a node
    // they can use rather than null.
    EXPECT_NE(batch->getTexture(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
}

TEST_F(SpriteBatchNodeTest, AtlasIndexForChildFollowsZAndSiblings) {
    Sprite* a = sprite("a");
    Sprite* b = sprite("b");
    _batch->addChild(a);
    _batch->addChild(b);
    a->addChild(sprite("n"), -1);
    a->addChild(sprite("p"), 1);
    frame();
    ASSERT_EQ(atlasOrder(), "napb");
    // Under the batch node: after the highest index of the previous sibling's subtree.
    EXPECT_EQ(_batch->atlasIndexForChild(b, 0), 3);
    EXPECT_EQ(_batch->atlasIndexForChild(a, 0), 0);
    // Under a sprite: first child next to the parent; a non-negative after a negative
    // sibling right after the parent.
    Sprite* n = static_cast<Sprite*>(a->getChildren().at(0));
    Sprite* p = static_cast<Sprite*>(a->getChildren().at(1));
    // As the first child with a negative z, n is given its parent's place, 1, rather than its
    // present index 0: inserting there pushes the parent up by one. For p the previous sibling is
    // negative, so it goes to 1 + 1 = 2.
    EXPECT_EQ(_batch->atlasIndexForChild(n, -1), a->getAtlasIndex());
    EXPECT_EQ(_batch->atlasIndexForChild(p, 1), a->getAtlasIndex() + 1);
    EXPECT_EQ(_batch->highestAtlasIndexInChild(a), 2);
    EXPECT_EQ(_batch->lowestAtlasIndexInChild(a), 0);
    // Numbers the subtree n, a, p from 0 and returns the next free index, 3.
    EXPECT_EQ(_batch->rebuildIndexInOrder(a, 0), 3);
}

TEST_F(SpriteBatchNodeTest, QuadsWithoutChildrenForTileLayers) {
    Sprite* tile = sprite("t");
    // The quad goes into the atlas and the sprite learns its batch, but it becomes neither a child
    // nor a descendant, so the caller has to keep track of it.
    _batch->insertQuadFromSprite(tile, 0);
    EXPECT_EQ(tile->getBatchNode(), _batch);
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_TRUE(_batch->getDescendants().empty());
    EXPECT_EQ(_batch->getChildrenCount(), 0);
    // A full atlas grows before the insert.
    for (ssize_t i = 1; i < 29; ++i) _batch->insertQuadFromSprite(sprite("f"), i);
    EXPECT_EQ(_batch->getTextureAtlas()->getCapacity(), 29);
    // Index 29 is one past the last quad of a full atlas, so there is no room until the capacity
    // grows to 40.
    _batch->insertQuadFromSprite(sprite("f"), 29);
    EXPECT_EQ(_batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(_batch->getTextureAtlas()->getTotalQuads(), 30);

    Sprite* x = sprite("x");
    Sprite* y = sprite("y");
    // The second argument is the atlas index. The list is kept sorted by it, so y at 5 ends up
    // behind x at 2 although it was added first.
    _batch->addSpriteWithoutQuad(y, 5, 0);
    _batch->addSpriteWithoutQuad(x, 2, 0);
    ASSERT_EQ(_batch->getDescendants().size(), 2u);
    EXPECT_EQ(_batch->getDescendants()[0], x);
    EXPECT_EQ(_batch->getDescendants()[1], y);
    EXPECT_EQ(x->getAtlasIndex(), 2);
}

// Sprites' own lists, which they sort themselves: a sprite's children and a sprite batch's
// sprites, with handlers that sort, take out, put back, add or clear during each walk.
TEST_F(SpriteBatchNodeTest, WalksOfASpritesAndABatchsChildrenKeepTheirPlace) {
    testing::ScopedNodeEventEngine scoped;
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "a sprite batch's sprites" : "a sprite's children");
        // A table of operations through which the shared cases drive either kind of owner without
        // knowing its type.
        testing::ChildListKind kind;
        // A local copy lets the lambdas capture the pointer itself instead of the whole fixture.
        Texture2D* texture = _texture;
        kind.makeOwner = [texture, batched]() -> Node* {
            if (batched) return SpriteBatchNode::createWithTexture(texture, 0);
            return Sprite::createWithTexture(texture);
        };
        kind.makeChild = [texture] { return Sprite::createWithTexture(texture); };
        kind.add = [](Node* owner, Node* child, int z) { owner->addChild(child, z); };
        kind.remove = [](Node* owner, Node* child, bool cleanup) { owner->removeChild(child, cleanup); };
        // Goes through the child's own setter, so the owner learns of the new z only by way of the
        // child.
        kind.setZ = [](Node*, Node* child, int z) { child->setLocalZOrder(z); };
        kind.sort = [](Node* owner) { owner->sortAllChildren(); };
        kind.removeAll = [](Node* owner, bool cleanup) { owner->removeAllChildrenWithCleanup(cleanup); };
        // Returns a copy, which stays valid while the cases change the owner's list.
        kind.list = [](Node* owner) {
            return std::vector<Node*>(owner->getChildren().begin(), owner->getChildren().end());
        };
        // A batch's sprites own its quads in order, and a sprite names the batch exactly while
        // it is one of its sprites.
        kind.check = [batched](Node* owner, const std::vector<Node*>& nodes) {
            if (!batched) return;
            auto* batch = static_cast<SpriteBatchNode*>(owner);
            const std::vector<Sprite*>& descendants = batch->getDescendants();
            // The counts agree only because these children have no children of their own: a nested
            // sprite would add a descendant and a quad without being a child of the batch.
            EXPECT_EQ(static_cast<ssize_t>(descendants.size()), owner->getChildrenCount());
            EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), owner->getChildrenCount());
            for (size_t i = 0; i < descendants.size(); ++i) {
                EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<ssize_t>(i)) << descendants[i]->getName();
            }
            for (Node* node : nodes) {
                // Compares two truths, so it catches both a removed sprite that still names the
                // batch and a present one that does not.
                EXPECT_EQ(static_cast<Sprite*>(node)->getBatchNode() == batch, node->getParent() == owner)
                    << node->getName();
            }
        };
        testing::runChildListCases(kind, scoped.engine);
    }
}

} // namespace
} // namespace tessera
