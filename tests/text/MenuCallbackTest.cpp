// Menus whose items change the menu while they are being let go of: what the menu does
// after the call depends on what is still its child.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene2d/LetGoCases.h"
#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/text/TSMenu.h"
#include "tessera/text/TSMenuItem.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using Code = EventTouch::EventCode;

// A 10x10 item that logs its taps and its let-go, and runs a step on the let-go.
class StepItem : public MenuItem {
public:
    static StepItem* make(const std::string& name, std::vector<std::string>* log, float x) {
        auto* item = new StepItem();
        item->initWithCallback([log, name](Ref*) { log->push_back(name + ".tap"); });
        item->autorelease();
        item->_name = name;
        item->_log = log;
        item->setContentSize(Size(10, 10));
        item->setPosition(x, 0);
        return item;
    }
    void unselected() override {
        MenuItem::unselected();
        _log->push_back(_name + ".unselected");
        if (onUnselected) onUnselected(this);
    }

    std::function<void(StepItem*)> onUnselected;

private:
    std::string _name;
    std::vector<std::string>* _log = nullptr;
};

// The menu is centred on the window (32, 24): "a" covers x 12..22, "b" 42..52.
class MenuCallbackTest : public UIScene {
protected:
    Menu* place() {
        _a = StepItem::make("a", &_log, -15);
        _b = StepItem::make("b", &_log, 15);
        Menu* menu = Menu::create(_a, _b, nullptr);
        Scene* scene = Scene::create();
        scene->addChild(menu);
        runOneFrame(scene);
        return menu;
    }

    std::vector<std::string> _log;
    StepItem* _a = nullptr;
    StepItem* _b = nullptr;
};

TEST_F(MenuCallbackTest, ItemTakenOutByTheLetGoOfAnotherIsNotSelected) {
    Menu* menu = place();
    StepItem* b = _b;
    _a->onUnselected = [b](StepItem*) { b->removeFromParent(); };
    touch(Code::BEGAN, 17, 24);
    touch(Code::MOVED, 47, 24);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    touch(Code::ENDED, 47, 24);
    EXPECT_EQ(_log, std::vector<std::string>{"a.unselected"});
}

TEST_F(MenuCallbackTest, ItemThatTakesItselfOutWhenLetGoIsNotTapped) {
    Menu* menu = place();
    _a->onUnselected = [](StepItem* self) { self->removeFromParent(); };
    touch(Code::BEGAN, 17, 24);
    touch(Code::ENDED, 17, 24);
    EXPECT_EQ(_log, std::vector<std::string>{"a.unselected"});
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    // The other item still works.
    touch(Code::BEGAN, 47, 24);
    touch(Code::ENDED, 47, 24);
    EXPECT_EQ(_log, (std::vector<std::string>{"a.unselected", "b.unselected", "b.tap"}));
}

