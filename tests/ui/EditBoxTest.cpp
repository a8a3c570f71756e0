#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/host/TSHostText.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSEditBox.h"
#include "tessera/ui/ios/TSEditBoxImpl-ios.h"

namespace tessera {
namespace {

using testing::uiFixture;
using EBMode = ui::EditBox::InputMode;
using EBFlag = ui::EditBox::InputFlag;

// Records the four notifications; may remove the box when editing ends.
class EditBoxTestDelegate : public ui::EditBoxDelegate {
public:
    void onEditingBegan(ui::EditBox*) override { log.push_back("began"); }
    void onEditingEnded(ui::EditBox* box) override {
        log.push_back("ended:" + std::string(box->getText()));
        if (removeOnEnd) box->removeFromParent();
    }
    void onTextChanged(ui::EditBox*, const std::string& text) override { log.push_back("changed:" + text); }
    void onReturn(ui::EditBox* box) override { log.push_back("return:" + std::string(box->getText())); }

    std::vector<std::string> log;
    bool removeOnEnd = false;
};

class EditBoxTest : public testing::UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        // The host screen and keyboard of the 64 x 48 test window.
        _savedDevice = host::deviceSettings();
        host::deviceSettings().screenWidth = kWidth;
        host::deviceSettings().screenHeight = kHeight;
        host::keyboardSettings().height = 20;
    }
    void TearDown() override {
        if (host::TextControl* control = host::firstResponderTextControl()) control->resignFirstResponder();
        host::deviceSettings() = _savedDevice;
        host::keyboardSettings() = host::KeyboardSettings();
        UIScene::TearDown();
    }

    // A 30 x 10 single-line box whose lower left corner is at (5, 20).
    ui::EditBox* makeBox(EBMode mode = EBMode::SINGLE_LINE) {
        _scene = Scene::create();
        ui::EditBox* box = ui::EditBox::create(Size(30, 10), uiFixture("nine.png"));
        box->setPosition(Vec2(20, 25));
        box->setInputMode(mode);
        box->setDelegate(&_delegate);
        _scene->addChild(box);
        runOneFrame(_scene);
        return box;
    }
    static ui::EditBoxImplIOS* impl(ui::EditBox* box) {
        return static_cast<ui::EditBoxImplIOS*>(box->getImplementation());
    }
    static host::TextControl* control(ui::EditBox* box) { return impl(box)->getController()->textInput(); }

    EditBoxTestDelegate _delegate;
    Scene* _scene = nullptr;
    host::DeviceSettings _savedDevice;
};

