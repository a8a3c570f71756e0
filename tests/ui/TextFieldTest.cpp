/*
 * Drives a text field with simulated taps and keyboard input, then checks its text, what its label
 * displays and which events its listener receives. Input changes the text at once but only raises
 * flags; the field's update in the next main-loop frame turns those flags into events, so the
 * tests run a frame before they look at the log. The fixture puts one field on screen and records
 * event types as integers, while the clone and removal tests build their own fields. Lengths are
 * counted in UTF-8 characters, which is why accented letters appear among the inputs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSTextField.h"

namespace tessera {
namespace {

class TextFieldTest : public testing::UIScene {
protected:
    // A 40x20 field centred in the window, on screen for one frame, logging its events.
    ui::TextField* showField() {
        Scene* scene = Scene::create();
        ui::TextField* field = ui::TextField::create("name", "Thonburi", 12);
        // Turned off before the size is set, so that the field keeps 40x20 and does not take its
        // size from the text. Centred on (32, 24) it covers x 12 to 52 and y 14 to 34, so a tap at
        // (47, 24) hits and one at (2, 2) misses.
        field->ignoreContentAdaptWithSize(false);
        field->setContentSize(Size(40, 20));
        field->setPosition(Vec2(32, 24));
        field->addEventListener([this, field](Ref* sender, ui::TextField::EventType type) {
            EXPECT_EQ(sender, field);
            _events.push_back(static_cast<int>(type));
        });
        scene->addChild(field);
        runOneFrame(scene);
        return field;
    }
    static void nextFrame() { Director::getInstance()->mainLoop(); }
    // The qualified call bypasses virtual dispatch and asks the Label base for its string. That is
    // the text on display, such as the placeholder or the password characters, while
    // field->getString() gives what was typed.
    static std::string shown(ui::TextField* field) { return field->getRenderer()->Label::getString(); }

    std::vector<int> _events;
};

TEST_F(TextFieldTest, ATapAttachesAndEventsArriveOnTheNextFrameInFixedOrder) {
    ui::TextField* field = showField();
    EXPECT_EQ(shown(field), "name");
    tap(32, 24);
    host::injectText("ab");
    host::injectDeleteBackward();
    EXPECT_TRUE(_events.empty()) << "events wait for the widget's update";
    EXPECT_EQ(field->getString(), "a");
    // The insert came before the delete, yet the log reads attach, delete, insert: the update goes
    // through its flags in a fixed order and does not replay the input.
    nextFrame();
    EXPECT_EQ(_events, (std::vector<int>{0, 3, 2}));  // attach, delete, insert
    nextFrame();
    EXPECT_EQ(_events.size(), 3u) << "each flag is delivered once";

    _events.clear();
    tap(2, 2);  // outside: the field lets go of the keyboard
    host::injectText("z");
    EXPECT_EQ(field->getString(), "a");
    nextFrame();
    EXPECT_EQ(_events, (std::vector<int>{1}));

    // A return key ends the input, detaching, without an insert event of its own.
    _events.clear();
    tap(32, 24);
    host::injectText("\n");
    nextFrame();
    // The same fixed order puts detach (1) before attach (0), although the tap attached first and
    // the return key detached afterwards.
    EXPECT_EQ(_events, (std::vector<int>{1, 0}));
    EXPECT_EQ(field->getString(), "a");
}

// Each row sets the limit first, then a starting text that already fits it, and then types. The
// field is still attached from the previous row, so attachWithIME must also succeed on a field
// that holds the keyboard.
TEST_F(TextFieldTest, MaxLengthCutsTypedAndSetTextInCharacters) {
    struct Case {
        int max;
        const char* before;
        const char* typed;
        const char* after;
    };
    // In the second row, "ab" leaves room for one character under a maximum of 3. The typed text
    // is two accented letters of two bytes each, so the first goes in whole and the second is
    // dropped, giving three characters in four bytes.
    const Case cases[] = {
        {3, "", "abcdef", "abc"},
        {3, "ab", "\xc3\xa9\xc3\xa8", "ab\xc3\xa9"},  // cut between characters, not bytes
        {2, "ab", "c", "ab"},                         // full: nothing goes in
        {0, "", "x", ""},
    };
    ui::TextField* field = showField();
    field->setMaxLengthEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setMaxLength(c.max);
        field->setString(c.before);
        ASSERT_TRUE(field->getRenderer()->attachWithIME());
        host::injectText(c.typed);
        EXPECT_EQ(field->getString(), c.after);
    }
    // The limit is raised before the text is set, because the eight characters would otherwise be
    // cut on entry. Lowering it to 3 then has to shorten text already present, leaving three
    // characters in five bytes.
    field->setMaxLength(10);
    field->setString("\xc3\xa9t\xc3\xa9 long");
    field->setMaxLength(3);
    EXPECT_EQ(field->getString(), "\xc3\xa9t\xc3\xa9") << "a lower maximum cuts the current text";
}

// The stored text is three characters in four bytes, so three style characters on display show
// that the mask counts characters. The real text stays readable through getString() throughout.
TEST_F(TextFieldTest, PasswordShowsTheStyleCharacterPerCharacter) {
    ui::TextField* field = showField();
    field->setPasswordEnabled(true);
    field->setString("h\xc3\xa9y");
    EXPECT_EQ(field->getString(), "h\xc3\xa9y");
    EXPECT_EQ(shown(field), "***");
    EXPECT_EQ(field->getStringLength(), 3);
    field->setPasswordStyleText("#");
    EXPECT_EQ(shown(field), "###");

    // Only one printable ASCII character is taken; the widget still remembers what it was given.
    for (const char* bad : {"", " ", "ab", "\x7f", "\xe2\x80\xa2", "\n"}) {
        SCOPED_TRACE(bad);
        field->setPasswordStyleText(bad);
        EXPECT_EQ(field->getPasswordStyleText(), bad);
        EXPECT_EQ(shown(field), "###");
    }
    // The loop ends with a newline as the remembered style, so this brings the widget's value back
    // in line with what the label displays.
    field->setPasswordStyleText("#");

    ASSERT_TRUE(field->getRenderer()->attachWithIME());
    host::injectText("z");
    EXPECT_EQ(shown(field), "####");
    // Typing "z" made four characters; two deletes take off "z" and then "y", leaving two
    // characters on display.
    host::injectDeleteBackward();
    host::injectDeleteBackward();
    EXPECT_EQ(shown(field), "##");
    EXPECT_EQ(field->getString(), "h\xc3\xa9");

    field->setMaxLengthEnabled(true);
    field->setMaxLength(1);
    EXPECT_EQ(shown(field), "#");
    field->setPasswordEnabled(false);
    EXPECT_EQ(shown(field), "h") << "turning the password off shows the text again";
}

TEST_F(TextFieldTest, TheTouchAreaReplacesTheWholeWidgetForHits) {
    ui::TextField* field = showField();
    // The 10x10 area sits in the middle of the widget and covers x 27 to 37 and y 19 to 29. So
    // (47, 24) misses it and (33, 25) hits.
    field->setTouchSize(Size(10, 10));
    field->setTouchAreaEnabled(true);
    tap(47, 24);  // inside the widget, outside the centred 10x10 area
    nextFrame();
    EXPECT_TRUE(_events.empty());
    tap(33, 25);
    nextFrame();
    EXPECT_EQ(_events, (std::vector<int>{0}));
    field->setTouchAreaEnabled(false);
    _events.clear();
    tap(47, 24);
    nextFrame();
    // The whole widget hits again; re-attaching asks the holder (itself) to let go first.
    EXPECT_EQ(_events, (std::vector<int>{1, 0}));
    EXPECT_TRUE(field->isFocused());
}

TEST_F(TextFieldTest, CloneCopiesTextLimitsPasswordAndCallbacks) {
    ui::TextField* model = ui::TextField::create("name", "Thonburi", 14);
    int calls = 0;
    Ref* lastSender = nullptr;
    model->addEventListener([&](Ref* sender, ui::TextField::EventType type) {
        ++calls;
        lastSender = sender;
        EXPECT_EQ(type, ui::TextField::EventType::INSERT_TEXT);
    });
    model->setMaxLengthEnabled(true);
    model->setMaxLength(4);
    // Six characters go in after the limit of 4 is on, so the model already holds "secr" when it
    // is cloned.
    model->setString("secret");
    model->setPasswordEnabled(true);
    model->setPasswordStyleText("#");
    model->setInsertText(false);

    auto* copy = dynamic_cast<ui::TextField*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "secr");
    EXPECT_EQ(copy->getPlaceHolder(), "name");
    EXPECT_EQ(copy->getFontSize(), 14);
    EXPECT_EQ(copy->getMaxLength(), 4);
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_EQ(copy->getPasswordStyleText(), "#");
    EXPECT_EQ(copy->getRenderer()->Label::getString(), "####");
    // Of the flags set here only insert is raised on the copy. Calling update directly, without a
    // scene or a frame, must then call the copied listener once, with the copy and not the model
    // as sender.
    copy->setDeleteBackward(false);
    copy->setAttachWithIME(false);
    copy->setInsertText(true);
    copy->update(0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastSender, copy);

    Ref* made = ObjectFactory::getInstance()->createObject("TextField");
    EXPECT_NE(dynamic_cast<ui::TextField*>(made), nullptr);
    EXPECT_EQ(ui::TextField::create()->getPlaceHolder(), "input words here");
}

// A field that counts its deaths: freed once, and only when its update is over.
class CountedTextField : public ui::TextField {
public:
    static CountedTextField* make(int* deaths) {
        auto* field = new CountedTextField();
        field->init();
        field->autorelease();
        // Must be set before the autorelease pool lets go of the field, since the destructor
        // writes through this pointer. The counter it points to has to outlive the field.
        field->_deaths = deaths;
        return field;
    }
    ~CountedTextField() override { ++*_deaths; }

private:
    int* _deaths = nullptr;
};

// Covers removal from inside the handler, at the first or the last event delivered, and by either
// route. The scene's reference goes away while the field's own update is still running, so
// something else must keep the field alive until that update returns.
TEST_F(TextFieldTest, AFieldItsHandlerRemovesIsFreedOnceAfterItsUpdate) {
    enum class Removal { CLEAR_SCENE, REMOVE_FIELD };
    struct Case {
        const char* name;
        ui::TextField::EventType removeOn;
        Removal removal;
    };
    const Case cases[] = {
        {"attach clears the scene", ui::TextField::EventType::ATTACH_WITH_IME, Removal::CLEAR_SCENE},
        {"attach removes the field", ui::TextField::EventType::ATTACH_WITH_IME, Removal::REMOVE_FIELD},
        {"insert clears the scene", ui::TextField::EventType::INSERT_TEXT, Removal::CLEAR_SCENE},
        {"insert removes the field", ui::TextField::EventType::INSERT_TEXT, Removal::REMOVE_FIELD},
    };
    for (const Case& c : cases) {
        int deaths = 0;
        Scene* scene = Scene::create();
        CountedTextField* field = CountedTextField::make(&deaths);
        field->ignoreContentAdaptWithSize(false);
        field->setContentSize(Size(40, 20));
        field->setPosition(Vec2(32, 24));
        std::vector<int> events;
        // Captures locals of this loop pass by reference, so the field has to be gone before the
        // pass ends; the check for one death below confirms it.
        field->addEventListener([&](Ref* sender, ui::TextField::EventType type) {
            events.push_back(static_cast<int>(type));
            EXPECT_EQ(deaths, 0) << c.name;
            // When removal happens on attach, the insert event is still to come. The expected log
            // {0, 2} therefore also requires the update to finish its deliveries after the field
            // has left the scene.
            if (type != c.removeOn) return;
            if (c.removal == Removal::CLEAR_SCENE) {
                scene->removeAllChildren();
            } else {
                static_cast<Node*>(sender)->removeFromParent();
            }
        });
        const ssize_t alone = scene->getChildrenCount();  // the scene's own camera
        scene->addChild(field);
        runOneFrame(scene);

        tap(32, 24);
        host::injectText("ab");
        nextFrame();
        // What happened before the removal is told: the attach and the typing.
        EXPECT_EQ(events, (std::vector<int>{0, 2})) << c.name;
        // The count is the same for both removals, so clearing the scene must leave its camera in
        // place.
        EXPECT_EQ(scene->getChildrenCount(), alone) << c.name;
        EXPECT_EQ(deaths, 1) << c.name;
        // The keyboard went with the field.
        host::injectText("c");
        nextFrame();
        EXPECT_EQ(events.size(), 2u) << c.name;
    }
}

} // namespace
} // namespace tessera
