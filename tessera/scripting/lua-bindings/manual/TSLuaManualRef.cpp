// Hand-written retain, release and autorelease of "ts.Ref": the references a script may give
// back are the ones it took.
//
// Every object reaches a script already owned: by the autorelease pool (a `create` or `new`),
// by a parent or a container, or by the engine. A script's release or autorelease that is not
// paired with its own earlier retain takes one of those references away, and the owner later
// releases a deleted object (the pool at the end of the frame, a parent at its removal). So
// each object counts the retains that scripts have not yet given back (in the field Ref keeps
// spare for the script host), and release and autorelease beyond that count raise a Lua error
// and change nothing.

#include "tessera/core/TSRef.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

// Raises the error when the script holds no reference of its own to give back.
void checkScriptReference(lua_State* L, Ref* object, const char* luaName) {
    if (object->_scriptSpare > 0) return;
    luaL_error(L, "%s: the script holds no reference to this object: release and autorelease "
                  "give back only what the script's retain took", luaName);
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
} // namespace luamanual
} // namespace tessera
