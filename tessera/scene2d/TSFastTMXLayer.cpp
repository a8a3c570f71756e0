/*
 * Draws one tile layer of a TMX map as textured quads held in one vertex buffer, drawing only the
 * cells in view. After init and setupTiles, draw runs a fixed chain: rebuildQuads turns GIDs into
 * packed quads and group slots, cullCells writes indices for the visible cells, uploadIndices
 * sends them to the GL, and updateGroups sets the range each primitive draws. Groups are keyed by
 * vertex z and quad block, and the key must come out the same in rebuildQuads and cullCells. A
 * cell can also become a sprite child; its GID then moves from _tiles to _tileSprites, and its
 * quad disappears.
 */
#include "tessera/scene2d/TSFastTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSPrimitive.h"
#include "tessera/renderer/TSPrimitiveCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/renderer/TSVertexIndexBuffer.h"
#include "tessera/renderer/TSVertexIndexData.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSTMXMapBuild.h"

namespace tessera {
namespace experimental {

namespace {
// Read only while a layer is initialised. Each layer keeps the outcome in _wideIndices, so a later
// change does not touch layers that already exist.
bool s_fastTMXWideIndicesAllowed = true;
}

void TMXLayer::setWideIndicesAllowed(bool allowed) {
    s_fastTMXWideIndicesAllowed = allowed;
}

// Yields null when init refuses its arguments or the texture fails to load. The half-built layer
// is then released, and the destructor gives back whatever init had already acquired.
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
    : _layerName(""), _layerSize(Size::ZERO), _mapTileSize(Size::ZERO), _tiles(nullptr), _tileCount(0), _tileset(nullptr),
      _orientation(TMXOrientationOrtho), _texture(nullptr), _vertexZ(0), _automaticVertexZ(false),
      _quadsDirty(true), _dirty(true), _vertexBuffer(nullptr), _indexBuffer(nullptr), _wideIndices(false),
      _queuedCommands(0) {}

// Gives back the references held in raw pointers and frees the GID copy. The sprites in
// _tileSprites need no release here, since the child list owns them.
TMXLayer::~TMXLayer() {
    TS_SAFE_RELEASE(_tileset);
    TS_SAFE_RELEASE(_texture);
    TS_SAFE_FREE(_tiles);
    for (VertexData* data : _vertexData) data->release();
    TS_SAFE_RELEASE(_vertexBuffer);
    TS_SAFE_RELEASE(_indexBuffer);
    for (auto& entry : _primitives) entry.second->release();
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // A null tileset is accepted: the layer then has no texture and draw queues nothing. The layer
    // info and map info are required.
    if (layerInfo == nullptr || mapInfo == nullptr) return false;
    if (tilesetInfo != nullptr) {
        _texture = EngineServices::getInstance()->getTextureCache()->addImage(tilesetInfo->_sourceImage);
        if (_texture == nullptr) {
            log("TMXLayer: the tileset image \"%s\" cannot be loaded", tilesetInfo->_sourceImage.c_str());
            return false;
        }
        _texture->retain();
    }
    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    // The layer works on its own copy of the GIDs, so edits to cells stay in this layer and the
    // destructor must free the array.
    _tiles = layerInfo->copyTiles();
    // Without a GID array the count is 0, which makes the bounds checks elsewhere treat every cell
    // as missing.
    _tileCount = _tiles != nullptr ? static_cast<size_t>(_layerSize.width * _layerSize.height) : 0;
    _quadsDirty = true;
    setOpacity(layerInfo->_opacity);
    setProperties(layerInfo->getProperties());
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _orientation = mapInfo->getOrientation();

    const float csf = EngineServices::getInstance()->getContentScaleFactor();
    // Must come after _mapTileSize and _orientation are set, because layerOffsetInPixels reads
    // both.
    setPosition(layerOffsetInPixels(layerInfo->_offset) / csf);
    setContentSize(Size(_layerSize.width * _mapTileSize.width, _layerSize.height * _mapTileSize.height) / csf);

    const float w = _mapTileSize.width / csf;
    const float h = _mapTileSize.height / csf;
    // Rows count downwards while node y grows upwards, so row 0 gets the greatest y. With 10 rows
    // of 32 points, offY is 288: row 0 lies at y 288 and row 9 at y 0.
    const float offY = (_layerSize.height - 1) * h;
    switch (_orientation) {
    case TMXOrientationOrtho:
        _cellToNode = Mat4(w, 0, 0, 0, 0, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    case TMXOrientationIso:
        // Gives x = (cx - cy) * w / 2 + (columns - 1) * w / 2 and y = offY - (cx + cy) * h / 2. On
        // a 10 by 10 map of 64 by 32 point tiles, cell (0,0) lands at (288,288) and cell (0,1) at
        // (256,272).
        _cellToNode = Mat4(w / 2, -w / 2, 0, (_layerSize.width - 1) * w / 2, -h / 2, -h / 2, 0, offY,
                                    0, 0, 1, 0, 0, 0, 0, 1);
        break;
    case TMXOrientationHex:
        // A step of one column also lowers the cell by half a tile height, which gives the columns
        // their stagger.
        _cellToNode = Mat4(h * 0.8660254f, 0, 0, 0, -h / 2, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
        break;
    default:
        _cellToNode = Mat4::IDENTITY;
        break;
    }

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    _automaticVertexZ = false;
    _vertexZ = 0;
    Configuration* configuration = Configuration::getInstance();
    // Settled once here, because the index buffer type, the quad blocks and the group keys all
    // depend on it. Changing it after the first draw would leave buffers and keys that disagree.
    _wideIndices = s_fastTMXWideIndicesAllowed && configuration != nullptr &&
                   configuration->checkForGLExtension("GL_OES_element_index_uint");
    return true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    // Setting the tileset already held returns early, so its reference count stays as it was.
    if (info == _tileset) return;
    TS_SAFE_RETAIN(info);
    TS_SAFE_RELEASE(_tileset);
    _tileset = info;
}

// The size printed is that of a map tile in pixels, not the number of cells. Longer text would be
// cut to the buffer by snprintf.
std::string TMXLayer::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<FastTMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
    return text;
}

// Turns a layer offset given in cells into pixels, with y negated because map rows run downwards.
// On an orthogonal map with 32 by 32 tiles, offset (2,3) gives (64,-96); on an isometric one with
// 64 by 32 tiles, (2,1) gives (32,-48). Other orientations ignore the offset.
Vec2 TMXLayer::layerOffsetInPixels(const Vec2& pos) {
    switch (_orientation) {
    case TMXOrientationOrtho:
        return Vec2(pos.x * _mapTileSize.width, -pos.y * _mapTileSize.height);
    case TMXOrientationIso:
        return Vec2((_mapTileSize.width / 2) * (pos.x - pos.y), (_mapTileSize.height / 2) * (-pos.x - pos.y));
    default:
        return Vec2::ZERO;
    }
}

// Must run before the first draw: rebuildQuads divides by the tileset's _imageSize, which is
// filled in here from the loaded texture. Nearest-texel sampling keeps neighbouring tiles of the
// sheet from blending in at the edges.
void TMXLayer::setupTiles() {
    if (_tileset != nullptr && _texture != nullptr) {
        _tileset->_imageSize = _texture->getContentSizeInPixels();
        _texture->setAliasTexParameters();
    }
    applyLayerProperties();
}

// Takes its input from _properties, so these must be set beforehand. The results go to
// _automaticVertexZ and _vertexZ, which vertexZAt then uses.
void TMXLayer::applyLayerProperties() {
    tmxbuild::applyVertexZProperties(this, _properties, &_automaticVertexZ, &_vertexZ);
}

// Without automatic z the whole layer shares _vertexZ. Otherwise z rises towards the bottom of the
// map: with 10 by 10 cells, an orthogonal layer runs from -10 in row 0 to -1 in row 9, and an
// isometric one from -20 at (0,0) to -2 at (9,9). Each distinct value makes a drawing group of its
// own, so automatic z costs more draw commands.
int TMXLayer::vertexZAt(const Vec2& pos) {
    if (!_automaticVertexZ) return _vertexZ;
    const float maxVal = _layerSize.width + _layerSize.height;
    switch (_orientation) {
    case TMXOrientationIso:
        return static_cast<int>(-(static_cast<float>(static_cast<int>(maxVal)) - (pos.x + pos.y)));
    case TMXOrientationOrtho:
        return static_cast<int>(-(_layerSize.height - pos.y));
    default:
        return 0;
    }
}

// --- drawing ------------------------------------------------------------------------------------

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Reset before the early return, so that a layer with nothing to draw reports 0 rather than
    // the count of an earlier draw.
    _queuedCommands = 0;
    if (_texture == nullptr || _tiles == nullptr) return;
    // Comes before the cull, which reads _cellQuad and _groupStarts. It clears _quadsDirty, so
    // after a cell edit it is _dirty, set alongside it, that forces the new cull below.
    rebuildQuads();

    Camera* camera = Camera::getVisitingCamera();
    // Only the default camera can let the previous cull stand, and only while its view projection
    // is unchanged. With another camera, or none, the cells are culled again at each draw.
    const bool viewChanged =
        camera == nullptr || camera != Camera::getDefaultCamera() || camera->isViewProjectionUpdated();
    if (flags != 0 || _dirty || _quadsDirty || viewChanged) {
        const Size visible = _director->getVisibleSize();
        const Vec3 eye = camera != nullptr ? camera->getPosition3D() : Vec3::ZERO;
        // A perspective camera looks at the middle of the view; an orthographic one
        // projects from its position to the right and up.
        const bool fromCorner = camera != nullptr && camera->getType() == Camera::Type::ORTHOGRAPHIC;
        // With a 960 by 640 view, a perspective camera at (480,320) and an orthographic one at
        // (0,0) both give a rectangle starting at (0,0).
        Rect rect(fromCorner ? eye.x : eye.x - visible.width * 0.5f, fromCorner ? eye.y : eye.y - visible.height * 0.5f,
                  visible.width, visible.height);
        // The rectangle moves from world to node space, the space that _cellToNode maps cells
        // into.
        rect = RectApplyTransform(rect, transform.getInversed());
        // The order matters: the cull fills _indices and _groupVisible, the upload creates the
        // index buffer and copies those ranges, and updateGroups needs that buffer to make
        // primitives.
        cullCells(rect);
        uploadIndices();
        updateGroups();
        _dirty = false;
    }

    // The pool grows but does not shrink. The renderer receives raw pointers, so the layer owns
    // the commands and reuses them at later draws; unique_ptr keeps their addresses stable when
    // the vector grows.
    if (_commands.size() < _primitives.size()) _commands.resize(_primitives.size());
    size_t index = 0;
    for (auto& entry : _primitives) {
        Primitive* primitive = entry.second;
        // Primitives of groups out of view stay in the map with a count of 0. Skipping them before
        // index advances keeps the used commands packed at the front of the pool.
        if (primitive->getCount() <= 0) continue;
        std::unique_ptr<PrimitiveCommand>& command = _commands[index++];
        if (!command) command.reset(new PrimitiveCommand());
        // The group's vertex z serves as the command's global order, so groups with a lower z are
        // drawn first.
        command->init(static_cast<float>(entry.first.first), _texture->getName(), getGLProgramState(),
                      BlendFunc::ALPHA_NON_PREMULTIPLIED, primitive, _modelViewTransform, flags);
        renderer->addCommand(command.get());
        ++_queuedCommands;
    }
}

// Rebuilds the quads of the whole layer, however few cells changed. Quads are packed in row order
// without gaps for empty cells, and _cellQuad records where each cell's quad went.
void TMXLayer::rebuildQuads() {
    if (!_quadsDirty) return;
    const float csf = EngineServices::getInstance()->getContentScaleFactor();
    const Size tileSize = _tileset != nullptr ? Size(_tileset->_tileSize.width / csf, _tileset->_tileSize.height / csf)
                                              : Size::ZERO;
    const Size texSize = _tileset != nullptr ? _tileset->_imageSize : Size::ZERO;
    const int width = static_cast<int>(_layerSize.width);
    const int height = static_cast<int>(_layerSize.height);
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    _cellQuad.assign(cells, -1);
    // Sized for all cells, not just the filled ones: the GL buffers are created once from these
    // sizes and must still have room when empty cells are filled later.
    _quads.resize(cells);
    _indices.resize(6 * cells);
    _groupStarts.clear();

    // Zero means no split into blocks: with 32-bit indices every quad belongs to block 0.
    const int blockQuads = _wideIndices ? 0 : kQuadsPer16BitBlock;
    int quadIndex = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int tileIndex = x + y * width;
            if (static_cast<size_t>(tileIndex) >= _tileCount) continue;
            const uint32_t tileGID = _tiles[tileIndex];
            if (tileGID == 0) continue;
            _cellQuad[tileIndex] = quadIndex;
            V3F_C4B_T2F_Quad& quad = _quads[quadIndex];
            Vec3 nodePos(static_cast<float>(x), static_cast<float>(y), 0);
            _cellToNode.transformPoint(&nodePos);
            const float z = static_cast<float>(vertexZAt(Vec2(static_cast<float>(x), static_cast<float>(y))));
            // With 16-bit indices, quad 20000 falls in block 1, since 20000 / 16384 is 1.
            const int block = blockQuads > 0 ? quadIndex / blockQuads : 0;
            ++_groupStarts[GroupKey(static_cast<int>(z), block)];

            // A diagonal flip exchanges the tile's axes, so its width and height on screen trade
            // places too.
            const bool diagonal = (tileGID & kTMXTileDiagonalFlag) != 0;
            float left = nodePos.x;
            float right = nodePos.x + (diagonal ? tileSize.height : tileSize.width);
            // Here bottom is the edge with the greater y, the upper one on screen. It is paired
            // with va, the first image row of the tile, which makes the picture come out upright.
            float bottom = nodePos.y + (diagonal ? tileSize.width : tileSize.height);
            float top = nodePos.y;
            // Flips move the corners and leave the texture coordinates alone.
            if (tileGID & kTMXTileVerticalFlag) std::swap(top, bottom);
            if (tileGID & kTMXTileHorizontalFlag) std::swap(left, right);
            // The bl and tr corners stay where they are while br and tl trade places, which
            // transposes the picture: u now runs down the screen and v across it.
            if (diagonal) {
                quad.bl.vertices = Vec3(left, bottom, z);
                quad.br.vertices = Vec3(left, top, z);
                quad.tl.vertices = Vec3(right, bottom, z);
                quad.tr.vertices = Vec3(right, top, z);
            } else {
                quad.bl.vertices = Vec3(left, bottom, z);
                quad.br.vertices = Vec3(right, bottom, z);
                quad.tl.vertices = Vec3(left, top, z);
                quad.tr.vertices = Vec3(right, top, z);
            }
            const Color4B white(255, 255, 255, 255);
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = white;

            const Rect r = _tileset != nullptr ? _tileset->getRectForGID(tileGID) : Rect();
            // With no image size the coordinates fall back to 0 instead of dividing by zero.
            const float ua = texSize.width > 0 ? r.origin.x / texSize.width : 0;
            const float ub = texSize.width > 0 ? ua + r.size.width / texSize.width : 0;
            const float va = texSize.height > 0 ? r.origin.y / texSize.height : 0;
            const float vb = texSize.height > 0 ? va + r.size.height / texSize.height : 0;
            quad.bl.texCoords = Tex2F(ua, va);
            quad.br.texCoords = Tex2F(ub, va);
            quad.tl.texCoords = Tex2F(ua, vb);
            quad.tr.texCoords = Tex2F(ub, vb);
            ++quadIndex;
        }
    }
    // Counts become first slots, group by group in ascending order.
    int offset = 0;
    // The swap leaves the running total in the entry and its count in offset. Counts 3, 5 and 2
    // become first slots 0, 3 and 8, with offset ending at 10. The map's order puts lower vertex z
    // first.
    for (auto& entry : _groupStarts) {
        std::swap(offset, entry.second);
        offset += entry.second;
    }
    uploadVertices();
    _quadsDirty = false;
}

