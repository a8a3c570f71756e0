/*
 * Passes text, font, alignment and effects on to an inner Label, which is a child of the node and
 * does the drawing. Setters that can change the text's size only raise a dirty flag. The next
 * visit then copies the label's size to the node before drawing, while getContentSize and
 * getBoundingBox copy it on each call, so callers do not have to wait for a frame.
 */
#include "tessera/text/TSLabelTTF.h"

#include <cstdio>
#include <new>

namespace tessera {

LabelTTF* LabelTTF::create() { return autoreleased(new (std::nothrow) LabelTTF()); }

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) LabelTTF();
    // The nothrow form of new gives null on failure, so this test must come before the init call.
    if (label == nullptr) return nullptr;
    label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    return autoreleased(label);
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition) {
    auto* label = new (std::nothrow) LabelTTF();
    if (label == nullptr) return nullptr;
    label->initWithStringAndTextDefinition(string, textDefinition);
    return autoreleased(label);
}

// With its anchor at zero the inner label starts at the node's own origin, so the copied size
// covers the same area. Cascading carries colour and opacity set on the node down to the label.
LabelTTF::LabelTTF() : _renderLabel(Label::create()), _contentDirty(false) {
    _renderLabel->setAnchorPoint(Vec2::ZERO);
    addChild(_renderLabel);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

// Uses nothing but setters on the existing label, so it can be called again on a node already in
// use; the result is true in all cases.
bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _renderLabel->setString(string);
    _renderLabel->setSystemFontSize(fontSize);
    _renderLabel->setDimensions(dimensions.width, dimensions.height);
    _renderLabel->setAlignment(hAlignment, vAlignment);
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition) {
    _renderLabel->setFontDefinition(textDefinition);
    _renderLabel->setString(string);
    _contentDirty = true;
    return true;
}

// Lets the const size getters update the node. The qualified call writes Node's size directly and
// leaves the inner label's dimensions alone.
void LabelTTF::refit() const {
    const_cast<LabelTTF*>(this)->Node::setContentSize(_renderLabel->getContentSize());
}

void LabelTTF::setString(const std::string& label) {
    _renderLabel->setString(label);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const { return _renderLabel->getString(); }

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc) { _renderLabel->setBlendFunc(blendFunc); }

const BlendFunc& LabelTTF::getBlendFunc() const { return _renderLabel->getBlendFunc(); }

// Sets the inner label's horizontal scale to exactly 1 or -1, which replaces a scale given to it
// through getInnerLabel.
void LabelTTF::setFlippedX(bool flippedX) { _renderLabel->setScaleX(flippedX ? -1.0f : 1.0f); }

void LabelTTF::setFlippedY(bool flippedY) { _renderLabel->setScaleY(flippedY ? -1.0f : 1.0f); }

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition) {
    _renderLabel->setFontDefinition(theDefinition);
    _contentDirty = true;
}

// The reference points to the node's own copy, which the next call overwrites.
const FontDefinition& LabelTTF::getTextDefinition() {
    _fontDefinition = _renderLabel->getFontDefinition();
    return _fontDefinition;
}

void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool) {
    // The shadow is black, with opacity expected between 0 and 1: 0.5 becomes 127. A value outside
    // that range may not fit the byte it is converted to. Fractions of the blur are dropped.
    _renderLabel->enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(shadowOpacity * 255)), shadowOffset,
                               static_cast<int>(shadowBlur));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool) {
    _renderLabel->disableEffect();
    _contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool) {
    // The width is cut to a whole number, so 1.8 draws as 1.
    _renderLabel->enableOutline(Color4B(strokeColor), static_cast<int>(strokeSize));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool) {
    _renderLabel->disableEffect();
    _contentDirty = true;
}

// Colour does not affect the size, so the dirty flag stays as it is.
void LabelTTF::setFontFillColor(const Color3B& tintColor, bool) { _renderLabel->setTextColor(Color4B(tintColor)); }

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    // The label takes both alignments in one call, so the other one is read and handed back
    // unchanged.
    _renderLabel->setAlignment(alignment, _renderLabel->getVerticalAlignment());
    _contentDirty = true;
}

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment) {
    _renderLabel->setAlignment(_renderLabel->getHorizontalAlignment(), verticalAlignment);
    _contentDirty = true;
}

void LabelTTF::setDimensions(const Size& dim) {
    _renderLabel->setDimensions(dim.width, dim.height);
    _contentDirty = true;
}

void LabelTTF::setFontSize(float fontSize) {
    _renderLabel->setSystemFontSize(fontSize);
    _contentDirty = true;
}

void LabelTTF::setFontName(const std::string& fontName) {
    _renderLabel->setSystemFontName(fontName);
    _contentDirty = true;
}

void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_contentDirty) {
        // The size has to be current before Node::visit, which works with the node's own size.
        refit();
        _contentDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

const Size& LabelTTF::getContentSize() const {
    // Does not depend on the dirty flag, so a change made directly on the inner label shows here
    // too.
    refit();
    return Node::getContentSize();
}

Rect LabelTTF::getBoundingBox() const {
    refit();
    return Node::getBoundingBox();
}

std::string LabelTTF::getDescription() const {
    char head[512];
    // The buffer limits only this head, to 511 characters; the text is appended afterwards as a
    // string and is not cut.
    std::snprintf(head, sizeof(head), "<LabelTTF | FontName = %s, FontSize = %f, Label = '",
                  _renderLabel->getSystemFontName().c_str(), _renderLabel->getSystemFontSize());
    return head + _renderLabel->getString() + "'>";
}

} // namespace tessera
