// Menus whose items change the menu while they are being let go of: what the menu does
// after the call depends on what is still its child.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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

} // namespace
} // namespace testing
} // namespace tessera