// Creates the buffer and its per-block vertex layouts on first use, then sends all quads at each
// rebuild. Slots past the last filled quad may hold old data, but no index refers to them.
void TMXLayer::uploadVertices() {
    if (_quads.empty()) return;
    const int vertices = static_cast<int>(_quads.size() * 4);
    if (_vertexBuffer == nullptr) {
        // Unbinds any vertex array object, so that the buffer setup below cannot alter the state
        // of one left bound.
        GL::bindVAO(0);
        _vertexBuffer = VertexBuffer::create(sizeof(V3F_C4B_T2F), vertices, GL_STATIC_DRAW);
        if (_vertexBuffer == nullptr) return;
        _vertexBuffer->retain();
        // With 16-bit indices each block of quads reads the buffer from its own start.
        const int blockQuads = _wideIndices ? static_cast<int>(_quads.size()) : kQuadsPer16BitBlock;
        // Rounds up, so a partly filled last block gets its own layout: 40000 quads need 3 blocks
        // of 16384.
        const int blocks = std::max(1, (static_cast<int>(_quads.size()) + blockQuads - 1) / blockQuads);
        for (int b = 0; b < blocks; ++b) {
            VertexData* data = VertexData::create();
            if (data == nullptr) continue;
            // Byte offset of the block's first vertex. A vertex takes 24 bytes, with position at
            // 0, colour at 12 and texture coordinates at 16, so block 1 starts at 16384 * 4 * 24 =
            // 1572864.
            const int base = b * blockQuads * 4 * static_cast<int>(sizeof(V3F_C4B_T2F));
            data->setStream(_vertexBuffer, VertexStreamAttribute(base + 0, GLProgram::VERTEX_ATTRIB_POSITION,
                                                                 GL_FLOAT, 3));
            data->setStream(_vertexBuffer, VertexStreamAttribute(base + 12, GLProgram::VERTEX_ATTRIB_COLOR,
                                                                 GL_UNSIGNED_BYTE, 4, true));
            data->setStream(_vertexBuffer, VertexStreamAttribute(base + 16, GLProgram::VERTEX_ATTRIB_TEX_COORD,
                                                                 GL_FLOAT, 2));
            data->retain();
            _vertexData.push_back(data);
        }
    }
    _vertexBuffer->updateVertices(_quads.data(), vertices, 0);
}

