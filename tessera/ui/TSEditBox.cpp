/*
 * Implements the text input widget as a thin layer that records a setting and then passes it to a
 * platform implementation it owns. Initialization builds that implementation first, then the
 * background sprite, then the touch listener that opens the keyboard. Afterwards geometry, drawing
 * and scene entry or exit go to the base widget first and to the implementation second. Keyboard
 * notifications come in from the other side and are turned into a distance by which the view must
 * move. Text typed by the user lives in the implementation, so reads go there and not to the
 * widget's copy.
 */
#include "tessera/ui/TSEditBox.h"

#include <new>

#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/ui/TSEditBoxImpl.h"
#include "tessera/ui/TSScale9Sprite.h"

namespace tessera {
namespace ui {

namespace {
// Only an engine of script type 2 may take a node event over.
bool editBoxScriptHandledNodeEvent(Node* node, int action) {
    // A true result makes onEnter or onExit return at once, skipping both the base widget's work
    // and the implementation's.
    if (node->getScriptType() != kScriptTypeOwnsObjects) return false;
    if (ScriptEngineManager::currentEngine() == nullptr) return false;
    return ScriptEngineManager::sendNodeEventIfNotFromScript(node, action);
}
constexpr float kEditBoxPlacementInterval = 0.1f;
// The box's rectangle is lowered this much before it is tested against the keyboard.
constexpr float kEditBoxKeyboardMargin = 4.0f;
} // namespace

// Defined here, like the destructor, because the unique_ptr member needs the complete EditBoxImpl
// type, which the class's header only forward-declares.
EditBox::EditBox() = default;

EditBox::~EditBox() {
    // Destroyed explicitly, while the box's other members and its base are still intact. The
    // implementation keeps a plain pointer back to this box.
    _editBoxImpl.reset();
    unregisterScriptEditBoxHandler();
}

EditBox* EditBox::create(const Size& size, const std::string& normalImage, int texType) {
    auto* box = new (std::nothrow) EditBox();
    if (box != nullptr && box->initWithSizeAndBackgroundSprite(size, normalImage, texType)) {
        // The caller gets an autoreleased box and must retain it or add it to a parent to keep it.
        box->autorelease();
        return box;
    }
    // Reached both when allocation failed and when initialization did; deleting null does nothing.
    delete box;
    return nullptr;
}

EditBox* EditBox::create(const Size& size, Scale9Sprite* normalSprite) {
    auto* box = new (std::nothrow) EditBox();
    if (box != nullptr && box->initWithSizeAndBackgroundSprite(size, normalSprite)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, const std::string& normalImage, int texType) {
    Scale9Sprite* sprite =
        texType == 0 ? Scale9Sprite::create(normalImage) : Scale9Sprite::createWithSpriteFrameName(normalImage);
    // A null sprite from a failed load is not an error here: the overload below puts an empty
    // sprite in its place.
    return initWithSizeAndBackgroundSprite(size, sprite);
}

bool EditBox::initWithSizeAndBackgroundSprite(const Size& size, Scale9Sprite* normalSprite) {
    // The base must be ready first, because the implementation adds its labels to this box as
    // children.
    if (!Widget::init()) return false;
    _editBoxImpl.reset(createSystemEditBoxImpl(this));
    // Creates the native input and the two labels, so it must precede every other call on the
    // implementation: setFont and setContentSize, for instance, dereference the labels. The
    // labels' first font size is two thirds of the height, so a box 30 high starts at 20.
    _editBoxImpl->initWithBoxSize(size);
    _editBoxImpl->setInputMode(InputMode::ANY);
    // Set before setContentSize(), so a layout pass caused by the resize finds the sprite.
    _backgroundSprite = normalSprite != nullptr ? normalSprite : Scale9Sprite::create();
    setContentSize(size);
    setPosition(Vec2(0, 0));
    // The centre of the box: for a size of 200 by 40 this is (100, 20). adaptRenderers() applies
    // the same rule after later resizes.
    _backgroundSprite->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    _backgroundSprite->setContentSize(size);
    addProtectedChild(_backgroundSprite);
    setTouchEnabled(true);
    // The lambda captures a plain pointer and does not keep the box alive.
    addTouchEventListener([this](Ref* sender, TouchEventType type) { touchDownAction(sender, type); });
    return true;
}

void EditBox::touchDownAction(Ref* /*sender*/, TouchEventType controlEvent) {
    // Other touch phases are ignored, so pressing down alone opens nothing.
    if (controlEvent == TouchEventType::ENDED) openKeyboard();
}

void EditBox::openKeyboard() {
    // The keyboard may not be up when this returns: a request made from a handler while another
    // box's keyboard is opening is queued by the implementation.
    if (_editBoxImpl) _editBoxImpl->openKeyboard();
}

// ---- Settings ----

void EditBox::setText(const char* text) {
    // Null leaves the old text, while an empty string is a real value that clears it and brings
    // the placeholder back.
    if (text == nullptr) return;
    _text = text;
    if (_editBoxImpl) _editBoxImpl->setText(text);
}

// Asks the implementation because typing updates its copy, not `_text`. The pointer belongs to the
// implementation and can dangle after the next change of text, so copy it if it must last.
const char* EditBox::getText() const {
    if (_editBoxImpl) {
        const char* text = _editBoxImpl->getText();
        if (text != nullptr) return text;
    }
    return "";
}

void EditBox::setFont(const char* fontName, int fontSize) {
    if (fontName == nullptr) return;
    _fontName = fontName;
    _fontSize = fontSize;
    if (_editBoxImpl) _editBoxImpl->setFont(fontName, fontSize);
}

void EditBox::setFontName(const char* fontName) {
    if (fontName == nullptr) return;
    _fontName = fontName;
    // If no size was set yet, `_fontSize` is still -1; the label ignores sizes below 1 and keeps
    // its current one.
    if (_editBoxImpl) _editBoxImpl->setFont(fontName, _fontSize);
}

void EditBox::setFontSize(int fontSize) {
    _fontSize = fontSize;
    // An empty `_fontName` likewise leaves the label's font name as it is, so name and size can be
    // set in either order.
    if (_editBoxImpl) _editBoxImpl->setFont(_fontName.c_str(), fontSize);
}

// A colour without alpha becomes fully opaque.
void EditBox::setFontColor(const Color3B& color) { setFontColor(Color4B(color.r, color.g, color.b, 255)); }

void EditBox::setFontColor(const Color4B& color) {
    _colText = color;
    if (_editBoxImpl) _editBoxImpl->setFontColor(color);
}

// The placeholder's font is kept apart from the text's, so changing one never alters the other.
void EditBox::setPlaceholderFont(const char* fontName, int fontSize) {
    if (fontName == nullptr) return;
    _placeholderFontName = fontName;
    _placeholderFontSize = fontSize;
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFont(fontName, fontSize);
}

void EditBox::setPlaceholderFontName(const char* fontName) {
    if (fontName == nullptr) return;
    _placeholderFontName = fontName;
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFont(fontName, _placeholderFontSize);
}

void EditBox::setPlaceholderFontSize(int fontSize) {
    _placeholderFontSize = fontSize;
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFont(_placeholderFontName.c_str(), fontSize);
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    setPlaceholderFontColor(Color4B(color.r, color.g, color.b, 255));
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    _colPlaceHolder = color;
    if (_editBoxImpl) _editBoxImpl->setPlaceholderFontColor(color);
}

void EditBox::setPlaceHolder(const char* text) {
    if (text == nullptr) return;
    _placeHolder = text;
    if (_editBoxImpl) _editBoxImpl->setPlaceHolder(text);
}

void EditBox::setInputMode(InputMode mode) {
    _editBoxInputMode = mode;
    if (_editBoxImpl) _editBoxImpl->setInputMode(mode);
}

void EditBox::setInputFlag(InputFlag flag) {
    _editBoxInputFlag = flag;
    if (_editBoxImpl) _editBoxImpl->setInputFlag(flag);
}

void EditBox::setMaxLength(int maxLength) {
    _maxLength = maxLength;
    if (_editBoxImpl) _editBoxImpl->setMaxLength(maxLength);
}

void EditBox::setReturnType(KeyboardReturnType returnType) {
    if (_editBoxImpl) _editBoxImpl->setReturnType(returnType);
}

void EditBox::registerScriptEditBoxHandler(int handler) {
    // A box has one handler at a time: the previous one is released before the new id is stored.
    unregisterScriptEditBoxHandler();
    _scriptEditBoxHandler = handler;
}

void EditBox::unregisterScriptEditBoxHandler() {
    // Zero stands for no handler, which makes repeated calls harmless, including the one from the
    // destructor.
    if (_scriptEditBoxHandler == 0) return;
    // Without an engine there is nothing to remove, and the id is simply forgotten.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
        engine->removeScriptHandler(_scriptEditBoxHandler);
    }
    _scriptEditBoxHandler = 0;
}

// ---- Node ----

void EditBox::setPosition(const Vec2& pos) {
    // The base goes first in these overrides, so an implementation that reads the box back sees
    // the new values.
    Widget::setPosition(pos);
    if (_editBoxImpl) _editBoxImpl->setPosition(pos);
}

void EditBox::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (_editBoxImpl) _editBoxImpl->setVisible(visible);
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (_editBoxImpl) _editBoxImpl->setContentSize(size);
}

void EditBox::setAnchorPoint(const Vec2& anchorPoint) {
    Widget::setAnchorPoint(anchorPoint);
    if (_editBoxImpl) _editBoxImpl->setAnchorPoint(anchorPoint);
}

void EditBox::adaptRenderers() {
    // Nothing is done for an unchanged size, so repeated layout passes cost only this comparison.
    if (_contentSize.equals(_lastContentSize)) return;
    _lastContentSize = _contentSize;
    if (_backgroundSprite == nullptr) return;
    _backgroundSprite->setContentSize(_contentSize);
    _backgroundSprite->setPosition(Vec2(_contentSize.width / 2, _contentSize.height / 2));
}

void EditBox::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    // The lowest bit of `flags` tells whether the transform changed; the common implementation
    // moves the native control only then.
    if (_editBoxImpl) _editBoxImpl->draw(renderer, transform, (flags & 1u) != 0);
}

