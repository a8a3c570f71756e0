#include "tessera/ui/TSEditBoxImpl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSUIHelper.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSScheduler.h"

namespace tessera {
namespace ui {

namespace {
constexpr int kEditBoxLabelZ = 9999;
const Color4B kEditBoxPlaceholderColor(166, 166, 166, 255);
// U+25CF BLACK CIRCLE, one per character of a password.
const char* const kEditBoxBullet = "\xe2\x97\x8f";
constexpr float kEditBoxLabelInset = 5.0f;

size_t editBoxCharacterCount(const std::string& utf8) {
    size_t count = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}
} // namespace

bool EditBoxImplCommon::s_keyboardOpening = false;
std::deque<EditBoxImplCommon::KeyboardRequest> EditBoxImplCommon::s_keyboardRequests;

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox) : _editBox(editBox) {}

EditBoxImplCommon::~EditBoxImplCommon() = default;

bool EditBoxImplCommon::initWithBoxSize(const Size& size) {
    createNativeInput(Rect(0, 0, size.width, size.height));

    const std::string fontName = getNativeDefaultFontName();
    _label = Label::create();
    _label->setAnchorPoint(Vec2(0.0f, 0.5f));
    _label->setTextColor(Color4B::WHITE);
    _label->setVisible(false);
    _editBox->addChild(_label, kEditBoxLabelZ);

    _labelPlaceHolder = Label::create();
    _labelPlaceHolder->setAnchorPoint(Vec2(0.0f, 0.5f));
    _labelPlaceHolder->setTextColor(kEditBoxPlaceholderColor);
    _editBox->addChild(_labelPlaceHolder, kEditBoxLabelZ);

    const int fontSize = static_cast<int>((size.height + size.height) / 3);
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
    setContentSize(size);
    return true;
}

void EditBoxImplCommon::setFont(const char* fontName, int fontSize) {
    const float scale = _label->getNodeToWorldAffineTransform().a;
    // Clamped: a size near the end of the int range, scaled up, is past it.
    setNativeFont(fontName, utils::clampToInt(static_cast<double>(fontSize) * scale));
    if (fontName != nullptr && fontName[0] != '\0') _label->setSystemFontName(fontName);
    if (fontSize >= 1) _label->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplCommon::setPlaceholderFont(const char* fontName, int fontSize) {
    const float scale = _labelPlaceHolder->getNodeToWorldAffineTransform().a;
    setNativePlaceholderFont(fontName, utils::clampToInt(static_cast<double>(fontSize) * scale));
    if (fontName != nullptr && fontName[0] != '\0') _labelPlaceHolder->setSystemFontName(fontName);
    if (fontSize >= 1) _labelPlaceHolder->setSystemFontSize(static_cast<float>(fontSize));
}

void EditBoxImplCommon::setFontColor(const Color4B& color) {
    setNativeFontColor(color);
    _label->setTextColor(color);
}

void EditBoxImplCommon::setPlaceholderFontColor(const Color4B& color) {
    setNativePlaceholderFontColor(color);
    _labelPlaceHolder->setTextColor(color);
}

void EditBoxImplCommon::setInputMode(EditBox::InputMode inputMode) { setNativeInputMode(inputMode); }

void EditBoxImplCommon::setInputFlag(EditBox::InputFlag inputFlag) {
    _editBoxInputFlag = inputFlag;
    setNativeInputFlag(inputFlag);
}

void EditBoxImplCommon::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    setNativeMaxLength(maxLength);
}

void EditBoxImplCommon::setReturnType(EditBox::KeyboardReturnType returnType) { setNativeReturnType(returnType); }

void EditBoxImplCommon::setContentSize(const Size& size) {
    _contentSize = size;
    placeInactiveLabels();
    GLView* view = EngineServices::getInstance()->getOpenGLView();
    const float scaleX = view != nullptr ? view->getScaleX() : 1.0f;
    const float scaleY = view != nullptr ? view->getScaleY() : 1.0f;
    const float a = _label->getNodeToWorldAffineTransform().a;
    setNativeContentSize(Size(size.width * scaleX * a, size.height * scaleY * a));
}

void EditBoxImplCommon::placeInactiveLabels() {
    const Vec2 position(kEditBoxLabelInset, _contentSize.height * 0.5f);
    _label->setPosition(position);
    _labelPlaceHolder->setPosition(position);
}

void EditBoxImplCommon::setInactiveText(const char* text) {
    const std::string value = text != nullptr ? text : "";
    if (_editBoxInputFlag == EditBox::InputFlag::PASSWORD) {
        // One bullet per character, however many bytes it takes.
        std::string bullets;
        const size_t count = editBoxCharacterCount(value);
        for (size_t i = 0; i < count; ++i) bullets += kEditBoxBullet;
        _label->setString(bullets);
    } else {
        _label->setString(value);
    }
    const Size labelSize = _label->getContentSize();
    const Size& boxSize = _editBox->getContentSize();
    if (labelSize.width > boxSize.width || labelSize.height > boxSize.height) {
        _label->setDimensions(boxSize.width, boxSize.height);
    }
}

void EditBoxImplCommon::refreshLabels() {
    setInactiveText(_text.c_str());
    _label->setVisible(!_text.empty());
    _labelPlaceHolder->setVisible(_text.empty());
}

void EditBoxImplCommon::setText(const char* text) {
    setNativeText(text);
    _text = text != nullptr ? text : "";
    refreshLabels();
}

void EditBoxImplCommon::setPlaceHolder(const char* text) {
    if (text == nullptr) return;
    _placeHolder = text;
    if (!_placeHolder.empty() && _text.empty()) _labelPlaceHolder->setVisible(true);
    _labelPlaceHolder->setString(_placeHolder);
    setNativePlaceHolder(text);
}

// The keyboard's begin and end reach the handlers, which may release the box and with it
// the native control still at work: the box is held until the control is done.
void EditBoxImplCommon::openKeyboard() { requestKeyboard(true); }

void EditBoxImplCommon::closeKeyboard() { requestKeyboard(false); }

// While a box's keyboard opens, the native control is moving its first responder, and the
// handlers it reaches (this box's "began", the "ended" and "return" of the box losing the
// keyboard) run inside that move: one they started there would be undone by it (a box opened
// there began and ended at once, one closed or taken out there kept the keyboard). What they
// ask for waits for the opening to end, then is done in order, each request holding its box.
void EditBoxImplCommon::requestKeyboard(bool open) {
    RefHold<EditBox> held(_editBox);
    if (s_keyboardOpening) {
        s_keyboardRequests.push_back({held, open});
        return;
    }
    if (!open) {
        nativeCloseKeyboard();
        return;
    }
    s_keyboardOpening = true;
    openKeyboardNow();
    // Boxes whose "began" handlers open each other's keyboard would go on for ever: a box opens
    // once here, and a handler's request to open it again waits for the next frame, as the
    // phone's keyboard would be moved on its next turn.
    std::vector<EditBox*> opened{_editBox};
    while (!s_keyboardRequests.empty()) {
        const KeyboardRequest request = s_keyboardRequests.front();
        s_keyboardRequests.pop_front();
        EditBox* box = request.box.get();
        auto* impl = box != nullptr ? dynamic_cast<EditBoxImplCommon*>(box->getImplementation()) : nullptr;
        if (impl == nullptr) continue;
        if (!request.open) {
            impl->nativeCloseKeyboard();
        } else if (std::find(opened.begin(), opened.end(), box) == opened.end()) {
            opened.push_back(box);
            impl->openKeyboardNow();
        } else if (Scheduler* scheduler = EngineServices::getInstance()->getScheduler()) {
            RefHold<EditBox> again = request.box;
            scheduler->performFunctionInMainThread([again] {
                auto* later = dynamic_cast<EditBoxImplCommon*>(again->getImplementation());
                if (later != nullptr) later->requestKeyboard(true);
            });
        }
    }
    s_keyboardOpening = false;
}

void EditBoxImplCommon::openKeyboardNow() {
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(false);
    nativeOpenKeyboard();
}

void EditBoxImplCommon::setVisible(bool visible) { setNativeVisible(visible); }

void EditBoxImplCommon::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, bool transformChanged) {
    if (transformChanged && _editBox != nullptr) updateNativeFrame(Helper::convertBoundingBoxToScreen(_editBox));
}

