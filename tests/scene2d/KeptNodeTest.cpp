// Nodes that a node keeps and visits besides its children (a clipping node's stencil, a grid
// node's target, a render texture's sprite): one that holds its keeper, directly or through
// what other nodes keep, is refused, since the visit would reach itself without end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene2d/NodeEventLog.h"
#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/scene2d/TSClippingNode.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSNodeGrid.h"
#include "tessera/scene2d/TSProtectedNode.h"
#include "tessera/scene2d/TSRenderTexture.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace {

using testing::kBlack;
using testing::kGreen;
using testing::near;

DrawNode* solidRect(const Vec2& from, const Vec2& to, const Color4F& color) {
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(from, to, color);
    return node;
}

class KeptNodeTest : public testing::SceneFrame {
protected:
    void SetUp() override {
        _savedAttrs = GLView::getGLContextAttrs();
        GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
        GLView::setGLContextAttrs(attrs);
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    }
    void TearDown() override {
        SceneFrame::TearDown();
        GLView::setGLContextAttrs(_savedAttrs);
    }
    GLContextAttrs _savedAttrs{};
};

// scene > holder > clipper (stencil 10..30) > green over the whole view. A stencil that
// holds the clipper is refused, logged, and the frame is clipped by the stencil it had.
TEST_F(KeptNodeTest, AStencilThatHoldsItsClippingNodeIsRefused) {
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    DrawNode* stencil = solidRect(Vec2(10, 10), Vec2(30, 30), Color4F(1, 0, 0, 1));
    ClippingNode* clipper = ClippingNode::create(stencil);
    clipper->addChild(solidRect(Vec2(0, 0), Vec2(64, 48), Color4F(0, 1, 0, 1)));
    holder->addChild(clipper);
    scene->addChild(holder);

    // Holds it only through what a node of its tree keeps: a grid node whose target is the
    // holder, two levels down in a loose tree.
    Node* loose = Node::create();
    loose->retain();  // across frames, which empty the pool
    Node* middle = Node::create();
    NodeGrid* grid = NodeGrid::create();
    grid->setTarget(holder);
    middle->addChild(grid);
    loose->addChild(middle);

    const struct {
        const char* what;
        Node* stencil;
        const char* line;
    } cases[] = {
        {"itself", clipper, "ClippingNode::setStencil: the child is this node or one of its ancestors"},
        {"its parent", holder, "ClippingNode::setStencil: the child is this node or one of its ancestors"},
        {"its scene", scene, "ClippingNode::setStencil: the child is this node or one of its ancestors"},
        {"a tree keeping its parent", loose, "ClippingNode::setStencil: the child keeps this node or one of its ancestors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::LogCapture logged;
        clipper->setStencil(c.stencil);
        EXPECT_TRUE(logged.contains(c.line));
        EXPECT_EQ(clipper->getStencil(), stencil);
        runOneFrame(scene);
        EXPECT_TRUE(near(pixel(20, 20), kGreen));
        EXPECT_TRUE(near(pixel(40, 20), kBlack));
    }

    // Without the grid's target the loose tree holds nothing here: it is taken.
    grid->setTarget(nullptr);
    clipper->setStencil(loose);
    EXPECT_EQ(clipper->getStencil(), loose);
    loose->release();
}

// A grid node's target is drawn inside the grid node's visit: its ancestors and a tree that
// keeps them through a clipping node's stencil are refused; the target it had stays drawn.
TEST_F(KeptNodeTest, AGridTargetThatHoldsItsGridNodeIsRefused) {
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    NodeGrid* grid = NodeGrid::create();
    grid->setTarget(solidRect(Vec2(0, 0), Vec2(32, 48), Color4F(0, 1, 0, 1)));
    holder->addChild(grid);
    scene->addChild(holder);

    ClippingNode* keeper = ClippingNode::create(scene);
    Node* loose = Node::create();
    loose->retain();  // across frames, which empty the pool
    loose->addChild(keeper);

    const struct {
        const char* what;
        Node* target;
        const char* line;
    } cases[] = {
        {"itself", grid, "NodeGrid::setTarget: the child is this node or one of its ancestors"},
        {"its parent", holder, "NodeGrid::setTarget: the child is this node or one of its ancestors"},
        {"a tree whose stencil is its scene", loose, "NodeGrid::setTarget: the child keeps this node or one of its ancestors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::LogCapture logged;
        grid->setTarget(c.target);
        EXPECT_TRUE(logged.contains(c.line));
        runOneFrame(scene);
        EXPECT_TRUE(near(pixel(10, 20), kGreen));  // the target it kept
        EXPECT_TRUE(near(pixel(50, 20), kBlack));
    }
    loose->release();
}

// A render texture draws its sprite from its own visit: a sprite holding the render texture
// is refused and the texture's own sprite stays.
TEST_F(KeptNodeTest, ARenderTextureSpriteThatHoldsTheRenderTextureIsRefused) {
    Scene* scene = Scene::create();
    Sprite* frame = Sprite::create();
    RenderTexture* rt = RenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    Sprite* own = rt->getSprite();
    frame->retain();  // across the frame, which empties the pool
    frame->addChild(rt);
    scene->addChild(frame);

    testing::LogCapture logged;
    rt->setSprite(frame);
    EXPECT_TRUE(logged.contains("RenderTexture::setSprite: the child is this node or one of its ancestors"));
    EXPECT_EQ(rt->getSprite(), own);
    runOneFrame(scene);

    // A sprite of another tree is taken, and then that tree can no longer go under the
    // render texture: it would hold it.
    Sprite* other = Sprite::create();
    rt->setSprite(other);
    EXPECT_EQ(rt->getSprite(), other);
    scene->removeChild(frame);
    other->addChild(frame);
    EXPECT_EQ(frame->getParent(), nullptr);
    EXPECT_TRUE(logged.contains("Node::addChild: the child keeps this node or one of its ancestors"));
    frame->release();
}

// Counts its frames once scheduled.
class TickingNode : public Node {
public:
    static TickingNode* create() {
        auto* node = new TickingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void update(float) override { ++ticks; }
    int ticks = 0;
};

// The stencil runs while its clipping node runs: one set on a running clipping node enters
// (and its update runs in the frames after), the one it replaces leaves once.
TEST_F(KeptNodeTest, AStencilSetWhileTheClippingNodeRunsEntersAndTheOldOneLeaves) {
    Scene* scene = Scene::create();
    Node* first = Node::create();
    first->retain();
    ClippingNode* clipper = ClippingNode::create(first);
    clipper->addChild(Node::create());
    scene->addChild(clipper);
    runOneFrame(scene);
    ASSERT_TRUE(first->isRunning());
    int exits = 0;
    first->setOnExitCallback([&exits] { ++exits; });

    TickingNode* second = TickingNode::create();
    second->retain();
    second->scheduleUpdate();  // paused until it enters
    clipper->setStencil(second);
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(second->isRunning());
    Director::getInstance()->mainLoop();
    EXPECT_GT(second->ticks, 0);

    clipper->setStencil(nullptr);
    EXPECT_FALSE(second->isRunning());
    first->release();
    second->release();
}

// A stencil that its clipping node lets go of while it enters (its child's enter handler sets
// a new stencil, or none) finishes entering, then leaves: it does not run on, kept by
// nothing. The new one runs in its place.
TEST_F(KeptNodeTest, AStencilLetGoOfWhileItEntersLeavesOnceItHasEntered) {
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "taken away");
        testing::ScopedNodeEventEngine scoped;
        Scene* scene = Scene::create();
        ClippingNode* clipper = ClippingNode::create();
        clipper->addChild(Node::create());
        scene->addChild(clipper);
        runOneFrame(scene);
        Node* first = Node::create();
        Node* part = Node::create();
        first->addChild(part);
        Node* second = Node::create();
        first->retain();
        second->retain();
        scoped.engine->on(part, "enter", [clipper, second, replaced] { clipper->setStencil(replaced ? second : nullptr); });
        clipper->setStencil(first);
        EXPECT_EQ(scoped.engine->log(first), (std::vector<std::string>{"enter", "exitTransitionStart", "exit"}));
        EXPECT_FALSE(first->isRunning());
        using Log = std::vector<std::string>;
        const Log expected = replaced ? Log{"enter", "enterTransitionFinish"} : Log{};
        EXPECT_EQ(scoped.engine->log(second), expected) << "set on a clipping node that has finished entering";
        EXPECT_EQ(clipper->getStencil(), replaced ? second : nullptr);
        scoped.engine->handlers.clear();
        runOneFrame(Scene::create());
        EXPECT_EQ(testing::eventOrderFault(scoped.engine->log(second)), "");
        EXPECT_FALSE(second->isRunning());
        first->release();
        second->release();
    }
}

// A stencil shared by clipping nodes runs once, while one of them runs, and leaves with the
// last; a stencil that runs already (a scene the director runs) is neither entered again nor
// taken out by them.
TEST_F(KeptNodeTest, AStencilSharedByClippingNodesEntersOnceAndLeavesWithTheLast) {
    Scene* scene = Scene::create();
    runOneFrame(scene);
    Node* shared = Node::create();
    int enters = 0;
    int exits = 0;
    shared->setOnEnterCallback([&enters] { ++enters; });
    shared->setOnExitCallback([&exits] { ++exits; });
    ClippingNode* first = ClippingNode::create(shared);
    ClippingNode* second = ClippingNode::create(shared);
    scene->addChild(first);
    scene->addChild(second);
    EXPECT_EQ(enters, 1);
    first->removeFromParent();
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(shared->isRunning());
    second->setStencil(nullptr);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(shared->isRunning());

    int sceneEnters = 0;
    scene->setOnEnterCallback([&sceneEnters] { ++sceneEnters; });
    ClippingNode* onScene = ClippingNode::create(scene);
    Scene* other = Scene::create();
    other->retain();
    other->addChild(onScene);
    other->onEnter();
    EXPECT_EQ(sceneEnters, 0);
    other->onExit();
    EXPECT_TRUE(scene->isRunning());
    other->release();
}

// What a subtree keeps follows it as it moves: added, taken out, moved deeper, as a
// protected child. `target->addChild(a)` is refused exactly while a node of a's tree keeps
// `target`.
TEST_F(KeptNodeTest, KeepersAreFoundWhereverTheyMoveInTheChildsTree) {
    Node* target = Node::create();
    ClippingNode* keeper = ClippingNode::create(target);
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    a->addChild(b);
    b->addChild(c);
    ProtectedNode* widget = ProtectedNode::create();

    const struct {
        const char* what;
        std::function<void()> place;
        bool holds;
    } steps[] = {
        {"under the chain's leaf", [&] { c->addChild(keeper); }, true},
        {"taken out", [&] { keeper->removeFromParent(); }, false},
        {"its stencil cleared, under the root",
         [&] {
             keeper->setStencil(nullptr);
             a->addChild(keeper);
         },
         false},
        {"its stencil set again", [&] { keeper->setStencil(target); }, true},
        {"a protected child of a widget in the chain",
         [&] {
             keeper->removeFromParent();
             widget->addProtectedChild(keeper);
             b->addChild(widget);
         },
         true},
        {"the widget's branch cut off", [&] { a->removeChild(b); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.place();
        testing::LogCapture logged;
        target->addChild(a);
        EXPECT_EQ(a->getParent() == nullptr, step.holds);
        EXPECT_EQ(logged.contains("Node::addChild: the child keeps this node or one of its ancestors"), step.holds);
        if (a->getParent() != nullptr) target->removeChild(a);
    }
}

}  // namespace
}  // namespace tessera
