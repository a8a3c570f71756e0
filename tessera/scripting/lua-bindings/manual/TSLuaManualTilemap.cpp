// Hand-written additions to the tile-map and text-field classes: results the generator
// cannot shape (a GID with its flags, a tile's properties), a table of GIDs, and text
// insertion bounded by the Lua string.
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"

#include <cstdint>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "tessera/scene2d/TSFastTMXLayer.h"
#include "tessera/scene2d/TSTMXLayer.h"
#include "tessera/scene2d/TSTMXTiledMap.h"
#include "tessera/text/TSTextFieldTTF.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

namespace {

const char kTilemapWrongCount[] = "%s has wrong number of arguments: %d, was expecting %d \n";

// getTileGIDAt(position [, flags]) of either layer kind: the GID, then the flags (0 when
// only the position was given). Errors are raised once no C++ local is alive.
template <class Layer>
int tilemapGetTileGIDAt(lua_State* L, const char* luaType, const char* luaName, const char* fname) {
    auto* self = static_cast<Layer*>(luaconv_self(L, luaType, fname));
    const int argc = lua_gettop(L) - 1;
    if (argc != 1 && argc != 2) return luaL_error(L, kTilemapWrongCount, luaName, argc, 1);
    bool ok = true;
    uint32_t gid = 0;
    tessera::TMXTileFlags flags = 0;
    {
        tessera::Vec2 position;
        ok = luaconv_read_vec2(L, 2, &position, fname);
        if (ok && argc == 2) {
            // The flags argument only asks for the flags; its value is not read.
            gid = self->getTileGIDAt(position, &flags);
        } else if (ok) {
            gid = self->getTileGIDAt(position);
        }
    }
    if (!ok) {
        tolua_error(L, "invalid arguments in function 'getTileGIDAt'", nullptr);
        return 0;
    }
    lua_pushnumber(L, static_cast<lua_Number>(gid));
    lua_pushnumber(L, static_cast<lua_Number>(flags));
    return 2;
}

int lua_tessera_TMXLayer_getTileGIDAt(lua_State* L) {
    return tilemapGetTileGIDAt<tessera::TMXLayer>(L, "ts.TMXLayer", "ts.TMXLayer:getTileGIDAt",
                                                  "lua_tessera_TMXLayer_getTileGIDAt");
}

int lua_tessera_experimental_TMXLayer_getTileGIDAt(lua_State* L) {
    return tilemapGetTileGIDAt<tessera::experimental::TMXLayer>(L, "tsexp.TMXLayer", "tsexp.TMXLayer:getTileGIDAt",
                                                                "lua_tessera_experimental_TMXLayer_getTileGIDAt");
}

// setTiles(array of GIDs): the array becomes the layer's tiles. A shorter array than
// the layer's cells is padded with empty cells, so the layer never reads past it.
int lua_tessera_TMXLayer_setTiles(lua_State* L) {
    auto* self = static_cast<tessera::TMXLayer*>(luaconv_self(L, "ts.TMXLayer", "lua_tessera_TMXLayer_setTiles"));
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luaL_error(L, kTilemapWrongCount, "ts.TMXLayer:setTiles", argc, 1);
    if (!lua_istable(L, 2)) {
        tolua_error(L, "invalid arguments in function 'lua_tessera_TMXLayer_setTiles'", nullptr);
        return 0;
    }
    const size_t len = lua_objlen(L, 2);
    if (len == 0) return luaL_error(L, "Table's len equal 0");
    const tessera::Size size = self->getLayerSize();
    const double cellsF = static_cast<double>(size.width) * static_cast<double>(size.height);
    const size_t cells = cellsF > 0 ? static_cast<size_t>(cellsF) : 0;
    const size_t count = len > cells ? len : cells;
    auto* tiles = static_cast<uint32_t*>(calloc(count, sizeof(uint32_t)));
    if (tiles == nullptr) return luaL_error(L, "setTiles: out of memory");
    for (size_t i = 0; i < len; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i + 1));
        const lua_Number n = lua_tonumber(L, -1);
        // Truncated into 32 bits, as ids with their flag bits are.
        if (n >= 0 && n < 4294967296.0) {
            tiles[i] = static_cast<uint32_t>(n);
        } else if (n > -9.0e18 && n < 9.0e18) {
            tiles[i] = static_cast<uint32_t>(static_cast<int64_t>(n));
        }
        lua_pop(L, 1);
    }
    self->setTiles(tiles);
    lua_settop(L, 1);
    return 1;
}

// getPropertiesForGID(gid): the tile's properties as Lua values (nothing for a tile
// without any, or for a gid that is not a number).
int lua_tessera_TMXTiledMap_getPropertiesForGID(lua_State* L) {
    auto* map = tessera::luamanual::self<tessera::TMXTiledMap>(L, "ts.TMXTiledMap",
                                                               "lua_tessera_TMXTiledMap_getPropertiesForGID");
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) return luaL_error(L, kTilemapWrongCount, "ts.TMXTiledMap:getPropertiesForGID", argc, 1);
    int32_t gid = 0;
    if (!luaconv_read_int32(L, 2, &gid)) return 0;
    const int top = lua_gettop(L);
    luaconv_push_value(L, map->getPropertiesForGID(gid));
    return lua_gettop(L) - top;
}

// insertText(text, length): the length never reaches past the Lua string.
int lua_tessera_TextFieldTTF_insertText(lua_State* L) {
    auto* self = static_cast<tessera::TextFieldTTF*>(
        luaconv_self(L, "ts.TextFieldTTF", "lua_tessera_TextFieldTTF_insertText"));
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) return luaL_error(L, kTilemapWrongCount, "ts.TextFieldTTF:insertText", argc, 2);
    if (!lua_isstring(L, 2) || !lua_isnumber(L, 3)) {
        tolua_error(L, "invalid arguments in function 'lua_tessera_TextFieldTTF_insertText'", nullptr);
        return 0;
    }
    size_t available = 0;
    const char* text = lua_tolstring(L, 2, &available);
    self->insertText(text, tessera::luamanual::clampedCount(L, 3, available));
    lua_settop(L, 1);
    return 1;
}

const luaL_Reg kManualTMXLayerFunctions[] = {
    {"getTileGIDAt", lua_tessera_TMXLayer_getTileGIDAt},
    {"setTiles", lua_tessera_TMXLayer_setTiles},
    {nullptr, nullptr},
};

const luaL_Reg kManualTMXTiledMapFunctions[] = {
    {"getPropertiesForGID", lua_tessera_TMXTiledMap_getPropertiesForGID},
    {nullptr, nullptr},
};

const luaL_Reg kManualTextFieldTTFFunctions[] = {
    {"insertText", lua_tessera_TextFieldTTF_insertText},
    {nullptr, nullptr},
};

const luaL_Reg kManualExperimentalTMXLayerFunctions[] = {
    {"getTileGIDAt", lua_tessera_experimental_TMXLayer_getTileGIDAt},
    {nullptr, nullptr},
};

}  // namespace

namespace tessera {
namespace luamanual {

const luaL_Reg* const kTMXLayerFunctions = kManualTMXLayerFunctions;
const luaL_Reg* const kTextFieldTTFFunctions = kManualTextFieldTTFFunctions;
const luaL_Reg* const kTMXTiledMapFunctions = kManualTMXTiledMapFunctions;

}  // namespace luamanual

int register_experimental_manual_bindings(lua_State* L) {
    luamanual::addFunctions(L, "tsexp.TMXLayer", kManualExperimentalTMXLayerFunctions);
    return 0;
}

}  // namespace tessera
