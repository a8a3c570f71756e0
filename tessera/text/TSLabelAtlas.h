#pragma once
// The least version of the character-map label: just what menu items need. Each
// character is one cell of a character-map texture, counted from a first character
// code. Kept in the header until the text library has its own sources.

#include <string>

#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSAtlasNode.h"
#include "tessera/text/TSLabel.h"

namespace tessera {

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    static LabelAtlas* create() {
        auto* label = new (std::nothrow) LabelAtlas();
        if (label != nullptr) label->autorelease();
        return label;
    }

    // itemWidth and itemHeight: one cell of the map, in pixels.
    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap) {
        if (!initWithTileFile(charMapFile, itemWidth, itemHeight, static_cast<int>(text.size()))) return false;
        _mapStartChar = startCharMap;
        setString(text);
        return true;
    }
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap) {
        if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) return false;
        _mapStartChar = startCharMap;
        setString(text);
        return true;
    }

    void setString(const std::string& text) override {
        const ssize_t len = static_cast<ssize_t>(text.size());
        if (_textureAtlas != nullptr && len > _textureAtlas->getCapacity()) _textureAtlas->resizeCapacity(len);
        _string = text;
        updateAtlasValues();
        setContentSize(Size(static_cast<float>(len * _itemWidth), static_cast<float>(_itemHeight)));
        setQuadsToDraw(len);
    }
    const std::string& getString() const override { return _string; }

    // One quad per character; characters outside the map show nothing.
    void updateAtlasValues() override {
        if (_textureAtlas == nullptr || _itemsPerRow <= 0) return;
        Texture2D* texture = _textureAtlas->getTexture();
        const float texWide = static_cast<float>(texture->getPixelsWide());
        const float texHigh = static_cast<float>(texture->getPixelsHigh());
        const float w = static_cast<float>(_itemWidth);
        const float h = static_cast<float>(_itemHeight);
        for (size_t i = 0; i < _string.size(); ++i) {
            const int index = static_cast<unsigned char>(_string[i]) - _mapStartChar;
            V3F_C4B_T2F_Quad quad;
            const bool inMap = index >= 0 && index < _itemsPerRow * _itemsPerColumn;
            const float row = inMap ? static_cast<float>(index / _itemsPerRow) : 0.0f;
            const float col = inMap ? static_cast<float>(index % _itemsPerRow) : 0.0f;
            const float left = col * w / texWide;
            const float right = left + w / texWide;
            const float top = row * h / texHigh;
            const float bottom = top + h / texHigh;
            quad.tl.texCoords = Tex2F(left, top);
            quad.tr.texCoords = Tex2F(right, top);
            quad.bl.texCoords = Tex2F(left, bottom);
            quad.br.texCoords = Tex2F(right, bottom);
            const float x = static_cast<float>(i) * w;
            const float cellW = inMap ? w : 0.0f;  // an empty quad for a character not in the map
            quad.bl.vertices = Vec3(x, 0, 0);
            quad.br.vertices = Vec3(x + cellW, 0, 0);
            quad.tl.vertices = Vec3(x, inMap ? h : 0.0f, 0);
            quad.tr.vertices = Vec3(x + cellW, inMap ? h : 0.0f, 0);
            const Color4B c(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
            quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = c;
            _textureAtlas->updateQuad(&quad, static_cast<ssize_t>(i));
        }
    }

protected:
    LabelAtlas() : _mapStartChar(0) {}

    std::string _string;
    int _mapStartChar;
};

} // namespace tessera
