/*
 * Separates what every platform shares from what each must supply. A setting enters through the
 * interface, the common class updates its label or stored value, and a matching native call passes
 * it to the platform's control. Editing travels the other way: the native part calls the three
 * editBoxEditing methods, which store text where there is any and tell the delegate before the
 * script. Opening and closing the keyboard is coordinated through static state shared by all
 * boxes. initWithBoxSize() has to come first, since the labels are null until it runs.
 */
#pragma once
// The edit box's platform implementation: the interface, and the portable part that keeps
// the two labels, the stored settings, the password bullets and the notifications to the
// delegate and to scripts. The native operations are the platform's (ui/ios).

#include <deque>
#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSTypes.h"
#include "tessera/ui/TSEditBox.h"

namespace tessera {

class Label;
struct Mat4;
class Renderer;

namespace ui {

class EditBoxImpl {
public:
    // Virtual because the edit box deletes its implementation through a pointer to this interface.
    virtual ~EditBoxImpl() = default;

    virtual bool initWithBoxSize(const Size& size) = 0;
    virtual void setFont(const char* fontName, int fontSize) = 0;
    virtual void setFontColor(const Color4B& color) = 0;
    virtual void setPlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setPlaceholderFontColor(const Color4B& color) = 0;
    virtual void setInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    virtual int getMaxLength() = 0;
    virtual void setReturnType(EditBox::KeyboardReturnType returnType) = 0;
    // The common class does not define this, nor doAnimationWhenKeyboardMove(), so a platform
    // class must supply both along with the native operations.
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    // `distance` is signed: the edit box passes a positive value when the keyboard covers it and
    // the negated value when the keyboard hides.
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const Vec2& pos) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const Size& size) = 0;
    virtual void setAnchorPoint(const Vec2& anchorPoint) = 0;
    virtual void updatePosition(float dt) = 0;
    virtual void draw(Renderer* renderer, const Mat4& transform, bool transformChanged) = 0;
    virtual void onEnter() = 0;
    virtual void refreshLabels() = 0;
    virtual void finishEditing(const std::string& text) = 0;

    // Called before the labels exist, so an override must not use them.
    virtual void createNativeInput(const Rect& frame) = 0;
    // The size arrives already multiplied by the label's world scale and clamped to the int range:
    // 20 at scale 2 comes in as 40. The label itself keeps the unscaled 20.
    virtual void setNativeFont(const char* fontName, int fontSize) = 0;
    virtual void setNativeFontColor(const Color4B& color) = 0;
    virtual void setNativePlaceholderFont(const char* fontName, int fontSize) = 0;
    virtual void setNativePlaceholderFontColor(const Color4B& color) = 0;
    virtual void setNativeInputMode(EditBox::InputMode inputMode) = 0;
    virtual void setNativeInputFlag(EditBox::InputFlag inputFlag) = 0;
    virtual void setNativeReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual void setNativeText(const char* text) = 0;
    virtual void setNativePlaceHolder(const char* text) = 0;
    virtual void setNativeVisible(bool visible) = 0;
    // Receives the box's rectangle in screen coordinates, from draw(), and only on frames where
    // the transform changed.
    virtual void updateNativeFrame(const Rect& rect) = 0;
    // Both sides are scaled by the view and by the label's world scale: a width of 200 with a view
    // scale of 1.5 and a world scale of 2 arrives as 600.
    virtual void setNativeContentSize(const Size& size) = 0;
    // Must not return null, because the result is used to construct a std::string.
    virtual const char* getNativeDefaultFontName() = 0;
    // Runs after both labels are hidden. The control may report the start of editing before this
    // returns, which is why requests from handlers are queued meanwhile.
    virtual void nativeOpenKeyboard() = 0;
    virtual void nativeCloseKeyboard() = 0;
    virtual void setNativeMaxLength(int maxLength) = 0;

    virtual EditBox* getEditBox() const = 0;
    // Cuts the link back to the box; the editing callbacks check for null and then notify nobody.
    virtual void clearEditBox() = 0;
};

class EditBoxImplCommon : public EditBoxImpl {
public:
    explicit EditBoxImplCommon(EditBox* editBox);
    ~EditBoxImplCommon() override;

    bool initWithBoxSize(const Size& size) override;
    void setFont(const char* fontName, int fontSize) override;
    void setFontColor(const Color4B& color) override;
    void setPlaceholderFont(const char* fontName, int fontSize) override;
    void setPlaceholderFontColor(const Color4B& color) override;
    void setInputMode(EditBox::InputMode inputMode) override;
    void setInputFlag(EditBox::InputFlag inputFlag) override;
    void setMaxLength(int maxLength) override;
    int getMaxLength() override { return _maxLength; }
    void setReturnType(EditBox::KeyboardReturnType returnType) override;
    void setText(const char* text) override;
    const char* getText() override { return _text.c_str(); }
    void setPlaceHolder(const char* text) override;
    void openKeyboard() override;
    void closeKeyboard() override;
    // Empty because the native control follows the box's transform through draw(), not its
    // position setter.
    void setPosition(const Vec2& /*pos*/) override {}
    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void setAnchorPoint(const Vec2& /*anchorPoint*/) override {}
    void updatePosition(float /*dt*/) override {}
    void draw(Renderer* renderer, const Mat4& transform, bool transformChanged) override;
    void onEnter() override;
    void refreshLabels() override;
    void finishEditing(const std::string& text) override;
    void setNativeMaxLength(int /*maxLength*/) override {}

    EditBox* getEditBox() const override { return _editBox; }
    void clearEditBox() override { _editBox = nullptr; }

    // Called by the native part.
    void editBoxEditingDidBegin();
    // Stores the text before notifying, so getText() called from a handler already returns the new
    // value. The labels are left alone until editing ends.
    void editBoxEditingChanged(const std::string& text);
    // Refreshes the labels, then reports the end and the return. onReturn is skipped if the
    // delegate was replaced during onEditingEnded.
    void editBoxEditingDidEnd(const std::string& text);

    Label* getTextLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }

protected:
    // A keyboard opened or closed from a handler while a box's keyboard opens (see the source).
    struct KeyboardRequest {
        // Keeps the box alive while its request waits, even if a handler releases it.
        RefHold<EditBox> box;
        bool open;
    };
    void requestKeyboard(bool open);
    void openKeyboardNow();

    void placeInactiveLabels();
    // Shows bullets for a password, counted by UTF-8 character: "né" is three bytes but gives two
    // bullets.
    void setInactiveText(const char* text);
    void sendScriptEvent(const char* name);

    // Not retained: the box owns this object, and holding it back would form a cycle.
    EditBox* _editBox;
    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    EditBox::InputFlag _editBoxInputFlag = EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    // The real text, even for a password; only the label's string is masked.
    std::string _text;
    std::string _placeHolder;
    int _maxLength = -1;
    Size _contentSize;

    // Stays true while the queue is worked off, so requests made by handlers during that time join
    // the queue too.
    static bool s_keyboardOpening;
    // Served in order of arrival, since a close and an open for the same box would end differently
    // if swapped.
    static std::deque<KeyboardRequest> s_keyboardRequests;
};

// The platform's implementation for `editBox` (ui/ios).
EditBoxImpl* createSystemEditBoxImpl(EditBox* editBox);

} // namespace ui
} // namespace tessera
