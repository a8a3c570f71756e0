/*
 * Turns a string into a row of textured quads, one per byte, each showing one cell of a grid
 * image. The initWithString() overloads narrow down to one: a file name or a property list is
 * resolved to a loaded texture and cell sizes, and the texture overload then sets up the inherited
 * atlas and calls setString(). From there setString() grows the atlas, has updateAtlasValues()
 * write positions, texture coordinates and colours, and sets how many quads are drawn. A later
 * colour change goes through updateColor(), which rewrites only the colours in the same quads.
 */
#include "tessera/text/TSLabelAtlas.h"

#include <climits>
#include <cstdio>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/text/TSFontCharMap.h"

namespace tessera {

// The label has no image until an initWithString() call succeeds; before that, setString() only
// stores the text.
LabelAtlas* LabelAtlas::create() { return autoreleased(new (std::nothrow) LabelAtlas()); }

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& charMapFile, int itemWidth,
                               int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label == nullptr) return nullptr;
    if (!label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap)) {
        // Plain delete is right here because the label has not yet been handed to autoreleased().
        delete label;
        return nullptr;
    }
    return autoreleased(label);
}

LabelAtlas* LabelAtlas::create(const std::string& string, const std::string& plistFile) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label == nullptr) return nullptr;
    if (!label->initWithString(string, plistFile)) {
        delete label;
        return nullptr;
    }
    return autoreleased(label);
}

bool LabelAtlas::initWithString(const std::string& string, const std::string& charMapFile, int itemWidth,
                                int itemHeight, int startCharMap) {
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(charMapFile);
    if (texture == nullptr) {
        log("LabelAtlas: cannot load the character map %s", charMapFile.c_str());
        return false;
    }
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

namespace {

// Why the character-map list at `plistFile` cannot make a label; empty when it can.
std::string listFault(const std::string& plistFile, const CharMapList& list) {
    // The first check that fails names the fault, so the order matters: an empty texturePath is
    // blamed on a refused name only after the list is known to give a name.
    if (list.dictionary.empty()) {
        // Only a failed read asks the file system again, to tell a missing file apart.
        return FileUtils::getInstance()->isFileExist(plistFile) ? "not a property list, or an empty one"
                                                                : "no such file";
    }
    const auto version = list.dictionary.find("version");
    // A list with no "version" entry passes; only one that is present and differs from 1 is turned
    // down.
    if (version != list.dictionary.end() && version->second.asInt() != 1) {
        return "version " + version->second.asString() + ", where 1 is read";
    }
    const auto name = list.dictionary.find("textureFilename");
    if (name == list.dictionary.end() || name->second.asString().empty()) return "no \"textureFilename\"";
    if (list.texturePath.empty()) return "its image name is refused";
    // Both sizes must be positive here because the caller goes on to divide them by the content
    // scale and use them as cell sizes.
    if (list.integer("itemWidth") <= 0 || list.integer("itemHeight") <= 0) {
        return "cells of " + std::to_string(list.integer("itemWidth")) + " x " +
               std::to_string(list.integer("itemHeight")) + " pixels";
    }
    return std::string();
}

} // namespace

bool LabelAtlas::initWithString(const std::string& string, const std::string& plistFile) {
    const CharMapList list = CharMapList::read(plistFile);
    std::string fault = listFault(plistFile, list);
    Texture2D* texture = nullptr;
    // The image is loaded only for a list without faults, and a failed load becomes a fault too,
    // so all failures share the one log line below.
    if (fault.empty()) {
        texture = EngineServices::getInstance()->getTextureCache()->addImage(list.texturePath);
        if (texture == nullptr) fault = "cannot load its image " + list.texturePath;
    }
    if (!fault.empty()) {
        log("LabelAtlas: the character map %s: %s", plistFile.c_str(), fault.c_str());
        return false;
    }
    const float scale = EngineServices::getInstance()->getContentScaleFactor();
    // Pixels to points, truncated; a size past int gives no cells.
    const auto points = [&list, scale](const char* key) {
        // With a scale of 2, 32 pixels become 16 points, and 33 become 16.5, cut to 16. The strict
        // comparison matters because INT_MAX as a float rounds up to 2147483648, which no longer
        // fits an int.
        const float value = static_cast<float>(list.integer(key)) / scale;
        return value < static_cast<float>(INT_MAX) ? static_cast<int>(value) : 0;
    };
    return initWithString(string, texture, points("itemWidth"), points("itemHeight"), list.integer("firstChar"));
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // The base class must come first, as setString() needs its atlas; the byte count of the string
    // is the starting capacity.
    if (!AtlasNode::initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size()))) return false;
    // Set before setString(), since updateAtlasValues() counts cells from this value.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