// Finds the cells under a node-space rectangle and writes six indices for each filled one into its
// group's range of _indices. On return _groupVisible holds the number of visible quads for each
// group that has some. Relies on the quads being up to date.
void TMXLayer::cullCells(const Rect& culledRect) {
    Rect visibleTiles = RectApplyTransform(culledRect, _cellToNode.getInversed());
    // A cell maps to the lower edge of its tile, so a point inside row y comes back as a value
    // between y - 1 and y. With 10 rows of 32 points, y 300 lies in row 0 but inverts to -0.375;
    // adding 1 gives 0.625, whose floor is 0.
    visibleTiles.origin.y += 1;
    // The sizes are worked out before the origin is floored, because they need its fraction. From
    // origin 1.75 and width 3.5 the end is 5.25, giving 6 - 1 = 5 cells; flooring first would give
    // 4 and lose the last column.
    visibleTiles.size.width = std::ceil(visibleTiles.origin.x + visibleTiles.size.width) - std::floor(visibleTiles.origin.x);
    visibleTiles.size.height =
        std::ceil(visibleTiles.origin.y + visibleTiles.size.height) - std::floor(visibleTiles.origin.y);
    visibleTiles.origin.x = std::floor(visibleTiles.origin.x);
    visibleTiles.origin.y = std::floor(visibleTiles.origin.y);

    // Oversized tiles overhang into the cells around them.
    const float csf = EngineServices::getInstance()->getContentScaleFactor();
    const Size tileSize = _tileset != nullptr ? _tileset->_tileSize : Size::ZERO;
    // The longer side serves for both directions, which also covers diagonally flipped tiles,
    // whose sides are exchanged.
    const float maxTile = std::max(tileSize.width, tileSize.height) / csf;
    const float mapTileW = _mapTileSize.width / csf;
    const float mapTileH = _mapTileSize.height / csf;
    int tilesOverX = 0;
    int tilesOverY = 0;
    if (_orientation == TMXOrientationOrtho) {
        // A 96 point tile on a 32 point grid reaches over two more cells: ceil(3) - 1 = 2. A tile
        // no larger than the grid adds none.
        if (mapTileW > 0) tilesOverX = std::max(static_cast<int>(std::ceil(maxTile / mapTileW)) - 1, 0);
        if (mapTileH > 0) tilesOverY = std::max(static_cast<int>(std::ceil(maxTile / mapTileH)) - 1, 0);
    } else if (_orientation == TMXOrientationIso) {
        // The overhang is measured in node space and taken through the inverse transform, as
        // isometric cell axes run at an angle to it. Only the extent of the result, rounded
        // outwards, is used.
        const Rect over = RectApplyTransform(
            Rect(0, 0, std::max(maxTile - mapTileW, 0.0f), std::max(maxTile - mapTileH, 0.0f)),
            _cellToNode.getInversed());
        tilesOverX = static_cast<int>(std::ceil(over.origin.x + over.size.width) - std::floor(over.origin.x));
        tilesOverY = static_cast<int>(std::ceil(over.origin.y + over.size.height) - std::floor(over.origin.y));
    }

    // Starts as a copy of the first slots and serves as a write cursor per group until the loop at
    // the end turns it into counts.
    _groupVisible = _groupStarts;
    const int width = static_cast<int>(_layerSize.width);
    const int height = static_cast<int>(_layerSize.height);
    // Compared as floats so that a huge or NaN view cannot overflow the integer bounds.
    const float yBegin = std::max(visibleTiles.origin.y - tilesOverY, 0.0f);
    const float yEnd = std::min(visibleTiles.origin.y + visibleTiles.size.height + tilesOverY, static_cast<float>(height));
    const float xBegin = std::max(visibleTiles.origin.x - tilesOverX, 0.0f);
    const float xEnd = std::min(visibleTiles.origin.x + visibleTiles.size.width + tilesOverX, static_cast<float>(width));
    const int blockQuads = _wideIndices ? 0 : kQuadsPer16BitBlock;
    // A NaN bound makes these comparisons false, so no cell is visited and the integer casts are
    // not reached.
    if (yBegin < yEnd && xBegin < xEnd) {
        for (int y = static_cast<int>(yBegin); y < static_cast<int>(yEnd); ++y) {
            for (int x = static_cast<int>(xBegin); x < static_cast<int>(xEnd); ++x) {
                const int tileIndex = x + y * width;
                // Uses the same tests as rebuildQuads, so a cell that passes has a quad and its
                // group already has an entry in _groupVisible.
                if (static_cast<size_t>(tileIndex) >= _tileCount || _tiles[tileIndex] == 0) continue;
                const int quadIndex = _cellQuad[tileIndex];
                if (quadIndex < 0) continue;
                const int vertexZ = vertexZAt(Vec2(static_cast<float>(x), static_cast<float>(y)));
                const int block = blockQuads > 0 ? quadIndex / blockQuads : 0;
                // Indices count from the start of the block, because each block's vertex layout
                // begins there. With 16-bit indices, quad 20000 is local quad 3616 of block 1.
                const uint32_t local = static_cast<uint32_t>(quadIndex - block * blockQuads);
                // The cursor cannot run into the next group's range: a cell is visited at most
                // once per cull, and the range has a slot for every quad of the group.
                const size_t slot = static_cast<size_t>(_groupVisible[GroupKey(vertexZ, block)]++);
                uint32_t* out = &_indices[6 * slot];
                // Two triangles that share the edge between vertices 1 and 2. Local quad 5 gives
                // 20, 21, 22 and 23, 22, 21.
                out[0] = local * 4;
                out[1] = local * 4 + 1;
                out[2] = local * 4 + 2;
                out[3] = local * 4 + 3;
                out[4] = local * 4 + 2;
                out[5] = local * 4 + 1;
            }
        }
    }
    // Cursor minus first slot is the visible count: a group starting at slot 3 whose cursor ended
    // at 7 shows 4 quads. Groups with none are erased, which does not disturb the loop because it
    // walks the other map.
    for (const auto& entry : _groupStarts) {
        auto number = _groupVisible.find(entry.first);
        number->second -= entry.second;
        if (number->second == 0) _groupVisible.erase(number);
    }
}

