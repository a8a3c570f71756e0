/*
 * Presents a bitmap-font label as a node of its own, while an inner Label, created in the
 * constructor and added as a child, does the layout and drawing. Text, width, alignment and
 * line-break changes go to that label and are followed by refit(), which copies its size back to
 * this node. Reading the content size refits as well, so changes made directly on the inner label
 * are picked up.
 */
#include "tessera/text/TSLabelBMFont.h"

#include <cstdio>
#include <new>

namespace tessera {

LabelBMFont* LabelBMFont::create() { return autoreleased(new (std::nothrow) LabelBMFont()); }

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    auto* label = new (std::nothrow) LabelBMFont();
    if (label == nullptr) return nullptr;
    if (!label->initWithString(str, fntFile, width, alignment, imageOffset)) {
        delete label;
        return nullptr;
    }
    return autoreleased(label);
}

LabelBMFont::LabelBMFont() : _label(Label::create()) {
    // With a zero anchor the label's lower left corner sits on this node's origin, so the two
    // equal sizes cover the same area. The 0.5 anchor below centres the pair.
    _label->setAnchorPoint(Vec2::ZERO);
    addChild(_label);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Lets an opacity set on this node reach the label; colour is forwarded by setColor() instead.
    setCascadeOpacityEnabled(true);
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    // The font is loaded first, so a failure leaves the stored file name and the text as they
    // were.
    if (!_label->setBMFontFilePath(fntFile, imageOffset, 0)) return false;
    _fntFile = fntFile;
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(str);
    refit();
    return true;
}

void LabelBMFont::refit() const {
    // The cast lets the const getContentSize() refit, and the explicit Node:: calls the base
    // setter without virtual dispatch.
    const_cast<LabelBMFont*>(this)->Node::setContentSize(_label->getContentSize());
}

void LabelBMFont::setString(const std::string& newString) {
    _label->setString(newString);
    refit();
}

const std::string& LabelBMFont::getString() const { return _label->getString(); }

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    // The label sets both alignments at once, so the vertical one is read back and passed
    // unchanged.
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    refit();
}

void LabelBMFont::setWidth(float width) {
    _label->setMaxLineWidth(width);
    refit();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    refit();
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) { _label->setBlendFunc(blendFunc); }

const BlendFunc& LabelBMFont::getBlendFunc() const { return _label->getBlendFunc(); }

Sprite* LabelBMFont::getLetter(int index) { return _label->getLetter(index); }

// Letters are the children scripts ask for by index.
Node* LabelBMFont::getChildByTag(int tag) const { return _label->getLetter(tag); }

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
    if (fntFile == _fntFile) return;
    _fntFile = fntFile;
    _label->setBMFontFilePath(fntFile, imageOffset, 0);
}

void LabelBMFont::setColor(const Color3B& color) { _label->setColor(color); }

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    _label->setOpacityModifyRGB(isOpacityModifyRGB);
    // The inner label is in this list too and simply gets the same value twice; the loop is for
    // other children.
    for (Node* child : _children) child->setOpacityModifyRGB(isOpacityModifyRGB);
}

bool LabelBMFont::isOpacityModifyRGB() const { return _label->isOpacityModifyRGB(); }

const Size& LabelBMFont::getContentSize() const {
    refit();
    return Node::getContentSize();
}

std::string LabelBMFont::getDescription() const {
    char head[64];
    std::snprintf(head, sizeof(head), "<LabelBMFont | Tag = %d, Label = '", _tag);
    return head + _label->getString() + "'>";
}

} // namespace tessera
