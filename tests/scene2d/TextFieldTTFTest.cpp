/*
 * Drives a text field through simulated keyboard input and checks both what it stores and what it
 * shows. Text injected at the host goes to the field that is attached at that moment; getString()
 * gives the typed text, while the qualified Label::getString() gives what is displayed, which may
 * be the placeholder or bullets. A delegate is asked about attach, detach, insert, delete and
 * visit, and a true answer stops the step or takes it over. Tests that install a delegate from
 * their own stack clear it before they return, because the fixture releases the field only
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/events/TSIMEDispatcher.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/text/TSTextFieldTTF.h"

namespace tessera {
namespace {

// Compares alpha too, so the checks also prove that a placeholder colour given as Color3B ends up
// opaque.
bool sameColor(const Color4B& a, const Color4B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Records what the field asks and answers as told.
struct RecordingDelegate : TextFieldDelegate {
    // False lets the field carry on, so a fresh delegate only listens. For the newline and the
    // visit, true means that the delegate has dealt with it.
    bool refuseAttach = false, refuseDetach = false, refuseInsert = false, refuseDelete = false,
         takeNewline = false, takeVisit = false;
    std::vector<std::string> inserted, deleted;
    int visits = 0;
    bool onTextFieldAttach(TextFieldTTF*) override { return refuseAttach; }
    bool onTextFieldDetach(TextFieldTTF*) override { return refuseDetach; }
    bool onTextFieldInsert(TextFieldTTF*, const char* text, size_t len) override {
        // Recorded before the answer is chosen, so refused text shows up as well. The length
        // bounds the copy, which keeps exactly the bytes offered.
        inserted.emplace_back(text, len);
        // A newline has its own answer: refuseInsert has no say over it.
        if (std::string(text, len) == "\n") return takeNewline;
        return refuseInsert;
    }
    bool onTextFieldDelete(TextFieldTTF*, const char* text, size_t len) override {
        deleted.emplace_back(text, len);
        return refuseDelete;
    }
    bool onTextFieldVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override {
        ++visits;
        return takeVisit;
    }
};

class TextFieldTTFTest : public testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        _field = TextFieldTTF::textFieldWithPlaceHolder("name", "Helvetica", 12);
        ASSERT_NE(_field, nullptr);
        // This reference keeps the field alive when a scene that held it lets go, as after
        // removeFromParent() in the veto test.
        _field->retain();
    }
    void TearDown() override {
        _field->release();  // unregisters from the dispatcher
        SceneFrame::TearDown();
    }
    // The host view is first responder while the keyboard is up, so this observes attaching and
    // detaching independently of the text.
    bool keyboardOpen() const { return _view->getTSEAGLView()->isFirstResponder(); }

    TextFieldTTF* _field = nullptr;
};

TEST_F(TextFieldTTFTest, TypedTextReachesTheAttachedFieldThroughTheHost) {
    EXPECT_EQ(_field->getString(), "");
    EXPECT_EQ(_field->Label::getString(), "name");  // the placeholder is shown
    EXPECT_TRUE(sameColor(_field->getTextColor(), Color4B(127, 127, 127, 255)));

    host::injectText("lost");  // nothing is attached yet
    EXPECT_EQ(_field->getString(), "");
    ASSERT_TRUE(_field->attachWithIME());
    EXPECT_TRUE(keyboardOpen());
    host::injectText("h\xc3\xa9");
    host::injectText("llo");
    EXPECT_EQ(_field->getString(), "h\xc3\xa9llo");
    // Counts characters and not bytes: the accented letter takes two bytes, so six bytes make five
    // characters.
    EXPECT_EQ(_field->getCharCount(), 5);
    EXPECT_TRUE(sameColor(_field->getTextColor(), Color4B::WHITE));
    host::injectDeleteBackward();
    EXPECT_EQ(_field->getString(), "h\xc3\xa9ll");
    // A newline ends the input: text after it is dropped and the keyboard closes.
    host::injectText("o\nignored");
    EXPECT_EQ(_field->getString(), "h\xc3\xa9llo");
    EXPECT_FALSE(keyboardOpen());
    host::injectText("x");
    EXPECT_EQ(_field->getString(), "h\xc3\xa9llo");
}

TEST_F(TextFieldTTFTest, DeletionIsUtf8AwareAndEndsAtThePlaceholder) {
    _field->setString("a\xc3\xa9");
    RecordingDelegate delegate;
    _field->setDelegate(&delegate);
    _field->deleteBackward();
    // One deletion offers the delegate both bytes of the last character in a single call;
    // splitting them would leave a broken sequence behind.
    ASSERT_EQ(delegate.deleted.size(), 1u);
    EXPECT_EQ(delegate.deleted[0], "\xc3\xa9");
    EXPECT_EQ(_field->getString(), "a");
    // Set while "a" is showing, yet the next deletion empties the field and the placeholder grey
    // must win over it.
    _field->setTextColor(Color4B(10, 20, 30, 255));
    _field->deleteBackward();
    EXPECT_EQ(_field->getString(), "");
    EXPECT_EQ(_field->getCharCount(), 0);
    EXPECT_EQ(_field->Label::getString(), "name");
    EXPECT_TRUE(sameColor(_field->getTextColor(), Color4B(127, 127, 127, 255)));
    _field->deleteBackward();  // nothing left: not even the delegate is asked
    // The count stays at 2, for the accented letter and the "a".
    EXPECT_EQ(delegate.deleted.size(), 2u);

    // Only continuation bytes: removed whole.
    _field->setString("\x80\x80\x80");
    // No lead byte exists to stop the walk backwards, so it has to end at the start of the string.
    _field->deleteBackward();
    EXPECT_EQ(_field->getString(), "");
    _field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, SecureEntryShowsOneBulletPerByte) {
    _field->setSecureTextEntry(true);
    _field->setString("abc");
    EXPECT_EQ(_field->Label::getString(), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    // One character of two bytes gives two bullets, each of which is itself three bytes long. The
    // stored text is untouched, so switching secure entry off can show it again.
    _field->setString("\xc3\xa9");
    EXPECT_EQ(_field->Label::getString(), "\xe2\x80\xa2\xe2\x80\xa2");
    EXPECT_EQ(_field->getString(), "\xc3\xa9");
    _field->setSecureTextEntry(false);
    EXPECT_EQ(_field->Label::getString(), "\xc3\xa9");
}

TEST_F(TextFieldTTFTest, PlaceholderColourAndTextColourApplyByState) {
    // The red is remembered although the placeholder is showing, and appears once the insertion
    // below gives the field some text.
    _field->setTextColor(Color4B(255, 0, 0, 255));  // empty: nothing visible changes
    EXPECT_TRUE(sameColor(_field->getTextColor(), Color4B(127, 127, 127, 255)));
    _field->setPlaceHolderColor(Color3B(0, 0, 255));
    EXPECT_TRUE(sameColor(_field->getTextColor(), Color4B(0, 0, 255, 255)));
    _field->setPlaceHolder("who?");
    EXPECT_EQ(_field->Label::getString(), "who?");
    _field->insertText("x", 1);
    EXPECT_TRUE(sameColor(_field->getTextColor(), Color4B(255, 0, 0, 255)));
    // The reverse case: with text showing, a new placeholder colour is stored with its alpha but
    // must not recolour the text.
    _field->setPlaceHolderColor(Color4B(1, 2, 3, 4));
    EXPECT_TRUE(sameColor(_field->getTextColor(), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(sameColor(_field->getPlaceHolderColor(), Color4B(1, 2, 3, 4)));
}

TEST_F(TextFieldTTFTest, DelegateVetoesEachStep) {
    RecordingDelegate delegate;
    _field->setDelegate(&delegate);
    delegate.refuseAttach = true;
    EXPECT_FALSE(_field->attachWithIME());
    EXPECT_FALSE(keyboardOpen());
    delegate.refuseAttach = false;
    ASSERT_TRUE(_field->attachWithIME());

    delegate.refuseInsert = true;
    _field->insertText("ab", 2);
    EXPECT_EQ(_field->getString(), "");
    EXPECT_EQ(_field->getCharCount(), 0);
    delegate.refuseInsert = false;

    // "ab\ncd": ab is appended, the newline offered, cd dropped.
    delegate.takeNewline = true;
    _field->insertText("ab\ncd", 5);
    EXPECT_EQ(_field->getString(), "ab");
    EXPECT_TRUE(keyboardOpen());  // the delegate took the newline
    // The newline being the last entry proves that "cd" was not even offered.
    EXPECT_EQ(delegate.inserted.back(), "\n");

    delegate.refuseDetach = true;
    EXPECT_FALSE(_field->detachWithIME());
    EXPECT_TRUE(keyboardOpen());
    delegate.refuseDetach = false;
    delegate.takeNewline = false;
    // With takeNewline off again the field handles the newline itself: it detaches and stores
    // nothing.
    _field->insertText("\n", 1);  // a newline alone only detaches
    EXPECT_EQ(_field->getString(), "ab");
    EXPECT_FALSE(keyboardOpen());

    delegate.refuseDelete = true;
    _field->deleteBackward();
    EXPECT_EQ(_field->getString(), "ab");

    // A delegate that takes the visit keeps the label from drawing.
    delegate.takeVisit = true;
    _field->setString("WWWW");
    _field->setPosition(Vec2(32, 24));
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    scene->addChild(_field);
    runOneFrame(scene);
    // A lower bound, since one frame may visit the field more than once.
    EXPECT_GE(delegate.visits, 1);
    bool lit = false;
    for (int x = 20; x < 44; ++x) lit = lit || pixel(x, 24)[0] > 100;
    EXPECT_FALSE(lit);
    delegate.takeVisit = false;
    // Drawing the same scene again without the veto proves that the sampled row does cross the
    // glyphs, so the dark result above came from the delegate.
    Director::getInstance()->mainLoop();
    for (int x = 20; x < 44; ++x) lit = lit || pixel(x, 24)[0] > 100;
    EXPECT_TRUE(lit);
    _field->removeFromParent();
    _field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, AnotherFieldAttachingDetachesTheFirst) {
    TextFieldTTF* other = TextFieldTTF::textFieldWithPlaceHolder("other", "Helvetica", 12);
    ASSERT_TRUE(_field->attachWithIME());
    ASSERT_TRUE(other->attachWithIME());
    host::injectText("z");
    EXPECT_EQ(other->getString(), "z");
    EXPECT_EQ(_field->getString(), "");
    // Refused because attaching the other field already made this one give up the input.
    EXPECT_FALSE(_field->detachWithIME());  // not the current receiver
    EXPECT_TRUE(other->detachWithIME());
}

} // namespace
} // namespace tessera
