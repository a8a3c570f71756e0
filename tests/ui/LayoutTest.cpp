/*
 * Checks what a layout container draws and where it puts its children. The drawing tests build a
 * small scene, run a frame and read pixels back, using an oversized red layer to show where
 * clipping lets drawing through. One test also listens to node events to follow the stencil nodes
 * a layout keeps for itself. The manager tests draw nothing: they set a layout type and
 * parameters, call forceDoLayout and compare positions worked out by hand. Pixels and positions
 * both count y upwards from the bottom.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "scene2d/NodeEventLog.h"
#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSLayoutManager.h"
#include "tessera/ui/TSScale9Sprite.h"

namespace tessera {
namespace {

using testing::Px;
using ui::Layout;

// Clipping scenes take two steps: clipped() attaches the layout, then fillRed() adds the layer to
// be cut. The layout needs its final place and anchor before fillRed(), which works out the
// layer's offset only once.
class LayoutTest : public testing::UIScene {
protected:
    // A layout at (x, y) of size (w, h) with a full-window red layer inside, which shows
    // exactly where the layout lets its children draw.
    Layout* clipped(Node* parent, float x, float y, float w, float h, Layout::ClippingType type) {
        Layout* layout = Layout::create();
        layout->setContentSize(Size(w, h));
        layout->setPosition(Vec2(x, y));
        layout->setClippingEnabled(true);
        layout->setClippingType(type);
        parent->addChild(layout);
        return layout;
    }
    void fillRed(Layout* layout) {
        LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 200, 200);
        // The offset cancels the layout's world origin, so the layer starts at world (0, 0): a
        // layout with its corner at (20, 20) gets a layer at (-20, -20).
        red->setPosition(-layout->convertToWorldSpace(Vec2::ZERO));
        layout->addChild(red);
    }
    bool red(int x, int y) { return testing::near(pixel(x, y), testing::kRed); }
};

TEST_F(LayoutTest, ScissorAndStencilDrawOnlyInsideTheLayout) {
    for (auto type : {Layout::ClippingType::SCISSOR, Layout::ClippingType::STENCIL}) {
        Scene* scene = Scene::create();
        fillRed(clipped(scene, 10, 10, 20, 20, type));
        runOneFrame(scene);
        const int kind = static_cast<int>(type);
        // The layout covers 10..30 on both axes, so (29, 29) is just inside the far corner and
        // (31, 15) just past the right side.
        EXPECT_TRUE(red(15, 15)) << kind;
        EXPECT_TRUE(red(29, 29)) << kind;
        EXPECT_FALSE(red(31, 15)) << kind;
        EXPECT_FALSE(red(15, 5)) << kind;
        // Starts as true so that a query that writes nothing fails the check. A test left on would
        // go on affecting later drawing.
        GLboolean scissorOn = GL_TRUE;
        glGetBooleanv(GL_SCISSOR_TEST, &scissorOn);
        EXPECT_FALSE(scissorOn) << "the scissor test is put back off";
        GLboolean stencilOn = GL_TRUE;
        glGetBooleanv(GL_STENCIL_TEST, &stencilOn);
        EXPECT_FALSE(stencilOn) << "the stencil test is put back off";
    }
}

// The outer rectangle is 10..30 and the inner one 20..50, so they share 20..30, stored as origin
// (20, 20) and size 10x10. The plain node between them does not clip, so the inner layout has to
// look past its direct parent.
TEST_F(LayoutTest, NestedScissorsDrawInTheIntersectionOnlyEvenThroughPlainNodes) {
    Scene* scene = Scene::create();
    Layout* outer = clipped(scene, 10, 10, 20, 20, Layout::ClippingType::SCISSOR);
    Node* plain = Node::create();
    outer->addChild(plain);
    Layout* inner = clipped(plain, 10, 10, 30, 30, Layout::ClippingType::SCISSOR);  // world 20..50
    fillRed(inner);
    runOneFrame(scene);
    EXPECT_TRUE(red(25, 25));
    EXPECT_FALSE(red(35, 25)) << "inside the inner rectangle only";
    EXPECT_FALSE(red(15, 15)) << "inside the outer rectangle only";
    EXPECT_TRUE(inner->getClippingRect().equals(Rect(20, 20, 10, 10)));
}

// The inner layout covers 30..40 by 20..30 and the outer one 0..10, so nothing is shared. The
// result must be an empty rectangle, not a negative one: glScissor refuses negative sizes and
// would keep the former rectangle.
TEST_F(LayoutTest, InnerScissorThatMissesItsParentDrawsNothing) {
    Scene* scene = Scene::create();
    Layout* outer = clipped(scene, 0, 0, 10, 10, Layout::ClippingType::SCISSOR);
    Layout* inner = clipped(outer, 30, 20, 10, 10, Layout::ClippingType::SCISSOR);
    fillRed(inner);
    runOneFrame(scene);
    EXPECT_FALSE(red(35, 25));
    EXPECT_FALSE(red(5, 5));
    const Rect& rect = inner->getClippingRect();
    EXPECT_TRUE(rect.size.width == 0 || rect.size.height == 0);
}

TEST_F(LayoutTest, SwitchingTheClippingKindWhileOnKeepsClipping) {
    Scene* scene = Scene::create();
    Layout* layout = clipped(scene, 10, 10, 20, 20, Layout::ClippingType::STENCIL);
    fillRed(layout);
    // This switch comes before the layout is on stage, the later one while it is running. Neither
    // is followed by setClippingEnabled, so clipping has to carry over to the new kind by itself.
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(layout->isClippingEnabled());
    runOneFrame(scene);
    EXPECT_TRUE(red(15, 15));
    EXPECT_FALSE(red(40, 40));
    layout->setClippingType(Layout::ClippingType::STENCIL);
    runOneFrame(scene);
    EXPECT_TRUE(red(15, 15));
    EXPECT_FALSE(red(40, 40));
}

TEST_F(LayoutTest, ClippingRectangleFollowsTheDrawnAreaForAnyAnchor) {
    Scene* scene = Scene::create();
    Layout* layout = clipped(scene, 20, 20, 20, 20, Layout::ClippingType::SCISSOR);
    // A rectangle started at the position instead of the drawn corner would be 20..40, hiding (12,
    // 12) and letting (35, 35) through.
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));  // drawn over 10..30
    fillRed(layout);
    runOneFrame(scene);
    EXPECT_TRUE(red(12, 12));
    EXPECT_FALSE(red(35, 35));
}

TEST_F(LayoutTest, BackgroundsSitBelowTheChildren) {
    Scene* scene = Scene::create();
    Layout* layout = Layout::create();
    layout->setContentSize(Size(40, 30));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(Color3B(0, 0, 255));
    LayerColor* child = LayerColor::create(Color4B(0, 255, 0, 255), 10, 10);
    layout->addChild(child);
    scene->addChild(layout);
    runOneFrame(scene);
    EXPECT_TRUE(testing::near(pixel(5, 5), testing::kGreen));
    EXPECT_TRUE(testing::near(pixel(20, 20), Px{0, 0, 255, 255}));

    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    // Equal start and end colours make the gradient flat red, so the check does not depend on its
    // direction.
    layout->setBackGroundColor(Color3B(255, 0, 0), Color3B(255, 0, 0));
    runOneFrame(scene);
    EXPECT_TRUE(red(20, 20));
    // The background is a protected child, separate from the ordinary ones, and its negative order
    // keeps it below children of order 0.
    EXPECT_EQ(layout->getProtectedChildByTag(-1)->getLocalZOrder(), -2);
}

TEST_F(LayoutTest, NineSliceBackgroundImageFillsTheLayout) {
    Scene* scene = Scene::create();
    Layout* layout = Layout::create();
    layout->setContentSize(Size(60, 40));
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImage(testing::uiFixture("nine.png"));
    // The insets mark a 10x10 centre starting at (10, 10). Only the centre stretches in both
    // directions; the corners keep their size, so pixels 2 or 3 units from a corner show its own
    // colour.
    layout->setBackGroundImageCapInsets(Rect(10, 10, 10, 10));
    scene->addChild(layout);
    runOneFrame(scene);
    EXPECT_TRUE(red(2, 37)) << "the top-left corner keeps its colour";
    EXPECT_TRUE(testing::near(pixel(30, 20), Px{255, 255, 255, 255})) << "the centre stretches";
    EXPECT_TRUE(testing::near(pixel(57, 2), Px{255, 128, 0, 255})) << "bottom-right corner";
    EXPECT_EQ(layout->getRenderFile().file, testing::uiFixture("nine.png"));
}

TEST_F(LayoutTest, ChildrenGetTheParameterTheTypeNeedsAndDirtyLayoutsArrangeAtTheNextVisit) {
    Scene* scene = Scene::create();
    Layout* layout = Layout::create();
    layout->setContentSize(Size(40, 100));
    // The type is set before the child is added, so addChild has to supply a matching linear
    // parameter with gravity 0.
    layout->setLayoutType(Layout::Type::VERTICAL);
    ui::Widget* child = ui::Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setAnchorPoint(Vec2::ZERO);
    child->setContentSize(Size(10, 10));
    layout->addChild(child);
    auto* parameter = dynamic_cast<ui::LinearLayoutParameter*>(child->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getGravity(), 0);
    scene->addChild(layout);
    // Adding the child only leaves the arrangement pending; the frame's visit carries it out and
    // puts the child at 100 - 10 = 90.
    EXPECT_FLOAT_EQ(child->getPosition().y, 0) << "nothing moves before the visit";
    runOneFrame(scene);
    EXPECT_FLOAT_EQ(child->getPosition().y, 90);

    layout->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutParameter*>(child->getLayoutParameter()), nullptr);
}

TEST_F(LayoutTest, NullChildIsRefusedWithALogLine) {
    Layout* layout = Layout::create();
    testing::LogCapture log;
    // Both overloads have to log one line and add nothing, which makes two matches.
    layout->addChild(nullptr);
    layout->addChild(nullptr, 2);
    EXPECT_EQ(layout->getChildrenCount(), 0);
    EXPECT_EQ(log.count("the child is null"), 2);
}

// Logs node events as a script sees them and holds every draw node that hears one (the test
// lets go of them): a layout's clipping stencils, which the test cannot name otherwise.
class StencilWatch : public testing::NodeEventEngine {
public:
    // The stencil is held before the event is passed on, so its log and running state can be read
    // even after its layout drops it. The search keeps one entry, and so one reference, for each
    // stencil however many events it sends.
    int sendEvent(ScriptEvent* event) override {
        if (event->type == kNodeEvent) {
            auto* node = static_cast<Node*>(static_cast<ObjectEventData*>(event->data)->nativeObject);
            auto* stencil = dynamic_cast<DrawNode*>(node);
            if (stencil != nullptr && std::find(stencils.begin(), stencils.end(), stencil) == stencils.end()) {
                stencil->retain();
                stencils.push_back(stencil);
            }
        }
        return NodeEventEngine::sendEvent(event);
    }
    std::vector<DrawNode*> stencils;
};

// The clipping stencil runs with its layout as one of its parts does, whatever a child's exit
// handler does with the layout while it leaves: each stencil's events keep their order, and a
// stencil runs exactly while its layout runs with clipping on.
TEST_F(LayoutTest, TheStencilRunsWithItsLayoutWhateverAChildsExitHandlerDoes) {
    // The handler runs in the middle of the layout's exit; layoutRuns tells whether the layout
    // should be running once its holder is removed.
    struct Case {
        const char* what;
        std::function<void(Layout*, Scene*)> onChildExit;
        bool layoutRuns;
    };
    // The layout still hangs from its holder here, so it has to be detached before joining the
    // scene. The reference held by the test keeps it alive in between.
    const auto putBack = [](Layout* layout, Scene* scene) {
        layout->removeFromParentAndCleanup(false);
        scene->addChild(layout);
    };
    // Switching back on may bring a new stencil, which must not be left running when the layout
    // itself is leaving.
    const auto offAndOn = [](Layout* layout, Scene*) {
        layout->setClippingEnabled(false);
        layout->setClippingEnabled(true);
    };
    const Case cases[] = {
        {"does nothing", [](Layout*, Scene*) {}, false},
        {"puts it back into the scene", putBack, true},
        {"switches the clipping off", [](Layout* layout, Scene*) { layout->setClippingEnabled(false); }, false},
        {"switches the clipping off and on", offAndOn, false},
        {"puts it back and switches the clipping off and on",
         [&](Layout* layout, Scene* scene) {
             // The layout is already running in the scene again when clipping is toggled, although
             // its first exit has not finished.
             putBack(layout, scene);
             offAndOn(layout, scene);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installed before the scene is built, so the stencil's first events are logged too.
        auto* watch = new StencilWatch();
        ScriptEngineManager::getInstance()->setScriptEngine(watch);
        Scene* scene = Scene::create();
        Node* holder = Node::create();
        scene->addChild(holder);
        Layout* layout = clipped(holder, 10, 10, 20, 20, Layout::ClippingType::STENCIL);
        fillRed(layout);
        layout->retain();  // checked once its holder is gone
        runOneFrame(scene);
        ASSERT_EQ(watch->stencils.size(), 1u);
        ASSERT_TRUE(watch->stencils[0]->isRunning());
        const std::function<void(Layout*, Scene*)> handler = c.onChildExit;
        // Child 0 is the red layer. Removing the holder sends the exit down through the layout to
        // this layer, where the handler acts on a layout that is only partway out.
        watch->on(layout->getChildren().at(0), "exit", [layout, scene, handler] { handler(layout, scene); });
        holder->removeFromParent();
        // A layout that was put back exits again with its scene below; without this the handler
        // would run a second time.
        watch->handlers.clear();
        EXPECT_EQ(layout->isRunning(), c.layoutRuns);
        // A replaced stencil may still be held here, so all are counted: one must run if the
        // layout runs, otherwise none.
        int running = 0;
        for (DrawNode* stencil : watch->stencils) {
            EXPECT_EQ(testing::eventOrderFault(watch->log(stencil)), "");
            running += stencil->isRunning() ? 1 : 0;
        }
        EXPECT_EQ(running, c.layoutRuns ? 1 : 0);
        runOneFrame(Scene::create());  // the layout put back leaves with its scene
        for (DrawNode* stencil : watch->stencils) {
            EXPECT_EQ(testing::eventOrderFault(watch->log(stencil)), "");
            EXPECT_FALSE(stencil->isRunning());
            // Gives back the single reference taken in sendEvent.
            stencil->release();
        }
        layout->release();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

// ---- Managers ----

// A widget child of the given size, anchor (0, 0) unless told.
ui::Widget* layoutTestChild(Layout* layout, float w, float h, Vec2 anchor = Vec2::ZERO) {
    // Set the layout type before calling this if the test relies on the default parameter, since
    // the child gets it in addChild. The returned pointer is borrowed from the layout.
    ui::Widget* child = ui::Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(w, h));
    child->setAnchorPoint(anchor);
    layout->addChild(child);
    return child;
}

TEST(LayoutManagerTest, VerticalListStacksFromTheTopWithGravityAndMargins) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setLayoutType(Layout::Type::VERTICAL);
    ui::Widget* a = layoutTestChild(layout, 10, 10);
    ui::Widget* b = layoutTestChild(layout, 10, 20);
    ui::Widget* c = layoutTestChild(layout, 10, 30);
    layout->forceDoLayout();
    // Each child sits below the one before: 100 - 10 = 90, 90 - 20 = 70, 70 - 30 = 40.
    EXPECT_FLOAT_EQ(a->getPosition().y, 90);
    EXPECT_FLOAT_EQ(b->getPosition().y, 70);
    EXPECT_FLOAT_EQ(c->getPosition().y, 40);

    struct Case {
        int gravity;
        Vec2 anchor;
        float x;
    };
    // The margins are left 3, top 4, right 0, bottom 5. Right gravity gives 100 - 10 = 90, or 95
    // with a centred anchor, and centre gives 50 - 5 = 45, each plus the left margin. Bottom has
    // no effect across a vertical list, so it matches no gravity.
    for (const Case& k : {Case{ui::LinearLayoutParameter::NONE, Vec2::ZERO, 3},
                          Case{ui::LinearLayoutParameter::RIGHT, Vec2::ZERO, 90 + 3},
                          Case{ui::LinearLayoutParameter::RIGHT, Vec2(0.5f, 0.5f), 95 + 3},
                          Case{ui::LinearLayoutParameter::CENTER_HORIZONTAL, Vec2::ZERO, 45 + 3},
                          Case{ui::LinearLayoutParameter::BOTTOM, Vec2::ZERO, 3}}) {
        auto* parameter = ui::LinearLayoutParameter::create();
        parameter->setGravity(k.gravity);
        parameter->setMargin(ui::Margin(3, 4, 0, 5));
        a->setAnchorPoint(k.anchor);
        a->setLayoutParameter(parameter);
        layout->forceDoLayout();
        EXPECT_FLOAT_EQ(a->getPosition().x, k.x) << k.gravity;
        // The anchor moves the position, not the box: y is 86 for anchor 0 and 91 for 0.5, while
        // the next child stays at 61.
        EXPECT_FLOAT_EQ(a->getPosition().y, 100 - 4 - (1 - k.anchor.y) * 10) << k.gravity;
        EXPECT_FLOAT_EQ(b->getPosition().y, 100 - 4 - 10 - 5 - 20) << "the next child starts below the margin";
    }
}

TEST(LayoutManagerTest, HorizontalListRunsFromTheLeftAndSkipsPlainNodes) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 50));
    layout->setLayoutType(Layout::Type::HORIZONTAL);
    ui::Widget* a = layoutTestChild(layout, 10, 10);
    Node* plain = Node::create();
    // The list must neither move this node nor leave room for it, so the next widget still starts
    // at 10 plus its left margin of 2.
    plain->setPosition(Vec2(7, 7));
    layout->addChild(plain);
    ui::Widget* b = layoutTestChild(layout, 20, 20);
    struct Case {
        int gravity;
        float y;
    };
    // Here gravity acts on y: none means the top, 50 - 20 = 30, bottom gives 0 and centre gives 25
    // - 10 = 15.
    for (const Case& k : {Case{ui::LinearLayoutParameter::NONE, 30}, Case{ui::LinearLayoutParameter::BOTTOM, 0},
                          Case{ui::LinearLayoutParameter::CENTER_VERTICAL, 15}}) {
        auto* parameter = ui::LinearLayoutParameter::create();
        parameter->setGravity(k.gravity);
        parameter->setMargin(ui::Margin(2, 0, 3, 0));
        b->setLayoutParameter(parameter);
        layout->forceDoLayout();
        EXPECT_FLOAT_EQ(a->getPosition().x, 0);
        EXPECT_FLOAT_EQ(b->getPosition().x, 10 + 2) << k.gravity;
        EXPECT_FLOAT_EQ(b->getPosition().y, k.y) << k.gravity;
    }
    EXPECT_TRUE(plain->getPosition().equals(Vec2(7, 7)));
}

TEST(LayoutManagerTest, RelativeChainResolvesInAnyChildOrderAndCyclesStayPut) {
    struct Placed {
        Vec2 a, b, c;
    };
    auto arrange = [](bool reversed) {
        Layout* layout = Layout::create();
        layout->setContentSize(Size(100, 100));
        layout->setLayoutType(Layout::Type::RELATIVE);
        ui::Widget* widgets[3];
        for (int i = 0; i < 3; ++i) widgets[i] = ui::Widget::create();
        // The parameter is attached before addChild, so the layout has to keep one that already
        // suits its type instead of replacing it.
        auto rel = [](ui::Widget* w, const char* name, const char* to, int align) {
            w->ignoreContentAdaptWithSize(false);
            w->setAnchorPoint(Vec2::ZERO);
            w->setContentSize(Size(10, 10));
            auto* parameter = ui::RelativeLayoutParameter::create();
            parameter->setRelativeName(name);
            parameter->setRelativeToWidgetName(to);
            parameter->setAlign(align);
            w->setLayoutParameter(parameter);
        };
        rel(widgets[0], "a", "", 5);        // centre of the parent
        rel(widgets[1], "b", "a", 16);      // right of a, tops aligned
        rel(widgets[2], "c", "b", 19);      // below b, left edges aligned
        // In reverse, each dependent widget comes before the one it refers to, so its placing has
        // to wait until that one is placed.
        for (int i = 0; i < 3; ++i) layout->addChild(widgets[reversed ? 2 - i : i]);
        layout->forceDoLayout();
        return Placed{widgets[0]->getPosition(), widgets[1]->getPosition(), widgets[2]->getPosition()};
    };
    const Placed forward = arrange(false);
    const Placed backward = arrange(true);
    // The centre is 50 - 5 = 45, right of a is 45 + 10 = 55, and below b is 45 - 10 = 35.
    EXPECT_TRUE(forward.a.equals(Vec2(45, 45)));
    EXPECT_TRUE(forward.b.equals(Vec2(55, 45)));
    EXPECT_TRUE(forward.c.equals(Vec2(55, 35)));
    EXPECT_TRUE(backward.a.equals(forward.a));
    EXPECT_TRUE(backward.b.equals(forward.b));
    EXPECT_TRUE(backward.c.equals(forward.c));

    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setLayoutType(Layout::Type::RELATIVE);
    ui::Widget* self = layoutTestChild(layout, 10, 10);
    self->setPosition(Vec2(7, 8));
    auto* parameter = ui::RelativeLayoutParameter::create();
    parameter->setRelativeName("x");
    // The widget refers to itself and so can never be resolved; the arrangement has to give up
    // instead of looping, and leave the position alone.
    parameter->setRelativeToWidgetName("x");
    parameter->setAlign(10);
    self->setLayoutParameter(parameter);
    layout->forceDoLayout();
    EXPECT_TRUE(self->getPosition().equals(Vec2(7, 8))) << "a widget placed against itself never moves";
}

TEST(LayoutManagerTest, RelativeAlignToAMissingNameEndsAtTheOriginPlusMargins) {
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setLayoutType(Layout::Type::RELATIVE);
    ui::Widget* w = layoutTestChild(layout, 10, 10);
    auto* parameter = ui::RelativeLayoutParameter::create();
    // Unlike a self-reference, a name no widget carries does not block placing: the reference
    // point becomes (0, 0), plus the left margin 3 and bottom margin 6.
    parameter->setRelativeToWidgetName("nobody");
    parameter->setAlign(10);
    parameter->setMargin(ui::Margin(3, 4, 5, 6));
    w->setLayoutParameter(parameter);
    layout->forceDoLayout();
    EXPECT_TRUE(w->getPosition().equals(Vec2(3, 6)));
}

TEST(LayoutManagerTest, RelativeParentAlignsPlaceAndApplyTheirMargins) {
    struct Case {
        int align;
        Vec2 at;
    };
    // Parent 100x80, child 10x20 anchor (0, 0), margins left 1, top 2, right 3, bottom 4.
    const Case cases[] = {{0, Vec2(1, 58)},  {2, Vec2(45, 58)}, {3, Vec2(87, 58)}, {4, Vec2(1, 30)},
                          {5, Vec2(45, 30)}, {6, Vec2(87, 30)}, {7, Vec2(1, 4)},   {8, Vec2(45, 4)},
                          {9, Vec2(87, 4)},  {30, Vec2(0, 0)}};
    // Each row gets a new layout, so no earlier placing carries over. Sides apply their own
    // margin: left 1, right 100 - 10 - 3 = 87, top 80 - 20 - 2 = 58, bottom 4. A centred axis
    // takes none: 50 - 5 = 45 and 40 - 10 = 30. Align 30 matches no placing here and leaves the
    // child at (0, 0) without margins.
    for (const Case& k : cases) {
        Layout* layout = Layout::create();
        layout->setContentSize(Size(100, 80));
        layout->setLayoutType(Layout::Type::RELATIVE);
        ui::Widget* w = layoutTestChild(layout, 10, 20);
        auto* parameter = ui::RelativeLayoutParameter::create();
        parameter->setAlign(k.align);
        parameter->setMargin(ui::Margin(1, 2, 3, 4));
        w->setLayoutParameter(parameter);
        layout->forceDoLayout();
        EXPECT_TRUE(w->getPosition().equals(k.at)) << "align " << k.align << " at " << w->getPosition().x << ","
                                                   << w->getPosition().y;
    }
}

TEST(LayoutParameterTest, CloneKeepsSettingsButStartsUnplaced) {
    auto* model = ui::RelativeLayoutParameter::create();
    model->setAlign(12);
    model->setRelativeName("me");
    model->setRelativeToWidgetName("you");
    // Four different values reveal any sides swapped in the copy.
    model->setMargin(ui::Margin(1, 2, 3, 4));
    // This mark belongs to one arrangement, not to the settings; a copy that kept it would count
    // as placed before it was.
    model->_put = true;
    auto* copy = dynamic_cast<ui::RelativeLayoutParameter*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), 12);
    EXPECT_EQ(copy->getRelativeName(), "me");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "you");
    EXPECT_TRUE(copy->getMargin().equals(ui::Margin(1, 2, 3, 4)));
    EXPECT_FALSE(copy->_put);
}

} // namespace
} // namespace tessera