// Copies the visible ranges of _indices to the same offsets in the index buffer, so that a group's
// first slot is valid in both. The buffer is created once with room for all cells.
void TMXLayer::uploadIndices() {
    if (_indices.empty()) return;
    const int count = static_cast<int>(_indices.size());
    if (_indexBuffer == nullptr) {
        _indexBuffer = IndexBuffer::create(_wideIndices ? IndexBuffer::IndexType::INDEX_TYPE_UINT_32
                                                        : IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                           count, GL_STATIC_DRAW);
        if (_indexBuffer == nullptr) return;
        _indexBuffer->retain();
    }
    // Only the ranges the cull wrote are drawn: each group's visible quads from its first slot.
    if (!_wideIndices) _indices16.resize(_indices.size());
    for (const auto& entry : _groupVisible) {
        const size_t first = static_cast<size_t>(_groupStarts[entry.first]) * 6;
        const size_t n = static_cast<size_t>(entry.second) * 6;
        if (_wideIndices) {
            _indexBuffer->updateIndices(_indices.data() + first, static_cast<int>(n), static_cast<int>(first));
            continue;
        }
        // The narrowing loses nothing: the last vertex of a full block is 16383 * 4 + 3 = 65535,
        // the largest 16-bit value.
        for (size_t i = first; i < first + n; ++i) _indices16[i] = static_cast<uint16_t>(_indices[i]);
        _indexBuffer->updateIndices(_indices16.data() + first, static_cast<int>(n), static_cast<int>(first));
    }
}