bool LabelAtlas::hasTexture() const { return _textureAtlas != nullptr && _textureAtlas->getTexture() != nullptr; }

void LabelAtlas::setString(const std::string& label) {
    _string = label;
    // Without its image (a list that names a missing one) the label shows nothing.
    if (!hasTexture()) return;
    // Bytes, not characters: a UTF-8 character of three bytes takes three cells.
    const auto length = static_cast<ssize_t>(label.size());
    // Room must be made before updateAtlasValues(), which writes nothing when the text is longer
    // than the capacity.
    if (length > _textureAtlas->getTotalQuads()) _textureAtlas->resizeCapacity(length);
    updateAtlasValues();
    // Five bytes in cells of 16 x 24 give a size of 80 x 24, with no line breaking.
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    // The atlas total is only ever raised in updateAtlasValues(), so after a shorter string it is
    // this count that keeps the old tail from being drawn.
    setQuadsToDraw(length);
}

void LabelAtlas::updateAtlasValues() {
    // A row count of zero would make the division and the modulo below undefined.
    if (_itemsPerRow == 0 || !hasTexture()) return;
    const auto length = static_cast<ssize_t>(_string.size());
    if (length > _textureAtlas->getCapacity()) return;  // the atlas could not grow
    Texture2D* texture = _textureAtlas->getTexture();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Cell sizes are held in points and the texture is measured in pixels, so the scale converts
    // them, unless the node is told to ignore it.
    const float scale = _ignoreContentScaleFactor ? 1.0f : EngineServices::getInstance()->getContentScaleFactor();
    const float itemWidthInPixels = _itemWidth * scale;
    const float itemHeightInPixels = _itemHeight * scale;
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < length; ++i) {
        // The offset modulo 256, in unsigned arithmetic: any first character, even at the ends of the int range.
        const auto cell = static_cast<unsigned char>(static_cast<unsigned char>(_string[i]) -
                                                     static_cast<unsigned>(_mapStartChar));
        // With '0' (48) as first character, '5' (53) is cell 5. With 32 as first and 16 cells per
        // row, 'A' (65) is cell 33: column 1, row 2. In a 256 pixel wide image with 16 pixel cells
        // its left edge is 16 / 256 = 0.0625. A byte below the first character wraps round: 32
        // counted from 48 gives cell 240.
        const float column = static_cast<float>(cell % _itemsPerRow);
        const float row = static_cast<float>(cell / _itemsPerRow);
        const float left = column * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        // Image rows count downwards from the top, while the vertices below grow upwards, so the
        // smaller coordinate goes with the corners at _itemHeight.
        const float top = row * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;
        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = Tex2F(left, top);
        quad.tr.texCoords = Tex2F(right, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.br.texCoords = Tex2F(right, bottom);
        const float x = static_cast<float>(i * _itemWidth);
        const float x2 = static_cast<float>((i + 1) * _itemWidth);
        quad.bl.vertices = Vec3(x, 0, 0);
        quad.br.vertices = Vec3(x2, 0, 0);
        quad.tl.vertices = Vec3(x, static_cast<float>(_itemHeight), 0);
        quad.tr.vertices = Vec3(x2, static_cast<float>(_itemHeight), 0);
        quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    }
    if (length > 0) {
        // The quads were written in place through the pointer, so the atlas has to be told that
        // they changed.
        _textureAtlas->setDirty(true);
        const ssize_t total = _textureAtlas->getTotalQuads();
        if (length > total) _textureAtlas->increaseTotalQuadsWith(length - total);
    }
}

void LabelAtlas::updateColor() {
    if (!hasTexture()) return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Premultiplied form: red 200 at opacity 128 becomes 200 * 128 / 255 = 100, after truncation.
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    // The text can be longer than the quads in use when updateAtlasValues() returned early, so the
    // smaller count bounds the loop.
    const ssize_t length = std::min<ssize_t>(static_cast<ssize_t>(_string.size()), _textureAtlas->getTotalQuads());
    for (ssize_t i = 0; i < length; ++i) {
        quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
        _textureAtlas->updateQuad(&quads[i], i);
    }
}

std::string LabelAtlas::getDescription() const {
    char text[64];
    // Only the fixed part and the tag go through the buffer, at most 42 characters; the text is
    // joined as a std::string, so its length does not matter.
    std::snprintf(text, sizeof(text), "<LabelAtlas | Tag = %d, Label = '", _tag);
    return text + _string + "'>";
}

} // namespace tessera