TEST_F(EditBoxTest, NewBoxEditsSeveralLinesUntilAModeIsChosen) {
    ui::EditBox* box = ui::EditBox::create(Size(30, 30), uiFixture("nine.png"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getDescription(), "EditBox");
    EXPECT_EQ(box->getInputMode(), EBMode::SINGLE_LINE);
    EXPECT_EQ(control(box)->kind(), host::TextControlKind::MULTI_LINE);
    EXPECT_EQ(control(box)->autocapitalizationType(), 3);  // flag 4: all characters
    EXPECT_EQ(box->getImplementation()->getMaxLength(), -1);
    EXPECT_TRUE(control(box)->isHidden());
    EXPECT_EQ(control(box)->superview(), nullptr);
    // Default fonts: two thirds of the height.
    auto* common = impl(box);
    EXPECT_FLOAT_EQ(common->getTextLabel()->getSystemFontSize(), 20);
    ui::EditBox* small = ui::EditBox::create(Size(30, 10), uiFixture("nine.png"));
    EXPECT_FLOAT_EQ(impl(small)->getPlaceholderLabel()->getSystemFontSize(), 6);
}

TEST_F(EditBoxTest, NullTextsChangeNothingAndEmptyTextShowsThePlaceholder) {
    ui::EditBox* box = makeBox();
    box->setPlaceHolder("name");
    box->setText("Ann");
    box->setText(nullptr);
    box->setPlaceHolder(nullptr);
    EXPECT_STREQ(box->getText(), "Ann");
    EXPECT_STREQ(box->getPlaceHolder(), "name");
    EXPECT_TRUE(impl(box)->getTextLabel()->isVisible());
    EXPECT_FALSE(impl(box)->getPlaceholderLabel()->isVisible());
    box->setText("");
    EXPECT_FALSE(impl(box)->getTextLabel()->isVisible());
    EXPECT_TRUE(impl(box)->getPlaceholderLabel()->isVisible());
    EXPECT_EQ(impl(box)->getPlaceholderLabel()->getString(), "name");
}

TEST_F(EditBoxTest, PasswordShowsOneBulletPerCharacter) {
    ui::EditBox* box = makeBox();
    box->setInputFlag(EBFlag::PASSWORD);
    EXPECT_TRUE(control(box)->isSecureTextEntry());
    box->setText("\xc3\xa9t\xe2\x82\xac");  // e acute (2 bytes), t, euro sign (3 bytes)
    EXPECT_EQ(impl(box)->getTextLabel()->getString(), "\xe2\x97\x8f\xe2\x97\x8f\xe2\x97\x8f");
    // A later flag starts from plain traits: the text shows again.
    box->setInputFlag(EBFlag::INITIAL_CAPS_WORD);
    EXPECT_FALSE(control(box)->isSecureTextEntry());
    EXPECT_EQ(control(box)->autocapitalizationType(), 1);
}

TEST_F(EditBoxTest, TapTypeAndReturnRunTheWholeSession) {
    ui::EditBox* box = makeBox();
    box->setPlaceHolder("name");
    tap(20, 25);
    host::TextControl* field = control(box);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(field->isHidden());
    EXPECT_NE(field->superview(), nullptr);
    EXPECT_TRUE(host::isKeyboardVisible());
    EXPECT_TRUE(impl(box)->isEditing());
    EXPECT_FALSE(impl(box)->getTextLabel()->isVisible());
    EXPECT_FALSE(impl(box)->getPlaceholderLabel()->isVisible());

    host::injectText("Hi\n");
    EXPECT_EQ(_delegate.log, (std::vector<std::string>{"began", "changed:H", "changed:Hi", "ended:Hi", "return:Hi"}));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(host::isKeyboardVisible());
    EXPECT_TRUE(field->isHidden());
    EXPECT_TRUE(impl(box)->getTextLabel()->isVisible());
    EXPECT_EQ(impl(box)->getTextLabel()->getString(), "Hi");
    EXPECT_STREQ(box->getText(), "Hi");
}

TEST_F(EditBoxTest, MaximumLengthCountsUtf16UnitsBeforeAndAfterAChange) {
    ui::EditBox* box = makeBox();
    box->setText("abcd");
    box->setMaxLength(5);
    box->openKeyboard();
    host::injectText("e");  // 4 + 1: allowed
    host::injectText("f");  // refused
    EXPECT_STREQ(box->getText(), "abcde");
    box->setText("ab");
    EXPECT_TRUE(host::pasteIntoFirstResponder("xyz"));  // 2 + 3: allowed as a whole
    EXPECT_STREQ(box->getText(), "abxyz");
    box->setText("abcd");
    host::pasteIntoFirstResponder("xyz");  // 4 + 3: refused as a whole
    EXPECT_STREQ(box->getText(), "abcd");
    host::injectDeleteBackward();  // shrinking is always allowed
    EXPECT_STREQ(box->getText(), "abc");
    // An emoji is two code units.
    host::injectText("\xf0\x9f\x98\x80");
    EXPECT_STREQ(box->getText(), "abc\xf0\x9f\x98\x80");

    // A text longer than the limit set by code is cut at the next change, not before.
    box->setMaxLength(3);
    EXPECT_STREQ(box->getText(), "abc\xf0\x9f\x98\x80");
    host::injectDeleteBackward();  // removes the emoji: 3 units left, within the limit
    EXPECT_STREQ(box->getText(), "abc");
    box->setText("abcdef");
    control(box)->deleteBackward();  // 5 units remain, cut to 3 after the change
    EXPECT_STREQ(box->getText(), "abc");
}

TEST_F(EditBoxTest, InputModesChooseTheControlAndASwitchKeepsItsState) {
    ui::EditBox* box = makeBox();
    host::TextControl* field = control(box);
    box->setText("x");
    box->setPlaceHolder("p");
    box->setFontColor(Color3B(255, 0, 0));
    box->setFont("Arial", 14);
    box->setInputMode(EBMode::EMAIL_ADDRESS);
    EXPECT_EQ(control(box), field);  // the same field, another keyboard
    EXPECT_EQ(field->keyboardType(), 7);
    const struct {
        EBMode mode;
        int keyboard;
    } keyboards[] = {{EBMode::NUMERIC, 8}, {EBMode::PHONE_NUMBER, 5}, {EBMode::URL, 3}, {EBMode::DECIMAL, 8},
                     {EBMode::SINGLE_LINE, 0}};
    for (const auto& k : keyboards) {
        box->setInputMode(k.mode);
        EXPECT_EQ(control(box)->keyboardType(), k.keyboard) << static_cast<int>(k.mode);
    }
    box->setInputFlag(EBFlag::PASSWORD);
    box->setReturnType(ui::EditBox::KeyboardReturnType::SEARCH);
    box->setInputMode(EBMode::ANY);
    host::TextControl* view = control(box);
    EXPECT_EQ(view->kind(), host::TextControlKind::MULTI_LINE);
    EXPECT_EQ(host::utf16ToUtf8(view->text()), "x");
    EXPECT_EQ(host::utf16ToUtf8(view->placeholder()), "p");
    EXPECT_FLOAT_EQ(view->textColor().r, 1);
    EXPECT_FLOAT_EQ(view->textColor().g, 0);
    EXPECT_EQ(view->font().name, "Arial");
    EXPECT_TRUE(view->isSecureTextEntry());
    EXPECT_EQ(view->returnKeyType(), 6);
    // A multi-line view takes return as a line break.
    box->openKeyboard();
    host::injectText("a\nb");
    EXPECT_STREQ(box->getText(), "xa\nb");
    EXPECT_TRUE(view->isFirstResponder());
}

TEST_F(EditBoxTest, ObjectReplacementCharactersNeverReachTheEngine) {
    ui::EditBox* box = makeBox();
    control(box)->setText(u"a\uFFFCb\uFFFC");
    EXPECT_STREQ(box->getText(), "ab");
}

TEST_F(EditBoxTest, KeyboardLiftsTheViewOnlyWhenItCoversTheBox) {
    ui::EditBox* box = makeBox();
    // The 20-point keyboard covers y 0..20; the box's bottom is 20, lowered by 4 to 16.
    box->openKeyboard();
    EXPECT_FLOAT_EQ(box->getAdjustHeight(), 4);
    box->getImplementation()->closeKeyboard();

    ui::EditBox* high = makeBox();
    high->setPosition(Vec2(20, 40));  // bottom at 35: 31 after the margin, clear of the keyboard
    high->openKeyboard();
    EXPECT_FLOAT_EQ(high->getAdjustHeight(), 0);
}

TEST_F(EditBoxTest, ControlFollowsTheBoxAfterMovesAndEveryTenthOfASecond) {
    ui::EditBox* box = makeBox();
    // Box corners (5, 20) and (35, 30) with y up: the control's top left is (5, 48 - 30).
    EXPECT_TRUE(control(box)->frame().origin.equals(Vec2(5, 18)));
    box->setPosition(Vec2(30, 25));
    EXPECT_TRUE(control(box)->frame().origin.equals(Vec2(15, 18)));
    // A parent's move reaches the control at the next placement, every 0.1 s.
    auto* parent = Node::create();
    _scene->addChild(parent);
    box->retain();
    box->removeFromParent();
    parent->addChild(box);
    box->release();
    parent->setPosition(Vec2(0, -10));
    EXPECT_TRUE(control(box)->frame().origin.equals(Vec2(15, 18)));
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->update(0.05f);  // a timer's first tick only starts its clock
    EXPECT_TRUE(control(box)->frame().origin.equals(Vec2(15, 18)));
    scheduler->update(0.11f);
    EXPECT_TRUE(control(box)->frame().origin.equals(Vec2(15, 28)))
        << control(box)->frame().origin.x << "," << control(box)->frame().origin.y;
}

TEST_F(EditBoxTest, AnEndedHandlerThatDestroysTheBoxFinishesTheSequence) {
    ui::EditBox* box = makeBox();
    _delegate.removeOnEnd = true;
    box->openKeyboard();
    host::injectText("ok\n");
    EXPECT_EQ(_delegate.log.back(), "return:ok");
    EXPECT_EQ(host::firstResponderTextControl(), nullptr);
}

// A box its own delegate takes out of the scene while the native control is at work: when the
// keyboard opens, while typing, or when another box takes the keyboard from it. The box ends
// its editing, is freed once the control is done, and the keyboard goes with it.
TEST_F(EditBoxTest, ABoxItsDelegateRemovesIsFreedOnceTheControlIsDone) {
    enum class When { BEGAN, CHANGED, ANOTHER_TAKES_OVER };
    const struct {
        const char* name;
        When when;
        std::vector<std::string> log;
    } cases[] = {
        {"as the keyboard opens", When::BEGAN, {"began", "ended:"}},
        {"while typing", When::CHANGED, {"began", "changed:a", "ended:a"}},
        // The first box's end removes the other, which then ends too.
        {"as another box takes the keyboard", When::ANOTHER_TAKES_OVER, {"began", "began", "ended:", "ended:"}},
    };
    for (const auto& c : cases) {
        class Remover : public ui::EditBoxDelegate {
        public:
            void onEditingBegan(ui::EditBox* box) override { note("began", box); }
            void onEditingEnded(ui::EditBox* box) override { note("ended:" + std::string(box->getText()), box); }
            void onTextChanged(ui::EditBox* box, const std::string& text) override { note("changed:" + text, box); }
            void onReturn(ui::EditBox*) override {}
            void note(const std::string& what, ui::EditBox*) {
                log.push_back(what);
                if (what.compare(0, trigger.size(), trigger) == 0 && target != nullptr) {
                    target->removeFromParent();
                    target = nullptr;
                }
            }
            std::vector<std::string> log;
            std::string trigger;
            ui::EditBox* target = nullptr;
        } remover;
        ui::EditBox* box = makeBox();
        ui::EditBox* other = ui::EditBox::create(Size(30, 10), uiFixture("nine.png"));
        other->setPosition(Vec2(20, 40));
        _scene->addChild(other);
        Director::getInstance()->mainLoop();  // the scene is the other box's only owner
        const ssize_t children = _scene->getChildrenCount();
        box->setDelegate(&remover);
        other->setDelegate(&remover);
        if (c.when == When::BEGAN) {
            remover.target = box;
            remover.trigger = "began";
            box->openKeyboard();
        } else if (c.when == When::CHANGED) {
            remover.target = box;
            remover.trigger = "changed";
            box->openKeyboard();
            host::injectText("a");
        } else {
            // The first box's end, reported as the other takes the keyboard, removes the other.
            box->openKeyboard();
            remover.target = other;
            remover.trigger = "ended";
            other->openKeyboard();
        }
        EXPECT_EQ(remover.log, c.log) << c.name;
        EXPECT_EQ(_scene->getChildrenCount(), children - 1) << c.name;
        EXPECT_EQ(host::firstResponderTextControl(), nullptr) << c.name << ": the keyboard went with the box";
        Director::getInstance()->mainLoop();
        host::injectText("b");
        EXPECT_EQ(remover.log, c.log) << c.name << ": nothing after";
        for (Node* child : _scene->getChildren()) {
            if (auto* left = dynamic_cast<ui::EditBox*>(child)) left->setDelegate(nullptr);
        }
    }
}

} // namespace
} // namespace tessera
