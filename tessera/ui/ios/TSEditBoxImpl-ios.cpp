/*
 * Places a native text control over the GL view and carries its edits back to the edit box.
 * EditBoxImplIOS converts engine sizes, colours and UTF-8 text to what the control expects and
 * passes them to EditBoxNativeController, which owns the control and acts as its delegate.
 * Delegate calls travel the other way, reporting the begin, change and end of editing to the
 * implementation. createNativeInput has to run before the other native calls, as most of them use
 * _systemControl directly. The control joins the view when the keyboard opens and leaves it when
 * the keyboard closes.
 */
#include "tessera/ui/ios/TSEditBoxImpl-ios.h"

#include <cmath>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"

namespace tessera {
namespace ui {

namespace {

// Looked up on each call and not cached. The result is null when there is no GL view or it is not
// a GLViewImpl, since dynamic_cast passes null through, so callers have to test it.
TSEAGLView* editBoxEAGLView() {
    auto* view = dynamic_cast<GLViewImpl*>(EngineServices::getInstance()->getOpenGLView());
    return view != nullptr ? view->getTSEAGLView() : nullptr;
}

float editBoxViewContentScale() {
    // A missing view or a factor of zero or less gives 1, so callers can divide by the result
    // without a check.
    TSEAGLView* eagl = editBoxEAGLView();
    return eagl != nullptr && eagl->getContentScaleFactor() > 0 ? eagl->getContentScaleFactor() : 1.0f;
}

// The platform's keyboard types by edit box input mode.
int editBoxKeyboardType(int inputMode) {
    // Modes 2 and 5 share a pad, while mode 0 and unknown modes fall through to type 0.
    switch (inputMode) {
    case 1:
        return 7;  // e-mail address
    case 2:
    case 5:
        return 8;  // decimal pad
    case 3:
        return 5;  // phone pad
    case 4:
        return 3;  // URL
    default:
        return 0;
    }
}

// U+FFFC stands in for attachments and dictation; it never reaches the engine.
std::u16string editBoxWithoutObjectReplacement(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // The character is a single UTF-16 unit outside the surrogate range, so dropping it cannot
        // split a pair: "a", U+FFFC, "b" becomes "ab".
        if (c != 0xFFFC) out += c;
    }
    return out;
}

} // namespace

// The object comes from plain new, so the caller takes ownership.
EditBoxImpl* createSystemEditBoxImpl(EditBox* editBox) { return new EditBoxImplIOS(editBox); }

// ---- Controller ----

EditBoxNativeController::EditBoxNativeController(const Rect& frame, EditBoxImplIOS* editBox)
    : _editBox(editBox), _frameRect(frame) {
    // _textInput is still null here, so setTextInput uses its fallbacks: white text, empty strings
    // and a font sized from the frame.
    setTextInput(std::make_unique<host::TextControl>(host::TextControlKind::MULTI_LINE, _frameRect));
}

EditBoxNativeController::~EditBoxNativeController() {
    if (_textInput) {
        // The delegate is cleared first so that removing the control cannot call back into a
        // controller that is being destroyed.
        _textInput->setDelegate(nullptr);
        _textInput->removeFromSuperview();
    }
}

// Replaces the control and takes ownership of the new one. Colour, text, placeholder and font are
// copied from the old control, while the input flag and return type come from stored fields, so a
// change of kind keeps the user's text and settings. The new control starts hidden.
void EditBoxNativeController::setTextInput(std::unique_ptr<host::TextControl> input) {
    input->setClearBackground(true);
    input->setHidden(true);
    input->setReturnKeyType(0);
    input->setDelegate(this);
    // Borrowed, and valid only until the move below destroys the old control; nothing after that
    // may use it.
    const host::TextControl* old = _textInput.get();
    input->setTextColor(old != nullptr && old->hasTextColor() ? old->textColor() : host::TextColor{1, 1, 1, 1});
    input->setText(old != nullptr ? old->text() : std::u16string());
    input->setPlaceholder(old != nullptr ? old->placeholder() : std::u16string());
    if (old != nullptr && old->hasFont()) {
        input->setFont(old->font());
    } else {
        // Without an earlier font the size is two thirds of the frame height: a height of 30 gives
        // 20.
        input->setFont(host::TextFont{std::string(), _frameRect.size.height * 2 / 3});
    }
    if (_textInput) {
        // Clearing the delegate before giving up the focus keeps the swap from being reported as
        // an end of editing.
        _textInput->setDelegate(nullptr);
        _textInput->resignFirstResponder();
        _textInput->removeFromSuperview();
    }
    _textInput = std::move(input);
    // Both calls write to _textInput, so they have to come after the move to reach the new
    // control.
    setInputFlag(_dataInputMode);
    setReturnType(_keyboardReturnType);
}

std::string EditBoxNativeController::getDefaultFontName() const {
    return _textInput->hasFont() ? _textInput->font().name : std::string();
}

void EditBoxNativeController::setInputMode(int inputMode) {
    // Only mode 0 is multi-line. Going from mode 0 to 1 builds a new control, while going from 1
    // to 3 keeps the control and changes just its keyboard.
    const auto kind = inputMode == 0 ? host::TextControlKind::MULTI_LINE : host::TextControlKind::SINGLE_LINE;
    if (_textInput->kind() != kind) setTextInput(std::make_unique<host::TextControl>(kind, _frameRect));
    // Set last, because setTextInput does not carry the keyboard type over to a new control.
    setKeyboardType(editBoxKeyboardType(inputMode));
}

void EditBoxNativeController::setInputFlag(int inputFlag) {
    // Remembered so that setTextInput can apply the flag again to a replacement control.
    _dataInputMode = inputFlag;
    // Each flag starts from the plain traits, so a later flag undoes an earlier one (a
    // password box switched to another flag shows its text again).
    _textInput->setSecureTextEntry(false);
    _textInput->setAutocorrectionType(0);
    _textInput->setAutocapitalizationType(0);
    // Each case changes a single trait: flag 3 ends with secure entry off, autocorrection 0 and
    // capitalization 2. An unknown flag leaves the plain traits.
    switch (inputFlag) {
    case 0:
        _textInput->setSecureTextEntry(true);
        break;
    case 1:
        _textInput->setAutocorrectionType(1);
        break;
    case 2:
        _textInput->setAutocapitalizationType(1);
        break;
    case 3:
        _textInput->setAutocapitalizationType(2);
        break;
    case 4:
        _textInput->setAutocapitalizationType(3);
        break;
    default:
        break;
    }
}

void EditBoxNativeController::setReturnType(int returnType) {
    _keyboardReturnType = returnType;
    // Type 0 and unknown types keep this value, which also clears a key set earlier.
    int key = 0;
    switch (returnType) {
    case 1:
        key = 9;  // done
        break;
    case 2:
        key = 7;  // send
        break;
    case 3:
        key = 6;  // search
        break;
    case 4:
        key = 1;  // go
        break;
    default:
        break;
    }
    _textInput->setReturnKeyType(key);
}

void EditBoxNativeController::setPosition(const Vec2& point) {
    // The whole frame is read and only the origin replaced, so the size survives a move.
    // setContentSize does the reverse and keeps the origin.
    Rect frame = _textInput->frame();
    frame.origin = point;
    _textInput->setFrame(frame);
}

void EditBoxNativeController::setContentSize(const Size& size) {
    Rect frame = _textInput->frame();
    frame.size = size;
    _textInput->setFrame(frame);
}

void EditBoxNativeController::openKeyboard() {
    // A view has to be in a window before it can become first responder, so the control is
    // attached before it asks for the focus.
    _textInput->addToSuperview(editBoxEAGLView());
    _textInput->becomeFirstResponder();
}

void EditBoxNativeController::closeKeyboard() {
    _textInput->resignFirstResponder();
    _textInput->removeFromSuperview();
}

void EditBoxNativeController::doAnimationWhenKeyboardMove(float duration, float distance) {
    if (TSEAGLView* eagl = editBoxEAGLView()) eagl->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
}

bool EditBoxNativeController::textControlShouldBeginEditing(host::TextControl* /*control*/) {
    // Set before the begin is reported, so a handler that asks isEditing() already gets true.
    _editState = true;
    TSEAGLView* eagl = editBoxEAGLView();
    if (eagl != nullptr && eagl->isKeyboardShown()) {
        // The keyboard stays up: move the view again for this box on the next turn.
        EngineServices::getInstance()->getScheduler()->performFunctionInMainThread([]() {
            // The lambda captures nothing and looks the view up again, since the box or the view
            // may be gone by the time it runs.
            if (TSEAGLView* view = editBoxEAGLView()) view->doAnimationWhenAnotherEditBeClicked();
        });
    }
    _editBox->editBoxEditingDidBegin();
    return true;
}

bool EditBoxNativeController::textControlShouldEndEditing(host::TextControl* control) {
    if (_ending) return true;  // a handler closed the keyboard while the end is reported
    // A handler may release the box, and with it this controller: keep both until the end.
    EditBox* box = _editBox->getEditBox();
    if (box != nullptr) box->retain();
    _ending = true;
    // Cleared before the handlers run, so isEditing() is already false for them. The text is
    // converted before the call too, so a handler that changes the control does not alter what is
    // reported.
    _editState = false;
    if (control->kind() == host::TextControlKind::MULTI_LINE) _editBox->refreshLabels();
    _editBox->editBoxEditingDidEnd(host::utf16ToUtf8(editBoxWithoutObjectReplacement(control->text())));
    // Reset while the retain still protects the controller; after the release this field may no
    // longer exist.
    _ending = false;
    if (box != nullptr) box->release();  // may delete this controller: nothing after it
    return true;
}

bool EditBoxNativeController::textControlShouldChange(host::TextControl* control, host::TextRange range,
                                                      const std::u16string& replacement) {
    const int maxLength = _editBox->getMaxLength();
    // A negative maximum means no limit.
    if (maxLength < 0) return true;
    // Lengths count UTF-16 units, so a character outside the basic plane, such as many emoji, uses
    // two.
    const size_t length = control->text().size();
    // Refuses a range that runs past the text. It also keeps the unsigned subtraction below from
    // wrapping around.
    if (length < range.location + range.length) return false;
    // A change that shrinks the text is always allowed, so a text set longer than the limit
    // can still be edited down (the cut after the change then applies).
    if (replacement.size() < range.length) return true;
    // With a limit of 10, a text of 9 and 2 units selected, a replacement of 3 gives 10 and is
    // accepted, while one of 4 gives 11 and is refused.
    return length + replacement.size() - range.length <= static_cast<size_t>(maxLength);
}

void EditBoxNativeController::textControlDidChange(host::TextControl* control) {
    const int maxLength = _editBox->getMaxLength();
    if (maxLength >= 0 && control->text().size() > static_cast<size_t>(maxLength)) {
        // Cuts what the check before the change let through. With a limit of 10, deleting one unit
        // from a text of 12 is allowed and leaves 11, which is cut to 10 here, before the change
        // is reported.
        control->setText(control->text().substr(0, static_cast<size_t>(maxLength)));
    }
    _editBox->editBoxEditingChanged(host::utf16ToUtf8(control->text()));
}

bool EditBoxNativeController::textControlShouldReturn(host::TextControl* control) {
    // A control that setTextInput has already replaced is ignored; the current one gives up the
    // focus, which closes the edit.
    if (control == _textInput.get()) control->resignFirstResponder();
    return false;
}

// ---- Implementation ----

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : EditBoxImplCommon(editBox) {}

EditBoxImplIOS::~EditBoxImplIOS() = default;

void EditBoxImplIOS::createNativeInput(const Rect& frame) {
    GLView* view = EngineServices::getInstance()->getOpenGLView();
    const float scaleX = view != nullptr ? view->getScaleX() : 1.0f;
    const float scaleY = view != nullptr ? view->getScaleY() : 1.0f;
    const float factor = EngineServices::getInstance()->getContentScaleFactor();
    // The origin is left at zero because placeInactiveControl sets the position later. A width of
    // 200 with a scale of 3 and a factor of 2 gives 300.
    const Rect rect(0, 0, frame.size.width * scaleX / factor, frame.size.height * scaleY / factor);
    _systemControl = std::make_unique<EditBoxNativeController>(rect, this);
}

bool EditBoxImplIOS::isEditing() { return _systemControl->isEditState(); }

const char* EditBoxImplIOS::getText() {
    // Kept in a member because the caller gets a bare pointer into it, which is good until the
    // next getText() or the end of this object.
    _textCache = host::utf16ToUtf8(editBoxWithoutObjectReplacement(_systemControl->text()));
    return _textCache.c_str();
}

void EditBoxImplIOS::doAnimationWhenKeyboardMove(float duration, float distance) {
    // A negative distance always passes, even when this box is no longer being edited; any other
    // distance moves the view only for the box in edit.
    if (distance < 0 || _systemControl->isEditState()) _systemControl->doAnimationWhenKeyboardMove(duration, distance);
}

void EditBoxImplIOS::setNativeFont(const char* fontName, int fontSize) {
    const float k = EngineServices::getInstance()->getOpenGLView() != nullptr
                        ? EngineServices::getInstance()->getOpenGLView()->getScaleX()
                        : 1.0f;
    const float s = editBoxViewContentScale();
    const float height = _systemControl->frameRect().size.height;
    // A size of -1 derives the font from the box: a height of 31 gives 62 / 3, floored to 20.
    // Otherwise the size is scaled to the view: 24 with a scale of 1.5 and a content scale of 2
    // gives 18.
    const float pointSize = fontSize == -1 ? std::floor((height + height) / 3)
                                           : std::floor(static_cast<float>(fontSize) * k / s);
    _systemControl->setFont(host::TextFont{fontName != nullptr ? fontName : "", pointSize});
}

void EditBoxImplIOS::setNativeFontColor(const Color4B& color) {
    _systemControl->setTextColor(host::TextColor{color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f});
}

void EditBoxImplIOS::setNativeInputMode(EditBox::InputMode inputMode) {
    // The controller switches on plain numbers, so reordering InputMode would silently pick other
    // keyboards. The flag and return type casts below depend on their enums in the same way.
    _systemControl->setInputMode(static_cast<int>(inputMode));
}

void EditBoxImplIOS::setNativeInputFlag(EditBox::InputFlag inputFlag) {
    _systemControl->setInputFlag(static_cast<int>(inputFlag));
}

void EditBoxImplIOS::setNativeReturnType(EditBox::KeyboardReturnType returnType) {
    _systemControl->setReturnType(static_cast<int>(returnType));
}

void EditBoxImplIOS::setNativeText(const char* text) {
    const std::u16string value = host::utf8ToUtf16(text != nullptr ? text : "");
    // Null counts as empty text. Text the control already holds is not written again, so setting
    // the same value leaves the control undisturbed.
    if (value != _systemControl->text()) _systemControl->setText(value);
}

void EditBoxImplIOS::setNativePlaceHolder(const char* text) {
    _systemControl->setPlaceHolder(host::utf8ToUtf16(text != nullptr ? text : ""));
}

void EditBoxImplIOS::setNativeVisible(bool visible) { _systemControl->setVisible(visible); }

void EditBoxImplIOS::setNativeContentSize(const Size& size) {
    const float s = editBoxViewContentScale();
    // Pixels become points: a width of 300 at a content scale of 2 gives 150.
    _systemControl->setContentSize(Size(size.width / s, size.height / s));
}

const char* EditBoxImplIOS::getNativeDefaultFontName() {
    // Stored in a member so that the returned pointer does not refer to a temporary string.
    _defaultFontName = _systemControl->getDefaultFontName();
    return _defaultFontName.c_str();
}

void EditBoxImplIOS::nativeOpenKeyboard() {
    // setTextInput leaves each control hidden, so it is shown before it is opened.
    _systemControl->setVisible(true);
    _systemControl->openKeyboard();
}

void EditBoxImplIOS::nativeCloseKeyboard() { _systemControl->closeKeyboard(); }

void EditBoxImplIOS::setPosition(const Vec2& pos) {
    // The stored position does not enter the placement, which is worked out from the node's world
    // transform. The call serves to place the control again, and setAnchorPoint uses it for the
    // same purpose.
    _position = pos;
    placeInactiveControl();
}

void EditBoxImplIOS::setAnchorPoint(const Vec2& anchorPoint) {
    _anchorPoint = anchorPoint;
    setPosition(_position);
}

void EditBoxImplIOS::updatePosition(float /*dt*/) {
    // The place is computed afresh on each call, so the control follows a box whose parents have
    // moved.
    if (_systemControl) placeInactiveControl();
}

void EditBoxImplIOS::placeInactiveControl() {
    if (_editBox == nullptr || !_systemControl) return;
    const Size& size = _editBox->getContentSize();
    // The result is an upright rectangle in world coordinates, so a rotated box is placed by its
    // enclosing rectangle.
    const Rect rect = RectApplyAffineTransform(Rect(0, 0, size.width, size.height),
                                               _editBox->getNodeToWorldAffineTransform());
    GLView* view = EngineServices::getInstance()->getOpenGLView();
    TSEAGLView* eagl = editBoxEAGLView();
    // Without a view there is nothing to convert to, and the control stays where it was.
    if (view == nullptr || eagl == nullptr) return;
    const Rect& viewport = view->getViewPortRect();
    const float s = editBoxViewContentScale();
    // World units are scaled to pixels, shifted by the viewport and divided into points: 100 with
    // a scale of 2, an offset of 20 and a content scale of 2 gives 110.
    const float x = (rect.origin.x * view->getScaleX() + viewport.origin.x) / s;
    // World y grows upwards and the control's y downwards, so the box's top edge is subtracted
    // from the view height. With a height of 1000, a box at 100 that is 50 tall, a scale of 2, no
    // offset and a content scale of 2, y is (1000 - 300) / 2 = 350.
    const float y = (static_cast<float>(eagl->getHeight()) -
                     ((rect.origin.y + rect.size.height) * view->getScaleY() + viewport.origin.y)) /
                    s;
    _systemControl->setPosition(Vec2(x, y));
}

} // namespace ui
} // namespace tessera
