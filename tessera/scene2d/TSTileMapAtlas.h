#pragma once
// A grid map described by a small 24-bit TGA picture: each pixel is one cell, and its
// red value names the item of the tile sheet that the cell shows (0: empty). All cells
// are quads of one atlas drawn in one command.

#include <string>

#include "tessera/core/TSValue.h"
#include "tessera/scene2d/TSAtlasNode.h"

namespace tessera {

struct tImageTGA;

class TileMapAtlas : public AtlasNode {
public:
    // Autoreleased, or null when the map picture cannot be read or is not 24-bit.
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas();
    ~TileMapAtlas() override;

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    // Cells: x to the right, y up from the bottom row. Positions that are not whole
    // cells inside the map are refused with a log line (black, no change).
    Color3B getTileAt(const Vec2& position) const;
    // Changes a non-empty cell; an empty cell cannot be filled.
    void setTile(const Color3B& tile, const Vec2& position);
    // Frees the picture; the tile operations must not be used afterwards.
    void releaseMap();

    void updateAtlasValues() override;

    tImageTGA* getMapImage() const { return _mapImage; }
    int getItemsToRender() const { return _itemsToRender; }

protected:
    void loadMapImage(const std::string& file);
    void countNonEmptyCells();
    void writeCellQuad(const Vec2& pos, const Color3B& value, int index);
    // The pixel index of a whole cell inside the map, or -1 (logged with `what`).
    long cellIndexAt(const Vec2& position, const char* what) const;

    ValueMap _cellQuadIndex;  // "x,y" -> quad index
    int _itemsToRender;
    tImageTGA* _mapImage;  // owned
};

} // namespace tessera