void EditBoxImplCommon::onEnter() {
    const char* text = getText();
    if (text != nullptr) setInactiveText(text);
}

void EditBoxImplCommon::finishEditing(const std::string& text) {
    setNativeVisible(false);
    if (!text.empty()) {
        _label->setVisible(true);
        _labelPlaceHolder->setVisible(false);
        setInactiveText(text.c_str());
    } else {
        _label->setVisible(false);
        _labelPlaceHolder->setVisible(true);
    }
}

void EditBoxImplCommon::sendScriptEvent(const char* name) {
    if (_editBox == nullptr) return;
    const int handler = _editBox->getScriptEditBoxHandler();
    if (handler == 0) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (engine == nullptr) return;
    CommonEventData data(handler, name, static_cast<Ref*>(_editBox));
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

// The delegate may release the box, and with it this implementation: the box is held until
// the script has heard too.
void EditBoxImplCommon::editBoxEditingDidBegin() {
    if (_editBox == nullptr) return;
    RefHold held(_editBox);
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->onEditingBegan(_editBox);
    sendScriptEvent("began");
}

void EditBoxImplCommon::editBoxEditingChanged(const std::string& text) {
    _text = text;
    if (_editBox == nullptr) return;
    RefHold held(_editBox);
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->onTextChanged(_editBox, text);
    sendScriptEvent("changed");
}

void EditBoxImplCommon::editBoxEditingDidEnd(const std::string& text) {
    _text = text;
    refreshLabels();
    EditBox* box = _editBox;
    if (box == nullptr) return;
    // A handler may release the box (and with it this implementation): both stay alive
    // until the sequence ends.
    box->retain();
    if (EditBoxDelegate* delegate = box->getDelegate()) {
        delegate->onEditingEnded(box);
        if (box->getDelegate() == delegate) delegate->onReturn(box);
    }
    sendScriptEvent("ended");
    sendScriptEvent("return");
    if (_editBox != nullptr) finishEditing(_text);
    box->release();
}

} // namespace ui
} // namespace tessera
