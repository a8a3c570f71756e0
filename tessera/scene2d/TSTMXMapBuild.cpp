/*
 * Holds the steps shared by the tile-map and layer classes, as free functions that keep no state
 * of their own. When a map is built, tilesetForLayer decides which tileset a layer draws from, and
 * a null result means that no child is made for it. applyVertexZProperties prepares a layer for
 * depth sorting, while cellIndex and orientTileSprite serve the work on single cells: one turns a
 * coordinate into an array index, the other puts a sprite in place.
 */
#include "tessera/scene2d/TSTMXMapBuild.h"

#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {

namespace tmxbuild {

// Walks the tilesets from last to first and takes the first whose _firstGid is reached by some
// cell, with the flip flags masked off. With tilesets starting at 1 and 101, a layer holding GIDs
// 5 and 120 gets the second one. No upper end is checked, so the choice relies on the list being
// in ascending GID order.
TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (layerInfo->_tiles == nullptr) return nullptr;
    const Size size = layerInfo->_layerSize;
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    auto& tilesets = mapInfo->getTilesets();
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        TMXTilesetInfo* tileset = *it;
        if (tileset == nullptr) continue;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t gid = layerInfo->_tiles[x + width * y];
                if (gid != 0 && (gid & kTMXTileIdMask) >= static_cast<uint32_t>(tileset->_firstGid)) {
                    return tileset;
                }
            }
        }
    }
    return nullptr;
}

TMXObjectGroup* findObjectGroup(const Vector<TMXObjectGroup*>& groups, const std::string& groupName) {
    for (TMXObjectGroup* group : groups) {
        if (group != nullptr && group->getGroupName() == groupName) return group;
    }
    return nullptr;
}

int cellIndex(const uint32_t* tiles, size_t tileCount, const Size& layerSize, const Vec2& pos, const char* what) {
    if (tiles == nullptr) {
        log("TMXLayer %s: the layer has no tiles", what);
        return -1;
    }
    // Compared as floats first: NaN and huge values never reach an integer conversion.
    if (!(pos.x > -1.0f && pos.x < layerSize.width && pos.y > -1.0f && pos.y < layerSize.height)) {
        log("TMXLayer %s: cell (%g, %g) lies outside the %gx%g layer", what, static_cast<double>(pos.x),
            static_cast<double>(pos.y), static_cast<double>(layerSize.width), static_cast<double>(layerSize.height));
        return -1;
    }
    // The casts cut toward zero, so -0.5 counts as cell 0, which is why the check above admits
    // values down to -1. In a layer 10 cells wide, (3.7, 2) gives 3 + 2 * 10 = 23.
    const int index = static_cast<int>(pos.x) + static_cast<int>(pos.y) * static_cast<int>(layerSize.width);
    // A layer size changed after the tiles arrived must not reach past them.
    if (static_cast<size_t>(index) >= tileCount) {
        log("TMXLayer %s: cell (%g, %g) lies past the layer's %zu tiles", what, static_cast<double>(pos.x),
            static_cast<double>(pos.y), tileCount);
        return -1;
    }
    return index;
}

void applyVertexZProperties(Node* layer, const ValueMap& properties, bool* automatic, int* vertexZ) {
    auto vertexz = properties.find("ts_vertexz");
    if (vertexz == properties.end()) return;
    // A fixed value leaves *automatic and the layer's program as they were.
    if (vertexz->second.asString() != "automatic") {
        *vertexZ = vertexz->second.asInt();
        return;
    }
    *automatic = true;
    auto alphaFunc = properties.find("ts_alpha_func");
    const float alphaFuncValue = alphaFunc != properties.end() ? alphaFunc->second.asFloat() : 0.0f;
    layer->setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
    GLProgram* program = layer->getGLProgram();
    if (program != nullptr) {
        const GLint location = program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
        // A uniform goes to the program in use, so this must come before the threshold is set.
        program->use();
        program->setUniformLocationWith1f(location, alphaFuncValue);
    }
}

void orientTileSprite(Sprite* sprite, const Vec2& corner, float vertexZ, uint8_t opacity, uint32_t gid) {
    sprite->setPosition(corner);
    sprite->setPositionZ(vertexZ);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(opacity);
    // Flips and rotation are cleared first because a reused sprite still carries those of its
    // previous tile.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (gid & kTMXTileDiagonalFlag) {
        // Turned about the tile's centre.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        // A quarter turn swaps width and height, hence the crossed halves. A 32x64 tile at corner
        // (0, 0) is centred at (32, 16) and covers 64x32 from that corner.
        sprite->setPosition(Vec2(corner.x + sprite->getContentSize().height / 2,
                                 corner.y + sprite->getContentSize().width / 2));
        const uint32_t flag = gid & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        if (flag == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flag == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flag == (kTMXTileVerticalFlag | kTMXTileHorizontalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (gid & kTMXTileHorizontalFlag) sprite->setFlippedX(true);
        if (gid & kTMXTileVerticalFlag) sprite->setFlippedY(true);
    }
}

} // namespace tmxbuild

} // namespace tessera
