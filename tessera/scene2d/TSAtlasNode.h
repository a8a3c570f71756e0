#pragma once
// Base of nodes that draw equally sized cells cut from one texture (character maps,
// tile sheets): one quad per cell in a texture atlas, drawn with one quad command.

#include <cstdint>
#include <string>
#include <sys/types.h>

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSQuadCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    // Autoreleased, or null when the atlas cannot be made. Tile sizes in points.
    static AtlasNode* create(const std::string& tileFile, int tileWidth, int tileHeight, int itemsToRender);

    // --- virtual operations of Node ----------------------------------------------
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The colour as set, before the opacity is multiplied in.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    // --- the node's own virtual operations, in their fixed order -----------------
    // Subclasses fill the atlas quads here whenever their content changes.
    virtual void updateAtlasValues() {}
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // --- end of the virtual operations --------------------------------------------

    bool initWithTileFile(const std::string& tileFile, int tileWidth, int tileHeight, int itemsToRender);
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    // Measure the texture in pixels; takes effect at the next init.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

    AtlasNode();
    ~AtlasNode() override;

protected:
    // Its atlas.
    void appendDrawResources(std::vector<Ref*>& resources) const override;
    void calculateMaxItems();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    int _itemsPerRow;
    int _itemsPerColumn;
    int _itemWidth;
    int _itemHeight;
    Color3B _colorUnmodified;
    TextureAtlas* _textureAtlas;  // retained
    bool _isOpacityModifyRGB;
    BlendFunc _blendFunc;
    ssize_t _quadsToDraw;
    bool _ignoreContentScaleFactor;
    QuadCommand _quadCommand;

private:
    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;
};

} // namespace tessera