// Points the primitives at the ranges just uploaded. Primitives are made the first time a group is
// visible and kept for reuse, even while the group is out of view.
void TMXLayer::updateGroups() {
    if (_indexBuffer == nullptr || _vertexData.empty()) return;
    // A group with nothing visible draws nothing: its old range may now hold other cells.
    for (auto& entry : _primitives) entry.second->setCount(0);
    for (const auto& entry : _groupVisible) {
        const int start = _groupStarts[entry.first];
        auto found = _primitives.find(entry.first);
        Primitive* primitive = nullptr;
        if (found != _primitives.end()) {
            primitive = found->second;
        } else {
            // The second part of the key picks the vertex layout whose start matches the
            // block-relative indices.
            const size_t block = static_cast<size_t>(entry.first.second);
            if (block >= _vertexData.size()) continue;
            primitive = Primitive::create(_vertexData[block], _indexBuffer, GL_TRIANGLES);
            if (primitive == nullptr) continue;
            primitive->retain();
            _primitives[entry.first] = primitive;
        }
        // Set for reused primitives too, since a rebuild can shift the group's first slot. Slots
        // become indices at six per quad, so slot 3 starts at index 18.
        primitive->setStart(start * 6);
        primitive->setCount(entry.second * 6);
    }
}

// --- cells --------------------------------------------------------------------------------------

