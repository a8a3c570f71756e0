/*
 * Gives the common edit box its platform behaviour. EditBoxImplIOS overrides the native hooks of
 * EditBoxImplCommon and owns an EditBoxNativeController, which in turn owns the text control and
 * overrides its delegate calls; a raw pointer leads back from the controller to the
 * implementation. Settings go down this chain to the control, and the user's edits come up through
 * the delegate methods. The controller's inline forwarders use the control unchecked, so it must
 * hold one before they are called.
 */
#pragma once
// The edit box's native part: one controller that owns the platform text control (a
// single-line field or a multi-line view, switched by input mode), acts as its delegate,
// enforces the maximum length and moves the game view when the keyboard covers the box.

#include <memory>
#include <string>

#include "tessera/platform/host/TSHostText.h"
#include "tessera/ui/TSEditBoxImpl.h"

namespace tessera {
namespace ui {

class EditBoxImplIOS;

// The controller of the platform control.
class EditBoxNativeController : public host::TextControlDelegate {
public:
    EditBoxNativeController(const Rect& frame, EditBoxImplIOS* editBox);
    ~EditBoxNativeController() override;

    // The pointer is borrowed: the controller stays the owner, so it is valid only as long as this
    // control is the one held.
    host::TextControl* textInput() const { return _textInput.get(); }
    bool isEditState() const { return _editState; }
    std::u16string text() const { return _textInput->text(); }
    const Rect& frameRect() const { return _frameRect; }

    void setFont(const host::TextFont& font) { _textInput->setFont(font); }
    void setTextColor(const host::TextColor& color) { _textInput->setTextColor(color); }
    void setText(const std::u16string& text) { _textInput->setText(text); }
    void setPlaceHolder(const std::u16string& text) { _textInput->setPlaceholder(text); }
    void setVisible(bool visible) { _textInput->setHidden(!visible); }
    std::string getDefaultFontName() const;
    void setInputMode(int inputMode);
    void setKeyboardType(int type) { _textInput->setKeyboardType(type); }
    void setInputFlag(int inputFlag);
    void setReturnType(int returnType);
    void setPosition(const Vec2& point);
    void setContentSize(const Size& size);
    void openKeyboard();
    void closeKeyboard();
    void doAnimationWhenKeyboardMove(float duration, float distance);

    bool textControlShouldBeginEditing(host::TextControl* control) override;
    bool textControlShouldEndEditing(host::TextControl* control) override;
    bool textControlShouldChange(host::TextControl* control, host::TextRange range,
                                 const std::u16string& replacement) override;
    void textControlDidChange(host::TextControl* control) override;
    bool textControlShouldReturn(host::TextControl* control) override;

private:
    // Takes ownership of the control passed in, so the caller's pointer is empty afterwards.
    void setTextInput(std::unique_ptr<host::TextControl> input);

    std::unique_ptr<host::TextControl> _textInput;
    // Not owned. The implementation owns this controller through _systemControl, so an owning
    // pointer here would form a cycle.
    EditBoxImplIOS* _editBox;
    Rect _frameRect;
    int _dataInputMode = 4;
    int _keyboardReturnType = 0;
    bool _editState = false;
    bool _ending = false;
};

class EditBoxImplIOS : public EditBoxImplCommon {
public:
    explicit EditBoxImplIOS(EditBox* editBox);
    ~EditBoxImplIOS() override;

    bool isEditing() override;
    const char* getText() override;
    void doAnimationWhenKeyboardMove(float duration, float distance) override;
    void setPosition(const Vec2& pos) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void updatePosition(float dt) override;

    void createNativeInput(const Rect& frame) override;
    void setNativeFont(const char* fontName, int fontSize) override;
    void setNativeFontColor(const Color4B& color) override;
    // Placeholder font and colour have no effect here: both overrides are empty, so the values
    // passed are dropped.
    void setNativePlaceholderFont(const char* /*fontName*/, int /*fontSize*/) override {}
    void setNativePlaceholderFontColor(const Color4B& /*color*/) override {}
    void setNativeInputMode(EditBox::InputMode inputMode) override;
    void setNativeInputFlag(EditBox::InputFlag inputFlag) override;
    void setNativeReturnType(EditBox::KeyboardReturnType returnType) override;
    void setNativeText(const char* text) override;
    void setNativePlaceHolder(const char* text) override;
    void setNativeVisible(bool visible) override;
    // The rectangle is ignored; place and size come in through setPosition() and
    // setNativeContentSize() instead.
    void updateNativeFrame(const Rect& /*rect*/) override {}
    void setNativeContentSize(const Size& size) override;
    const char* getNativeDefaultFontName() override;
    void nativeOpenKeyboard() override;
    void nativeCloseKeyboard() override;

    // Null as long as _systemControl holds no controller; ownership stays here.
    EditBoxNativeController* getController() const { return _systemControl.get(); }

private:
    void placeInactiveControl();

    std::unique_ptr<EditBoxNativeController> _systemControl;
    Vec2 _position;
    Vec2 _anchorPoint = Vec2(0.5f, 0.5f);
    // getText() returns a bare pointer while the controller's text() is a temporary UTF-16 string,
    // so the characters need storage that outlives the call.
    std::string _textCache;
    std::string _defaultFontName;
};

} // namespace ui
} // namespace tessera
