// Hand-written retain, release and autorelease of "ts.Ref": the references a script may give
// back are the ones it holds.
//
// Most objects reach a script already owned: by the autorelease pool (a `create` or `new`),
// by a parent or a container, or by the engine. A script's release or autorelease that is not
// paired with its own earlier retain takes one of those references away, and the owner later
// releases a deleted object (the pool at the end of the frame, a parent at its removal). So
// each object counts the references scripts hold and have not yet given back (in the field Ref
// keeps spare for the script host): its own retains, and the one a function hands over with a
// result the caller owns (luaconv_push_handed_object: the generator's [handed_over] lists).
// Release and autorelease beyond that count raise a Lua error and change nothing.

#include "tessera/core/TSRef.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontAtlasCache.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

// Raises the error when the script holds no reference of its own to give back.
void checkScriptReference(lua_State* L, Ref* object, const char* luaName) {
    if (object->_scriptSpare > 0) return;
    luaL_error(L, "%s: the script holds no reference to this object: release and autorelease "
                  "give back only what the script's retain took or a function handed over", luaName);
}

int lua_ts_Ref_retain(lua_State* L) {
    auto* object = static_cast<Ref*>(luaconv_self(L, "ts.Ref", "lua_ts_Ref_retain"));
    if (argc(L) != 0) return countError(L, "ts.Ref:retain", argc(L), 0, kCountErrorBlank);
    object->retain();
    ++object->_scriptSpare;
    return returnSelf(L);
}

int lua_ts_Ref_release(lua_State* L) {
    auto* object = static_cast<Ref*>(luaconv_self(L, "ts.Ref", "lua_ts_Ref_release"));
    if (argc(L) != 0) return countError(L, "ts.Ref:release", argc(L), 0, kCountErrorBlank);
    checkScriptReference(L, object, "ts.Ref:release");
    --object->_scriptSpare;
    // May delete the object: its userdata is then dead, as after any death.
    object->release();
    return returnSelf(L);
}

int lua_ts_Ref_autorelease(lua_State* L) {
    auto* object = static_cast<Ref*>(luaconv_self(L, "ts.Ref", "lua_ts_Ref_autorelease"));
    if (argc(L) != 0) return countError(L, "ts.Ref:autorelease", argc(L), 0, kCountErrorBlank);
    checkScriptReference(L, object, "ts.Ref:autorelease");
    // The pool takes over the script's reference and gives it back at the end of the frame.
    --object->_scriptSpare;
    object->autorelease();
    return returnSelf(L);
}

// ts.FontAtlasCache:releaseFontAtlas(atlas) gives back one of the script's references, as
// release does (a getter's or a retain's), never one a label or another holder keeps. Other
// arguments go to the generated function for its errors.
int lua_ts_FontAtlasCache_releaseFontAtlas(lua_State* L) {
    auto* atlas = argc(L) == 1 ? static_cast<FontAtlas*>(objectAt(L, 2, "ts.FontAtlas")) : nullptr;
    if (atlas == nullptr) return callReplaced(L);
    checkScriptReference(L, atlas, "ts.FontAtlasCache:releaseFontAtlas");
    // Taken before the call, which may delete the atlas; an atlas the cache does not hold
    // keeps its reference.
    --atlas->_scriptSpare;
    const bool released = FontAtlasCache::releaseFontAtlas(atlas);
    if (!released) ++atlas->_scriptSpare;
    lua_pushboolean(L, released ? 1 : 0);
    return 1;
}

const luaL_Reg kManualFontAtlasCacheFunctions[] = {
    {"releaseFontAtlas", lua_ts_FontAtlasCache_releaseFontAtlas},
    {nullptr, nullptr},
};

const luaL_Reg kManualRefFunctions[] = {
    {"retain", lua_ts_Ref_retain},
    {"release", lua_ts_Ref_release},
    {"autorelease", lua_ts_Ref_autorelease},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {
namespace luamanual {
const luaL_Reg* const kRefFunctions = kManualRefFunctions;
const luaL_Reg* const kFontAtlasCacheFunctions = kManualFontAtlasCacheFunctions;
} // namespace luamanual
} // namespace tessera
