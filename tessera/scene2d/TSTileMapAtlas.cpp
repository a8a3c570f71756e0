/*
 * Draws a tile map whose cells come from the pixels of a TGA picture: the red byte of a pixel
 * picks the tile, and zero leaves the cell empty. Initialisation loads the picture, counts the
 * filled cells to size the atlas, then writes one quad per filled cell and remembers its number
 * under an "x,y" key. Later edits change the pixel in the kept picture and use that key to rewrite
 * the same quad. Once the picture is released, cells can be neither read nor changed.
 */
#include "tessera/scene2d/TSTileMapAtlas.h"

#include <cmath>
#include <sstream>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImageTGA.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"

namespace tessera {

// The picture's pixels are read in place as cells.
static_assert(sizeof(Color3B) == 3, "Color3B is three bytes");

namespace {

// "x,y" as a standard stream writes the numbers: a whole float prints without a fraction.
std::string tileMapAtlasKey(float x, float y) {
    // Numbering the quads and looking one up both build the key here, so column 3, row 4 is "3,4"
    // in either place.
    std::ostringstream key;
    key << x << "," << y;
    return key.str();
}

} // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                   int tileHeight) {
    auto* atlas = new (std::nothrow) TileMapAtlas();
    if (atlas != nullptr && atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight)) {
        atlas->autorelease();
        return atlas;
    }
    TS_SAFE_RELEASE(atlas);
    return nullptr;
}

TileMapAtlas::TileMapAtlas() : _itemsToRender(0), _mapImage(nullptr) {}

TileMapAtlas::~TileMapAtlas() {
    releaseMap();
}

// Clearing the pointer makes a second call harmless and lets the other methods detect that the map
// is gone.
void TileMapAtlas::releaseMap() {
    if (_mapImage != nullptr) tgaDestroy(_mapImage);
    _mapImage = nullptr;
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight) {
    // The order matters: the count needs the picture, the base class needs the count as its quad
    // capacity, and the quads need the atlas and item size the base class sets up.
    loadMapImage(mapFile);
    if (_mapImage == nullptr) return false;
    countNonEmptyCells();
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, _itemsToRender)) return false;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(_mapImage->width * _itemWidth),
                        static_cast<float>(_mapImage->height * _itemHeight)));
    return true;
}

void TileMapAtlas::loadMapImage(const std::string& file) {
    // The old picture goes first, so after a failed load the pointer is null, which is how
    // initWithTileFile learns of the failure.
    releaseMap();
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(file);
    tImageTGA* tga = fullPath.empty() ? nullptr : tgaLoad(fullPath);
    if (tga == nullptr) {
        log("TileMapAtlas: cannot read the map %s", file.c_str());
        return;
    }
    // A failed read can still return a structure carrying an error status, and that has to be
    // destroyed too.
    if (tga->status != TGA_OK) {
        log("TileMapAtlas: the map %s is not a TGA picture (status %d)", file.c_str(), tga->status);
        tgaDestroy(tga);
        return;
    }
    // Cells are read as RGB triplets: anything else would be misread or over-read.
    if (tga->pixelDepth != 24 || tga->imageData == nullptr || tga->width <= 0 || tga->height <= 0) {
        log("TileMapAtlas: the map %s has %d-bit pixels, 24 needed", file.c_str(), tga->pixelDepth);
        tgaDestroy(tga);
        return;
    }
    _mapImage = tga;
}

void TileMapAtlas::countNonEmptyCells() {
    _itemsToRender = 0;
    const auto* data = reinterpret_cast<const Color3B*>(_mapImage->imageData);
    for (int x = 0; x < _mapImage->width; ++x) {
        for (int y = 0; y < _mapImage->height; ++y) {
            if (data[x + y * _mapImage->width].r != 0) ++_itemsToRender;
        }
    }
}

