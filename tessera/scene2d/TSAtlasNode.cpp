/*
 * Draws the quads of a texture atlas that the node owns, with one quad command. Init makes the
 * atlas, takes blending and opacity handling from the texture, and works out how many cells fit in
 * it. The colour is held twice: as it was set, and in Node with the opacity multiplied in when the
 * texture has premultiplied alpha. Colour, opacity and mode changes all go through setColor, which
 * keeps the two in step.
 */
#include "tessera/scene2d/TSAtlasNode.h"

#include <algorithm>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {

AtlasNode* AtlasNode::create(const std::string& tileFile, int tileWidth, int tileHeight, int itemsToRender) {
    AtlasNode* node = new (std::nothrow) AtlasNode();
    if (node != nullptr && node->initWithTileFile(tileFile, tileWidth, tileHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    // Reached with null after a failed allocation, where delete does nothing, or with a node whose
    // init failed and which is not yet in the pool.
    delete node;
    return nullptr;
}

AtlasNode::AtlasNode()
    : _itemsPerRow(0),
      _itemsPerColumn(0),
      _itemWidth(0),
      _itemHeight(0),
      _colorUnmodified(Color3B::BLACK),
      _textureAtlas(nullptr),
      _isOpacityModifyRGB(false),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _quadsToDraw(0),
      _ignoreContentScaleFactor(false) {}

AtlasNode::~AtlasNode() { TS_SAFE_RELEASE(_textureAtlas); }

void AtlasNode::appendDrawResources(std::vector<Ref*>& resources) const { resources.push_back(_textureAtlas); }

bool AtlasNode::initWithTileFile(const std::string& tileFile, int tileWidth, int tileHeight, int itemsToRender) {
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(tileFile);
    return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    // Set before updateBlendFunc runs, so that the colour read back in setOpacityModifyRGB is the
    // white above and not the one in Node.
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    TextureAtlas* atlas = new (std::nothrow) TextureAtlas();
    // A missing texture is the atlas's to handle; only a failed allocation fails here.
    if (atlas == nullptr || !atlas->initWithTexture(texture, itemsToRender)) {
        TS_SAFE_RELEASE(atlas);
        return false;
    }
    TS_SAFE_RELEASE(_textureAtlas);
    // The reference from new becomes the node's own, so there is no retain. The old atlas is
    // released only once the new one has been initialised.
    _textureAtlas = atlas;

    updateBlendFunc();
    updateOpacityModifyRGB();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    // A missing texture or a cell size of 0 or less gives an empty grid and avoids a division by
    // zero.
    if (texture == nullptr || _itemWidth <= 0 || _itemHeight <= 0) {
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Partial cells at the edge are dropped: a texture 100 wide holds three cells of 32.
    _itemsPerColumn = static_cast<int>(size.height / _itemHeight);
    _itemsPerRow = static_cast<int>(size.width / _itemWidth);
}

// Chooses the blend function from the texture alone, so setTexture replaces one given to
// setBlendFunc earlier.
void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture != nullptr && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void AtlasNode::updateOpacityModifyRGB() {
    Texture2D* texture = getTexture();
    _isOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (textureAtlas == _textureAtlas) return;
    // Retained before the old atlas is released. Cell counts, blending and the number of quads to
    // draw stay as they were.
    TS_SAFE_RETAIN(textureAtlas);
    TS_SAFE_RELEASE(_textureAtlas);
    _textureAtlas = textureAtlas;
}

Texture2D* AtlasNode::getTexture() const { return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

const Color3B& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor(); }

void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B tmp = color;
    if (_isOpacityModifyRGB) {
        // The product is computed as int and cannot overflow the byte before the division: 200 at
        // opacity 128 gives 25600 / 255, cut to 100.
        tmp.r = static_cast<GLubyte>(tmp.r * _displayedOpacity / 255);
        tmp.g = static_cast<GLubyte>(tmp.g * _displayedOpacity / 255);
        tmp.b = static_cast<GLubyte>(tmp.b * _displayedOpacity / 255);
    }
    Node::setColor(tmp);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    // Starts from the unmodified colour, because scaling the stored one again would darken it with
    // each change of opacity.
    if (_isOpacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // Read before the flag changes, since the flag decides which of the two colours getColor
    // returns.
    const Color3B oldColor = getColor();
    _isOpacityModifyRGB = value;
    setColor(oldColor);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_textureAtlas == nullptr || _textureAtlas->getTexture() == nullptr) return;
    // Never read past the quads the atlas holds room for.
    const ssize_t count = std::max<ssize_t>(0, std::min(_quadsToDraw, _textureAtlas->getCapacity()));
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture()->getName(), getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform, flags);
    // The command is a member, so the pointer handed over stays valid after draw returns.
    renderer->addCommand(&_quadCommand);
}

} // namespace tessera