// Images and a label that addChild refuses (a node of another parent, the menu that holds the
// item): the item keeps its own, and when that other parent goes with its node, a tap still
// reaches the item's own images, drawn as before.
TEST_F(MenuCallbackTest, ItemsKeepTheirOwnImagesWhenAddChildRefusesNewOnes) {
    auto* normal = LayerColor::create(Color4B(0, 0, 255, 255), 10, 10);
    auto* pressed = LayerColor::create(Color4B(255, 0, 0, 255), 10, 10);
    auto* item = MenuItemSprite::create(normal, pressed, [this](Ref*) { _log.push_back("tap"); });
    auto* caption = LayerColor::create(Color4B(0, 255, 0, 255), 6, 6);
    auto* labelItem = MenuItemLabel::create(caption);
    labelItem->setPosition(20, 0);
    Menu* menu = Menu::create(item, labelItem, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(menu);
    auto* other = Node::create();
    scene->addChild(other);
    auto* elsewhere = LayerColor::create(Color4B(255, 255, 255, 255), 10, 10);
    elsewhere->setAnchorPoint(Vec2(0.5f, 0.5f));
    other->addChild(elsewhere);
    {
        LogCapture logs;
        item->setNormalImage(elsewhere);
        item->setSelectedImage(menu);
        item->setDisabledImage(elsewhere);
        labelItem->setLabel(elsewhere);
        for (const char* setter : {"MenuItemSprite::setNormalImage", "MenuItemSprite::setSelectedImage",
                                   "MenuItemSprite::setDisabledImage", "MenuItemLabel::setLabel"}) {
            EXPECT_EQ(logs.count(std::string(setter) + ": the child already has a parent"), 1) << setter;
        }
    }
    EXPECT_EQ(elsewhere->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(labelItem->getContentSize().width, 6);
    EXPECT_EQ(item->getNormalImage(), normal);
    EXPECT_EQ(item->getSelectedImage(), pressed);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_EQ(labelItem->getLabel(), caption);
    EXPECT_EQ(item->getChildrenCount(), 2);
    EXPECT_EQ(elsewhere->getParent(), other);
    EXPECT_TRUE(elsewhere->isVisible());
    other->removeFromParent();  // with the node it held
    runOneFrame(scene);
    EXPECT_TRUE(near(pixel(32, 24), Px{0, 0, 255, 255}));
    touch(Code::BEGAN, 32, 24);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(pressed->isVisible());
    runOneFrame(scene);
    EXPECT_TRUE(near(pixel(32, 24), kRed));
    touch(Code::ENDED, 32, 24);
    EXPECT_EQ(_log, std::vector<std::string>{"tap"});
    EXPECT_TRUE(normal->isVisible());
}

// A toggle follows its sub-items' selection: one that holds the toggle (the toggle showing it)
// is refused, and so is an index whose item addChild refuses; a tap toggles as before.
TEST_F(MenuCallbackTest, AToggleRefusesASubItemThatHoldsIt) {
    auto square = [] {
        auto* item = MenuItem::create();
        item->setContentSize(Size(10, 10));
        return item;
    };
    MenuItem* first = square();
    MenuItem* second = square();
    MenuItemToggle* inner = MenuItemToggle::createWithCallback(nullptr, Vector<MenuItem*>{first, second});
    MenuItemToggle* outer = MenuItemToggle::create(inner);
    Menu* menu = Menu::create(outer, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(menu);
    auto* other = Node::create();
    MenuItem* elsewhere = square();
    other->addChild(elsewhere);
    {
        LogCapture logs;
        inner->addSubItem(outer);
        inner->setSubItems(Vector<MenuItem*>{first, outer});
        EXPECT_FALSE(inner->initWithCallback(nullptr, Vector<MenuItem*>{outer}));
        EXPECT_EQ(logs.count(": the child is this node or one of its ancestors"), 3);
        inner->addSubItem(elsewhere);  // kept, but not shown while it has a parent
        inner->setSelectedIndex(2);
        EXPECT_EQ(logs.count("MenuItemToggle::setSelectedIndex: the child already has a parent"), 1);
    }
    EXPECT_EQ(inner->getSubItems().size(), 3);
    EXPECT_EQ(inner->getSelectedIndex(), 0);
    EXPECT_EQ(inner->getSelectedItem(), first);
    EXPECT_EQ(first->getParent(), inner);
    runOneFrame(scene);
    touch(Code::BEGAN, 32, 24);
    EXPECT_TRUE(first->isSelected());
    touch(Code::ENDED, 32, 24);
    EXPECT_FALSE(first->isSelected());
    inner->setSelectedIndex(1);
    EXPECT_EQ(second->getParent(), inner);
    EXPECT_EQ(first->getParent(), nullptr);
}

// An image or label whose enter handler takes it out again (and lets go of it) is not kept:
// the item keeps its own.
TEST_F(MenuCallbackTest, ANewImageThatLeavesOnItsEnterIsNotKept) {
    auto* normal = LayerColor::create(Color4B(0, 0, 255, 255), 10, 10);
    auto* item = MenuItemSprite::create(normal, nullptr);
    auto* caption = Node::create();
    auto* labelItem = MenuItemLabel::create(caption);
    Scene* scene = Scene::create();
    scene->addChild(Menu::create(item, labelItem, nullptr));
    // Held by no one else once they leave: the frame below empties the pool that held them.
    auto leaving = [] {
        auto* node = LayerColor::create(Color4B(255, 0, 0, 255), 10, 10);
        node->retain();
        node->setOnEnterCallback([node] {
            node->removeFromParentAndCleanup(false);
            node->release();
        });
        return node;
    };
    LayerColor* image = leaving();
    LayerColor* label = leaving();
    runOneFrame(scene);
    item->setNormalImage(image);
    labelItem->setLabel(label);
    EXPECT_EQ(item->getNormalImage(), normal);
    EXPECT_EQ(labelItem->getLabel(), caption);
    EXPECT_EQ(item->getChildrenCount(), 1);
    runOneFrame(scene);
    tap(32, 24);
    EXPECT_TRUE(normal->isVisible());
}

// A toggle that dies cleans up only the sub-items that have no cleanup coming elsewhere, once:
// not the one shown (cleaned up with its tree), one in another tree, nor one running, entering
// or leaving elsewhere (its actions go on).
TEST_F(MenuCallbackTest, AToggleLetsGoOfItsSubItemsWithOneCleanupEachAndNoneWhileRunning) {
    ScopedNodeEventEngine scoped;
    LetGoKind kind;
    kind.makeItem = [] { return MenuItem::create(); };
    kind.makeKeeper = [](const std::vector<Node*>& items) -> Node* {
        Vector<MenuItem*> subItems;
        for (Node* item : items) subItems.pushBack(static_cast<MenuItem*>(item));
        return MenuItemToggle::createWithCallback(nullptr, subItems);
    };
    kind.show = [](Node* keeper, int index) {
        static_cast<MenuItemToggle*>(keeper)->setSelectedIndex(static_cast<unsigned int>(index));
    };
    runLetGoCases(kind, scoped.engine);
    runLetGoDuringEventCases(kind, scoped.engine);
}

} // namespace
} // namespace testing
} // namespace tessera