int TMXLayer::cellIndexAt(const Vec2& pos, const char* what) const {
    return tmxbuild::cellIndex(_tiles, _tileCount, _layerSize, pos, what);
}

Vec2 TMXLayer::getPositionAt(const Vec2& pos) {
    return PointApplyTransform(pos, _cellToNode);
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& pos, TMXTileFlags* flags) {
    const int index = cellIndexAt(pos, "getTileGIDAt");
    if (index < 0) {
        if (flags != nullptr) *flags = 0;
        return 0;
    }
    uint32_t tile = _tiles[index];
    // A cell that was turned into a sprite holds 0 in _tiles, so its GID is looked up in
    // _tileSprites before the cell counts as empty.
    if (tile == 0) {
        auto it = _tileSprites.find(index);
        if (it != _tileSprites.end()) tile = it->second.second;
    }
    // The stored value carries the flip flags in the same integer as the tile id; they are split
    // here, and the return value is the bare id.
    if (flags != nullptr) *flags = static_cast<TMXTileFlags>(tile & kTMXTileAllFlags);
    return tile & kTMXTileIdMask;
}

// Needs a tileset: _tileset is used without a null check.
Rect TMXLayer::tileRectInPoints(uint32_t gid) const {
    const float csf = EngineServices::getInstance()->getContentScaleFactor();
    const Rect rect = _tileset->getRectForGID(gid);
    return Rect(rect.origin / csf, rect.size / csf);
}

