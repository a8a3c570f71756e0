/*
 * Draws one map layer from a single tileset, with one quad per stamped tile in a shared texture
 * atlas. Set-up fills the quads row by row from the tile array, and later edits insert, overwrite
 * or remove single quads. Three things must stay in step: the tile array with its flags, indexed
 * by x + y * layer width; the sorted list that tells which cell each quad belongs to; and the
 * atlas indices of the child sprites, which getTileAt makes on request. Creating a layer does not
 * stamp its tiles; setupTiles has to run afterwards.
 */
#include "tessera/scene2d/TSTMXLayer.h"

#include <cmath>
#include <cstdlib>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/deprecated/TSCArray.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSTMXMapBuild.h"

namespace tessera {

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new (std::nothrow) TMXLayer();
    if (layer != nullptr && layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    TS_SAFE_RELEASE(layer);
    return nullptr;
}

TMXLayer::TMXLayer()
    : _layerName(""), _opacity(0), _vertexZ(0), _automaticVertexZ(false), _stamp(nullptr),
      _quadCells(nullptr), _contentScaleFactor(1.0f), _layerSize(Size::ZERO), _mapTileSize(Size::ZERO),
      _tiles(nullptr), _tileCount(0), _tileset(nullptr), _orientation(TMXOrientationOrtho) {}

TMXLayer::~TMXLayer() {
    TS_SAFE_RELEASE(_tileset);
    TS_SAFE_RELEASE(_stamp);
    if (_quadCells != nullptr) {
        tsCArrayFree(_quadCells);
        _quadCells = nullptr;
    }
    TS_SAFE_FREE(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (tilesetInfo == nullptr || layerInfo == nullptr || mapInfo == nullptr) return false;
    const float totalNumberOfTiles = layerInfo->_layerSize.width * layerInfo->_layerSize.height;
    // Room for about a third of the cells to begin with, plus one so that an empty layer does not
    // ask for zero: 100 x 100 cells give 3501.
    const float capacity = totalNumberOfTiles * 0.35f + 1;
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(tilesetInfo->_sourceImage);
    if (texture == nullptr) {
        log("TMXLayer: the tileset image \"%s\" cannot be loaded", tilesetInfo->_sourceImage.c_str());
        return false;
    }
    if (!SpriteBatchNode::initWithTexture(texture, static_cast<ssize_t>(capacity))) return false;

    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    // The layer owns this array from here on and frees it in its destructor, in setTiles or in
    // releaseMap.
    _tiles = layerInfo->copyTiles();
    _tileCount = _tiles != nullptr ? static_cast<size_t>(_layerSize.width * _layerSize.height) : 0;
    _opacity = layerInfo->_opacity;
    setProperties(layerInfo->getProperties());
    _contentScaleFactor = EngineServices::getInstance()->getContentScaleFactor();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _orientation = mapInfo->getOrientation();

    // Needs _mapTileSize and _orientation, so both are set above; with a zero tile size every
    // offset would come out as zero. An orthogonal offset of (2, 1) with 32 x 32 tiles is (64,
    // -32) pixels, or (32, -16) points at a scale factor of 2.
    const Vec2 offset = layerOffsetInPixels(layerInfo->_offset);
    setPosition(offset / _contentScaleFactor);
    _quadCells = tsCArrayNew(static_cast<ssize_t>(totalNumberOfTiles));
    setContentSize(Size(_layerSize.width * _mapTileSize.width, _layerSize.height * _mapTileSize.height) /
                   _contentScaleFactor);
    _automaticVertexZ = false;
    _vertexZ = 0;
    return true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    if (info == _tileset) return;
    TS_SAFE_RETAIN(info);
    TS_SAFE_RELEASE(_tileset);
    _tileset = info;
}

// Takes ownership: the old array is freed here and the new one later, so it must suit TS_SAFE_FREE
// and hold one entry per cell of the layer. Handing in the current array does nothing, since it
// would otherwise be freed and then kept. Quads already stamped are not rebuilt.
void TMXLayer::setTiles(uint32_t* tiles) {
    if (tiles == _tiles) return;
    TS_SAFE_FREE(_tiles);
    _tiles = tiles;
    _tileCount = tiles != nullptr ? static_cast<size_t>(_layerSize.width * _layerSize.height) : 0;
}

void TMXLayer::releaseMap() {
    TS_SAFE_FREE(_tiles);
    _tileCount = 0;
    if (_quadCells != nullptr) {
        tsCArrayFree(_quadCells);
        _quadCells = nullptr;
    }
}

ssize_t TMXLayer::getAtlasIndexCount() const {
    return _quadCells != nullptr ? _quadCells->count : 0;
}

std::string TMXLayer::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<TMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
    return text;
}

// --- set-up -------------------------------------------------------------------------------------

void TMXLayer::setupTiles() {
    if (_tileset == nullptr || _textureAtlas == nullptr) return;
    _tileset->_imageSize = _textureAtlas->getTexture()->getContentSizeInPixels();
    _textureAtlas->getTexture()->setAliasTexParameters();
    // Has to come before the loop: vertexZAt reads the two values set here for each tile stamped.
    applyLayerProperties();
    if (_tiles == nullptr) return;
    const int width = static_cast<int>(_layerSize.width);
    const int height = static_cast<int>(_layerSize.height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // In a layer 10 cells wide, cell (3, 2) has index 23. Walking row by row visits the
            // indices in rising order, which is what lets appendTile put each quad last and keeps
            // _quadCells sorted.
            const size_t index = static_cast<size_t>(x + y * width);
            if (index >= _tileCount) return;
            const uint32_t gid = _tiles[index];
            if (gid != 0) appendTile(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
    }
}

void TMXLayer::applyLayerProperties() {
    tmxbuild::applyVertexZProperties(this, _properties, &_automaticVertexZ, &_vertexZ);
}

Vec2 TMXLayer::layerOffsetInPixels(const Vec2& pos) {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    switch (_orientation) {
    case TMXOrientationOrtho:
        return Vec2(pos.x * tw, -pos.y * th);
    case TMXOrientationIso:
        return Vec2((tw / 2) * (pos.x - pos.y), (th / 2) * (-pos.x - pos.y));
    case TMXOrientationStaggered: {
        float diffX = 0;
        if (static_cast<int>(std::abs(pos.y)) % 2 == 1) diffX = tw / 2;
        return Vec2(pos.x * tw + diffX, -pos.y * th / 2);
    }
    default:
        return Vec2::ZERO;
    }
}

// --- cells --------------------------------------------------------------------------------------

int TMXLayer::cellIndexAt(const Vec2& pos, const char* what) const {
    return tmxbuild::cellIndex(_tiles, _tileCount, _layerSize, pos, what);
}

// Tells whether a GID gets a quad. Flag bits are masked off before the comparison; with a first
// GID of 5, a tile 3 from the map stays in _tiles but is not drawn.
bool TMXLayer::isStamped(uint32_t gid) const {
    return gid != 0 && _tileset != nullptr && (gid & kTMXTileIdMask) >= static_cast<uint32_t>(_tileset->_firstGid);
}

// Binary search for the quad of a cell, valid only while _quadCells is in rising order. Its slots
// hold the cell numbers themselves, cast to pointers. With cells 2, 5, 9, cell 5 is quad 1, while
// the search for cell 6 ends with low past high and gives -1.
ssize_t TMXLayer::quadIndexOfCell(int z) {
    if (_quadCells == nullptr) return -1;
    ssize_t low = 0;
    ssize_t high = _quadCells->count - 1;
    while (low <= high) {
        const ssize_t mid = low + (high - low) / 2;
        const int value = static_cast<int>(reinterpret_cast<intptr_t>(_quadCells->arr[mid]));
        if (value == z) return mid;
        if (value < z) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

// Finds the first quad whose cell comes after `z`, or the end of the list: with cells 2, 5, 9, a
// new cell 6 goes to index 2. Inserting there keeps the order the binary search needs.
ssize_t TMXLayer::quadIndexForNewCell(int z) {
    ssize_t i = 0;
    for (; i < _quadCells->count; ++i) {
        if (static_cast<int>(reinterpret_cast<intptr_t>(_quadCells->arr[i])) > z) break;
    }
    return i;
}

// One sprite serves to write the quads of tiles that have no child sprite. The next call changes
// it, so a result is good only until then and must not be kept.
Sprite* TMXLayer::stampWithRect(const Rect& rect) {
    if (_stamp == nullptr) {
        _stamp = Sprite::createWithTexture(_textureAtlas->getTexture(), rect);
        if (_stamp == nullptr) return nullptr;
        _stamp->setBatchNode(this);
        _stamp->retain();
    } else {
        // The batch node is cleared first so that the new rectangle is not written into
        // the quad of whatever cell the stamp last touched.
        _stamp->setBatchNode(nullptr);
        _stamp->setTextureRect(rect, false, rect.size);
        _stamp->setBatchNode(this);
    }
    return _stamp;
}

int TMXLayer::vertexZAt(const Vec2& pos) {
    if (!_automaticVertexZ) return _vertexZ;
    const float maxVal = _layerSize.width + _layerSize.height;
    switch (_orientation) {
    case TMXOrientationIso:
        // Cells nearer the bottom get a higher value: in a 10 x 10 layer, cell (2, 3) gives -(20 -
        // 5) = -15 here, and row 3 gives -(10 - 3) = -7 in the orthogonal case.
        return static_cast<int>(-(static_cast<float>(static_cast<int>(maxVal)) - (pos.x + pos.y)));
    case TMXOrientationOrtho:
    case TMXOrientationStaggered:
        return static_cast<int>(-(_layerSize.height - pos.y));
    default:
        return 0;
    }
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) {
    Vec2 ret;
    switch (_orientation) {
    case TMXOrientationOrtho:
        ret = orthoPositionAt(pos);
        break;
    case TMXOrientationIso:
        ret = isoPositionAt(pos);
        break;
    case TMXOrientationHex:
        ret = hexPositionAt(pos);
        break;
    case TMXOrientationStaggered:
        ret = staggeredPositionAt(pos);
        break;
    default:
        break;
    }
    return ret / EngineServices::getInstance()->getContentScaleFactor();
}

Vec2 TMXLayer::orthoPositionAt(const Vec2& pos) {
    return Vec2(pos.x * _mapTileSize.width, (_layerSize.height - pos.y - 1) * _mapTileSize.height);
}

Vec2 TMXLayer::isoPositionAt(const Vec2& pos) {
    // In a 10 x 10 layer of 64 x 32 tiles, cell (0, 0) lies at (288, 288) and cell (1, 0) at (320,
    // 272), half a tile to the right and half a tile down.
    return Vec2(_mapTileSize.width / 2 * (_layerSize.width + pos.x - pos.y - 1),
                _mapTileSize.height / 2 * ((_layerSize.height * 2 - pos.x - pos.y) - 2));
}

Vec2 TMXLayer::hexPositionAt(const Vec2& pos) {
    const float diffY = (static_cast<int>(pos.x) % 2 == 1) ? -_mapTileSize.height / 2 : 0;
    return Vec2(pos.x * _mapTileSize.width * 3 / 4, (_layerSize.height - pos.y - 1) * _mapTileSize.height + diffY);
}

Vec2 TMXLayer::staggeredPositionAt(const Vec2& pos) {
    const float diffX = (static_cast<int>(pos.y) % 2 == 1) ? _mapTileSize.width / 2 : 0;
    return Vec2(pos.x * _mapTileSize.width + diffX, (_layerSize.height - pos.y - 1) * _mapTileSize.height / 2);
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
    tmxbuild::orientTileSprite(sprite, getPositionAt(pos), static_cast<float>(vertexZAt(pos)), _opacity, gid);
}

Rect TMXLayer::tileRectInPoints(uint32_t gid) const {
    const Rect rect = _tileset->getRectForGID(gid);
    return Rect(rect.origin / _contentScaleFactor, rect.size / _contentScaleFactor);
}

Sprite* TMXLayer::appendTile(uint32_t gid, const Vec2& pos) {
    // Set-up stamps cells in order: each quad goes last, without a search.
    return insertTileAt(gid, pos, _quadCells->count);
}

Sprite* TMXLayer::insertTile(uint32_t gid, const Vec2& pos) {
    return insertTileAt(gid, pos, quadIndexForNewCell(static_cast<int>(pos.x + pos.y * _layerSize.width)));
}

// Adds a quad for a cell that has none. `index` must be the cell's place in the sorted order,
// because the quad and its entry in _quadCells go in at the same position. The result is the
// shared stamp, not a child of the layer. A GID that isStamped refuses leaves the cell as it was.
Sprite* TMXLayer::insertTileAt(uint32_t gid, const Vec2& pos, ssize_t index) {
    if (!isStamped(gid)) return nullptr;
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    Sprite* tile = stampWithRect(tileRectInPoints(gid));
    if (tile == nullptr) return nullptr;
    setupTileSprite(tile, pos, gid);
    insertQuadFromSprite(tile, index);
    tsCArrayInsertValueAtIndex(_quadCells, reinterpret_cast<void*>(static_cast<intptr_t>(z)), index);
    // Child sprites after the new quad move up by one.
    for (Node* child : _children) {
        auto* sprite = static_cast<Sprite*>(child);
        if (sprite->getAtlasIndex() >= index) sprite->setAtlasIndex(sprite->getAtlasIndex() + 1);
    }
    _tiles[z] = gid;
    return tile;
}

Sprite* TMXLayer::updateTile(uint32_t gid, const Vec2& pos) {
    const int z = static_cast<int>(pos.x + pos.y * _layerSize.width);
    const ssize_t atlasIndex = quadIndexOfCell(z);
    if (atlasIndex < 0) return nullptr;
    Sprite* tile = stampWithRect(tileRectInPoints(gid));
    if (tile == nullptr) return nullptr;
    setupTileSprite(tile, pos, gid);
    tile->setAtlasIndex(atlasIndex);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[z] = gid;
    return tile;
}

// Makes a real child sprite for a cell on first request; its tag is the cell index, so a second
// call returns the same sprite.
Sprite* TMXLayer::getTileAt(const Vec2& position) {
    const int z = cellIndexAt(position, "getTileAt");
    if (z < 0) return nullptr;
    const Vec2 pos = tmxbuild::wholeCell(position);
    const uint32_t gid = getTileGIDAt(pos);
    if (gid == 0) return nullptr;
    Sprite* tile = static_cast<Sprite*>(getChildByTag(z));
    if (tile != nullptr) return tile;
    // A cell below the tileset's range has no quad to take over.
    const ssize_t atlasIndex = quadIndexOfCell(z);
    if (atlasIndex < 0) return nullptr;
    const Rect rect = tileRectInPoints(gid);
    tile = Sprite::createWithTexture(getTexture(), rect);
    if (tile == nullptr) return nullptr;
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(vertexZAt(pos)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    // The sprite takes over the quad the cell already has. Adding a quad instead would draw the
    // tile twice and shift the quads against _quadCells.
    addSpriteWithoutQuad(tile, static_cast<int>(atlasIndex), z);
    return tile;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags) {
    const int idx = cellIndexAt(pos, "getTileGIDAt");
    if (idx < 0) {
        if (flags != nullptr) *flags = 0;
        return 0;
    }
    const uint32_t tile = _tiles[idx];
    if (flags != nullptr) *flags = static_cast<TMXTileFlags>(tile & kTMXTileAllFlags);
    return tile & kTMXTileIdMask;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos) {
    setTileGID(gid, pos, 0);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& position, TMXTileFlags flags) {
    const int z = cellIndexAt(position, "setTileGID");
    if (z < 0) return;
    const Vec2 pos = tmxbuild::wholeCell(position);
    TMXTileFlags currentFlags = 0;
    uint32_t currentGID = getTileGIDAt(pos, &currentFlags);
    if (currentGID == gid && currentFlags == flags) return;
    const uint32_t gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    // A cell whose GID lies below the tileset's range has no quad: it counts as empty.
    if (quadIndexOfCell(z) < 0) currentGID = 0;
    if (currentGID == 0) {
        insertTile(gidAndFlags, pos);
        return;
    }
    auto* sprite = static_cast<Sprite*>(getChildByTag(z));
    // A cell handed out by getTileAt draws through its own sprite, so that sprite is changed;
    // other cells are rewritten through the stamp.
    if (sprite != nullptr) {
        const Rect rect = tileRectInPoints(gid);
        sprite->setTextureRect(rect, false, rect.size);
        if (flags != 0) setupTileSprite(sprite, pos, gidAndFlags);
        _tiles[z] = gidAndFlags;
    } else {
        updateTile(gidAndFlags, pos);
    }
}

void TMXLayer::removeTileAt(const Vec2& position) {
    const int z = cellIndexAt(position, "removeTileAt");
    if (z < 0) return;
    const Vec2 pos = tmxbuild::wholeCell(position);
    const uint32_t gid = getTileGIDAt(pos);
    if (gid == 0) return;
    const ssize_t atlasIndex = quadIndexOfCell(z);
    _tiles[z] = 0;
    if (atlasIndex < 0) return;  // below the tileset's range: nothing drawn
    tsCArrayRemoveValueAtIndex(_quadCells, atlasIndex);
    auto* sprite = static_cast<Sprite*>(getChildByTag(z));
    if (sprite != nullptr) {
        // The cell's entry is already gone, so the base class version must be called: the override
        // in this class would look up the same index again, find the next cell there and clear
        // that one too.
        SpriteBatchNode::removeChild(sprite, true);
    } else {
        _textureAtlas->removeQuadAtIndex(atlasIndex);
        for (Node* child : _children) {
            auto* s = static_cast<Sprite*>(child);
            // Later quads close the gap: with cells 2, 5, 9, removing cell 5 moves a child on cell
            // 9 from index 2 to 1.
            if (s->getAtlasIndex() >= atlasIndex) s->setAtlasIndex(s->getAtlasIndex() - 1);
        }
    }
}

void TMXLayer::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    log("TMXLayer: addChild is not supported; use getTileAt");
}

void TMXLayer::removeChild(Node* node, bool cleanup) {
    if (node == nullptr) return;
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (sprite == nullptr || node->getParent() != this) {
        SpriteBatchNode::removeChild(node, cleanup);
        return;
    }
    // The index leads to the cell, so it is read before the base class removes the sprite.
    // Clearing the cell and its entry here keeps both in step with the quad that goes away.
    const ssize_t atlasIndex = sprite->getAtlasIndex();
    if (_quadCells != nullptr && atlasIndex >= 0 && atlasIndex < _quadCells->count) {
        const int z = static_cast<int>(reinterpret_cast<intptr_t>(_quadCells->arr[atlasIndex]));
        if (_tiles != nullptr) _tiles[z] = 0;
        tsCArrayRemoveValueAtIndex(_quadCells, atlasIndex);
    }
    SpriteBatchNode::removeChild(sprite, cleanup);
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

} // namespace tessera