void EditBox::updatePosition(float dt) {
    if (_editBoxImpl) _editBoxImpl->updatePosition(dt);
}

void EditBox::onEnter() {
    if (editBoxScriptHandledNodeEvent(this, kNodeOnEnter)) return;
    Widget::onEnter();
    // Fills the text label again from the implementation's stored text.
    if (_editBoxImpl) _editBoxImpl->onEnter();
    schedule(TS_SCHEDULE_SELECTOR(EditBox::updatePosition), kEditBoxPlacementInterval);
}

void EditBox::onExit() {
    if (editBoxScriptHandledNodeEvent(this, kNodeOnExit)) return;
    Widget::onExit();
    // A box leaving the scene gives up the keyboard. If a keyboard is just opening, the close
    // waits in the queue, which holds the box until then.
    if (_editBoxImpl) _editBoxImpl->closeKeyboard();
}

// ---- Keyboard ----

void EditBox::keyboardWillShow(IMEKeyboardNotificationInfo& info) {
    // The box's local rectangle is taken to world space so that it can be compared with the
    // keyboard's final rectangle.
    Rect rect = RectApplyAffineTransform(Rect(0, 0, _contentSize.width, _contentSize.height),
                                         getNodeToWorldAffineTransform());
    rect.origin.y -= kEditBoxKeyboardMargin;
    if (!rect.intersectsRect(info.end)) return;
    // The distance from the box's lowered bottom to the keyboard's top. With the keyboard covering
    // 0 to 200 and the box's bottom at 50, the lowered bottom is 46 and the distance 154; moved up
    // by that, the box sits at 204, 4 above the keyboard.
    _adjustHeight = info.end.getMaxY() - rect.getMinY();
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, _adjustHeight);
}

void EditBox::keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}

void EditBox::keyboardWillHide(IMEKeyboardNotificationInfo& info) {
    // Undoes the move with the opposite sign: after a shift of 154 it passes -154.
    if (_editBoxImpl) _editBoxImpl->doAnimationWhenKeyboardMove(info.duration, -_adjustHeight);
}

void EditBox::keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}

} // namespace ui
} // namespace tessera
