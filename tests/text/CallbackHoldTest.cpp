// Text fields and menu items whose delegates and callbacks let them go, or change them,
// while the engine is still inside the call.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/text/TSMenuItem.h"
#include "tessera/text/TSTextFieldTTF.h"

namespace tessera {
namespace {

// Runs the given step on each call it is asked about; records what it saw.
struct StepDelegate : TextFieldDelegate {
    std::function<void(TextFieldTTF*)> onAttach, onInsert, onDelete, onDetach;
    std::vector<std::string> calls;
    bool onTextFieldAttach(TextFieldTTF* sender) override {
        calls.push_back("attach");
        if (onAttach) onAttach(sender);
        return false;
    }
    bool onTextFieldDetach(TextFieldTTF* sender) override {
        calls.push_back("detach");
        if (onDetach) onDetach(sender);
        return false;
    }
    bool onTextFieldInsert(TextFieldTTF* sender, const char* text, size_t len) override {
        calls.push_back("insert:" + std::string(text, len));
        if (onInsert) onInsert(sender);
        return false;
    }
    bool onTextFieldDelete(TextFieldTTF* sender, const char* text, size_t len) override {
        calls.push_back("delete:" + std::string(text, len));
        if (onDelete) onDelete(sender);
        return false;
    }
};

class CallbackHoldTest : public testing::SceneFrame {
protected:
    // A field whose only owner is a running scene.
    TextFieldTTF* placeField(StepDelegate* delegate) {
        TextFieldTTF* field = TextFieldTTF::textFieldWithPlaceHolder("name", "Helvetica", 12);
        EXPECT_NE(field, nullptr);
        field->setDelegate(delegate);
        _scene = Scene::create();
        _scene->addChild(field);
        runOneFrame(_scene);
        return field;
    }

    Scene* _scene = nullptr;
};

TEST_F(CallbackHoldTest, FieldRemovedByItsInsertDelegateFinishesTheInsert) {
    StepDelegate delegate;
    int left = 0;
    delegate.onInsert = [&](TextFieldTTF* sender) {
        // The game drops the field on the first key: the scene held the only reference.
        sender->setDelegate(nullptr);
        sender->removeFromParent();
        ++left;
    };
    TextFieldTTF* field = placeField(&delegate);
    ASSERT_TRUE(field->attachWithIME());
    host::injectText("ab");
    EXPECT_EQ(left, 1);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"attach", "insert:ab"}));
    EXPECT_EQ(_scene->getChildren().getIndex(field), -1);
    // The field is gone: typing reaches nothing.
    runOneFrame(_scene);
    host::injectText("c");
    EXPECT_EQ(delegate.calls.size(), 2u);
}

TEST_F(CallbackHoldTest, FieldRemovedWhenReturnIsPressedDetachesOnce) {
    StepDelegate delegate;
    delegate.onDetach = [](TextFieldTTF* sender) {
        sender->setDelegate(nullptr);
        sender->removeFromParent();
    };
    TextFieldTTF* field = placeField(&delegate);
    ASSERT_TRUE(field->attachWithIME());
    host::injectText("x\n");
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"attach", "insert:x", "insert:\n", "detach"}));
    EXPECT_EQ(_scene->getChildren().getIndex(field), -1);
}

TEST_F(CallbackHoldTest, FieldRemovedByItsDeleteDelegateFinishesTheDeletion) {
    StepDelegate delegate;
    TextFieldTTF* field = placeField(&delegate);
    field->setString("ab");
    std::string left;
    delegate.onDelete = [&left](TextFieldTTF* sender) {
        sender->setDelegate(nullptr);
        sender->removeFromParent();
        left = "gone";
    };
    ASSERT_TRUE(field->attachWithIME());
    host::injectDeleteBackward();
    EXPECT_EQ(left, "gone");
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"attach", "delete:b"}));
    EXPECT_EQ(_scene->getChildren().getIndex(field), -1);
}

TEST_F(CallbackHoldTest, DeleteDelegateThatSetsTheTextKeepsItsText) {
    StepDelegate delegate;
    TextFieldTTF* field = placeField(&delegate);
    field->setString("abc");
    delegate.onDelete = [](TextFieldTTF* sender) { sender->setString("wxyz"); };
    field->deleteBackward();
    // The deletion was measured on "abc": it does not cut the new text.
    EXPECT_EQ(field->getString(), "wxyz");
    EXPECT_EQ(field->getCharCount(), 4);
    field->setDelegate(nullptr);
}

TEST_F(CallbackHoldTest, MenuItemCallbackThatReplacesItselfRunsToItsEnd) {
    auto seen = std::make_shared<std::vector<std::string>>();
    MenuItem* item = MenuItem::create();
    item->retain();
    // The first tap sets the callback for the next ones: its own captures must outlive it.
    std::string name(64, 'f');
    item->setCallback([seen, name](Ref* sender) {
        static_cast<MenuItem*>(sender)->setCallback([seen](Ref*) { seen->push_back("second"); });
        seen->push_back(name.substr(0, 5));
    });
    item->activate();
    item->activate();
    EXPECT_EQ(*seen, (std::vector<std::string>{"fffff", "second"}));
    item->release();
}

TEST_F(CallbackHoldTest, MenuItemCallbackThatDropsTheItemFinishesTheTap) {
    std::vector<std::string> seen;
    Scene* scene = Scene::create();
    MenuItem* item = MenuItem::create([&](Ref* sender) {
        seen.push_back("tap");
        static_cast<Node*>(sender)->removeFromParent();
    });
    scene->addChild(item);
    runOneFrame(scene);
    item->activate();
    EXPECT_EQ(seen, std::vector<std::string>{"tap"});
    EXPECT_EQ(scene->getChildren().getIndex(item), -1);
}

} // namespace
} // namespace tessera