// Returns the row-major index of a cell, or -1 after logging: on a map 10 wide, (3, 2) gives 3 + 2
// * 10 = 23. Fractional positions are refused rather than rounded, and NaN fails the same test
// because it never equals itself.
long TileMapAtlas::cellIndexAt(const Vec2& position, const char* what) const {
    if (_mapImage == nullptr) {
        log("TileMapAtlas %s: the map was released", what);
        return -1;
    }
    const bool whole = std::floor(position.x) == position.x && std::floor(position.y) == position.y;
    if (!whole || position.x < 0 || position.y < 0 || position.x >= _mapImage->width ||
        position.y >= _mapImage->height) {
        log("TileMapAtlas %s: (%g, %g) is not a cell of the %dx%d map", what, static_cast<double>(position.x),
            static_cast<double>(position.y), _mapImage->width, _mapImage->height);
        return -1;
    }
    return static_cast<long>(position.x) + static_cast<long>(position.y) * _mapImage->width;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
    const long index = cellIndexAt(position, "getTileAt");
    // A refused position reads as black, whose zero red also marks an empty cell, so the result
    // alone cannot tell the two apart.
    if (index < 0) return Color3B::BLACK;
    return reinterpret_cast<const Color3B*>(_mapImage->imageData)[index];
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
    const long index = cellIndexAt(position, "setTile");
    if (index < 0) return;
    Color3B* cell = reinterpret_cast<Color3B*>(_mapImage->imageData) + index;
    if (cell->r == 0) return;  // an empty cell has no quad
    *cell = tile;
    const Value& quad = _cellQuadIndex[tileMapAtlasKey(position.x, position.y)];
    writeCellQuad(position, tile, quad.asInt());
}

void TileMapAtlas::writeCellQuad(const Vec2& pos, const Color3B& value, int index) {
    if (_textureAtlas == nullptr || index < 0 || index >= _textureAtlas->getCapacity()) return;
    int column = value.r;
    int row = 0;
    // With 16 tiles per row, a red value of 35 is column 3, row 2 of the tileset.
    if (_itemsPerRow > 0) {
        column = value.r % _itemsPerRow;
        row = value.r / _itemsPerRow;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    const float textureWide = texture != nullptr ? static_cast<float>(texture->getPixelsWide()) : 1.0f;
    const float textureHigh = texture != nullptr ? static_cast<float>(texture->getPixelsHigh()) : 1.0f;
    const float csf = EngineServices::getInstance()->getContentScaleFactor();
    // Item sizes are scaled to texture pixels before dividing: 32 at a scale factor of 2 is 64
    // pixels, so on a texture 512 wide column 3 spans 0.375 to 0.5.
    const float itemWidthInPixels = _itemWidth * csf;
    const float itemHeightInPixels = _itemHeight * csf;
    const float left = column * itemWidthInPixels / textureWide;
    const float right = left + itemWidthInPixels / textureWide;
    const float top = row * itemHeightInPixels / textureHigh;
    const float bottom = top + itemHeightInPixels / textureHigh;

    V3F_C4B_T2F_Quad quad;
    quad.tl.texCoords = Tex2F(left, top);
    quad.tr.texCoords = Tex2F(right, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.br.texCoords = Tex2F(right, bottom);
    // Vertices stay in unscaled units, and y grows with the row, so map row 0 lies at the bottom
    // edge of the node.
    const float x0 = static_cast<float>(static_cast<int>(pos.x) * _itemWidth);
    const float y0 = static_cast<float>(static_cast<int>(pos.y) * _itemHeight);
    quad.bl.vertices = Vec3(x0, y0, 0);
    quad.br.vertices = Vec3(x0 + _itemWidth, y0, 0);
    quad.tl.vertices = Vec3(x0, y0 + _itemHeight, 0);
    quad.tr.vertices = Vec3(x0 + _itemWidth, y0 + _itemHeight, 0);
    // Colour and opacity are copied into the quad as they are at the time of writing.
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    _textureAtlas->updateQuad(&quad, index);
    _textureAtlas->setDirty(true);
}

// Numbers the filled cells column by column: if only (0, 1) and (1, 0) are filled, they get quads
// 0 and 1. Stopping at the counted total keeps the numbers within the capacity requested at
// initialisation.
void TileMapAtlas::updateAtlasValues() {
    if (_mapImage == nullptr) return;
    int total = 0;
    const auto* data = reinterpret_cast<const Color3B*>(_mapImage->imageData);
    for (int x = 0; x < _mapImage->width; ++x) {
        for (int y = 0; y < _mapImage->height && total < _itemsToRender; ++y) {
            const Color3B value = data[x + y * _mapImage->width];
            if (value.r == 0) continue;
            writeCellQuad(Vec2(static_cast<float>(x), static_cast<float>(y)), value, total);
            _cellQuadIndex[tileMapAtlasKey(static_cast<float>(x), static_cast<float>(y))] = Value(total);
            ++total;
        }
    }
}

} // namespace tessera