// Turns a cell into a sprite child on first request and returns that same sprite afterwards. Null
// comes back for a refused or empty cell, or when the sprite cannot be made, in which case the
// cell keeps its quad.
Sprite* TMXLayer::getTileAt(const Vec2& position) {
    const int index = cellIndexAt(position, "getTileAt");
    if (index < 0) return nullptr;
    const Vec2 pos = tmxbuild::wholeCell(position);
    const uint32_t gid = getTileGIDAt(pos);
    if (gid == 0) return nullptr;
    auto it = _tileSprites.find(index);
    if (it != _tileSprites.end()) return it->second.first;
    const Rect rect = tileRectInPoints(gid);
    Sprite* tile = Sprite::createWithTexture(_texture, rect);
    if (tile == nullptr) return nullptr;
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setPosition(getPositionAt(pos));
    tile->setPositionZ(static_cast<float>(vertexZAt(pos)));
    tile->setOpacity(getOpacity());
    // The cell index is the tag by which removeChild finds the entry again, so callers must not
    // change it. As local z order, it also sorts the sprites row by row.
    tile->setTag(index);
    addChild(tile, index);
    _tileSprites.insert({index, {tile, gid}});
    // The sprite draws the cell from now on: its quad goes at the next draw.
    storeCellGID(index, 0);
    return tile;
}

// The one place where cells change after init. It sets both flags, since new quads also need new
// indices; several edits between two draws cost a single rebuild. The index must already be
// checked.
void TMXLayer::storeCellGID(int index, uint32_t gid) {
    if (gid == _tiles[index]) return;
    _tiles[index] = gid;
    _quadsDirty = true;
    _dirty = true;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& pos) {
    setTileGID(gid, pos, 0);
}

// Routes a change by what the cell holds now: a sprite is updated in place, while an empty or
// quad-drawn cell gets the new GID in _tiles. GID 0 clears the cell, and an unchanged GID with
// unchanged flags does nothing.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& position, TMXTileFlags flags) {
    const int idx = cellIndexAt(position, "setTileGID");
    if (idx < 0) return;
    const Vec2 pos = tmxbuild::wholeCell(position);
    TMXTileFlags currentFlags = 0;
    const uint32_t currentGID = getTileGIDAt(pos, &currentFlags);
    if (currentGID == gid && currentFlags == flags) return;
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    const uint32_t gidAndFlags = gid | flags;
    if (currentGID == 0) {
        storeCellGID(idx, gidAndFlags);
        return;
    }
    auto it = _tileSprites.find(idx);
    if (it != _tileSprites.end()) {
        Sprite* sprite = it->second.first;
        const Rect rect = tileRectInPoints(gid);
        // The sprite takes the new tile's picture and size. _tiles stays 0 for this cell, so no
        // quad is drawn beneath the sprite, and the new GID is recorded in _tileSprites.
        sprite->setTextureRect(rect, false, rect.size);
        reorderChild(sprite, idx);
        if (flags != 0) setupTileSprite(sprite, pos, gidAndFlags);
        it->second.second = gidAndFlags;
    } else {
        storeCellGID(idx, gidAndFlags);
    }
}

void TMXLayer::removeTileAt(const Vec2& pos) {
    const int index = cellIndexAt(pos, "removeTileAt");
    if (index < 0) return;
    if (getTileGIDAt(pos) == 0) return;
    // For a cell drawn by a sprite this changes nothing, as _tiles already holds 0; removing the
    // child below is what empties it.
    storeCellGID(index, 0);
    auto it = _tileSprites.find(index);
    if (it != _tileSprites.end()) removeChild(it->second.first, true);
}

// Keeps _tileSprites in step with the child list, whichever way a tile sprite is removed through
// this method. The map holds no reference, so the entry is erased before the node can be
// destroyed. Its cell is then empty, because _tiles was set to 0 when the sprite was made.
void TMXLayer::removeChild(Node* node, bool cleanup) {
    if (node == nullptr) return;
    auto it = _tileSprites.find(node->getTag());
    // The pointer is compared as well, because an ordinary child may carry a tag equal to some
    // cell index.
    if (it != _tileSprites.end() && it->second.first == node) _tileSprites.erase(it);
    Node::removeChild(node, cleanup);
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, uint32_t gid) {
    tmxbuild::orientTileSprite(sprite, getPositionAt(pos), static_cast<float>(vertexZAt(pos)), getOpacity(), gid);
}

// Returns a copy of the value, or an empty Value when the name is not present.
Value TMXLayer::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it != _properties.end() ? it->second : Value();
}

} // namespace experimental
} // namespace tessera
