/*
 * Keeps, per object address, a list of handler types with the ids of their Lua functions, and
 * exposes that registry to scripts through tolua. A script call is type-checked, its function is
 * stored to obtain an id, and the id is filed under the object; lookups return it by type.
 * Replacing or removing a handler gives its id back to the installed engine. Pairs leave the
 * registry before their functions are released, because a release can run Lua that enters the
 * registry again.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"

#include "tessera/core/TSRef.h"
#include "tessera/core/TSUtils.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

namespace {
ScriptHandlerMgr* s_handlerMgr = nullptr;

// The installed engine only: objects that Lua owns lose their handlers while the engine
// closes its state, and asking for the engine then would make a new one.
void releaseHandler(int handler) {
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) engine->removeScriptHandler(handler);
}
} // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (s_handlerMgr == nullptr) s_handlerMgr = new ScriptHandlerMgr();
    return s_handlerMgr;
}

// Frees the map without handing the ids in it to the engine. A later getInstance starts with an
// empty registry.
void ScriptHandlerMgr::destroyInstance() {
    delete s_handlerMgr;
    s_handlerMgr = nullptr;
}

ScriptHandlerMgr::~ScriptHandlerMgr() = default;

void ScriptHandlerMgr::registerScriptHandler(void* object, int handler, HandlerType type) {
    if (object == nullptr) return;
    // Handlers of an object that died on another thread at this address go first.
    LuaEngine::forgetDeathsElsewhere();
    unregisterScriptHandler(object, type);
    // Looks the object up afresh, since the release above may have changed the map. The entry is
    // created if absent, and the new pair goes last, which is where addCustomScriptHandler reads
    // its number from.
    _mapObjectHandlers[object].emplace_back(type, handler);
}

void ScriptHandlerMgr::unregisterScriptHandler(void* object, HandlerType type) {
    auto found = _mapObjectHandlers.find(object);
    if (found == _mapObjectHandlers.end()) return;
    VecHandlerPairs& pairs = found->second;
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (it->first == type) {
            int handler = it->second;
            pairs.erase(it);
            // Nothing may touch the pairs or the iterator after this call: the erase invalidated
            // the iterator, and Lua run by the release may change the list or drop the entry.
            releaseHandler(handler);
            return;
        }
    }
}

int ScriptHandlerMgr::findScriptHandler(void* object, HandlerType type) {
    if (object == nullptr) return 0;
    LuaEngine::forgetDeathsElsewhere();
    if (_mapObjectHandlers.empty()) return 0;
    auto found = _mapObjectHandlers.find(object);
    if (found == _mapObjectHandlers.end()) return 0;
    for (const HandlerPair& pair : found->second) {
        if (pair.first == type) return pair.second;
    }
    return 0;
}

void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    auto found = _mapObjectHandlers.find(object);
    if (found == _mapObjectHandlers.end()) return;
    // Take the pairs out first: releasing a function may run Lua that registers again.
    VecHandlerPairs pairs;
    pairs.swap(found->second);
    _mapObjectHandlers.erase(found);
    for (const HandlerPair& pair : pairs) releaseHandler(pair.second);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomScriptHandler(void* object, int handler) {
    // Must come before the reference below is taken, because forgetting a dead object at this
    // address could remove the very entry it refers to.
    LuaEngine::forgetDeathsElsewhere();
    VecHandlerPairs& pairs = _mapObjectHandlers[object];
    HandlerType type = HandlerType::CustomFirst;
    // Only the last pair counts: after 10000 and 10001 the next type is 10002, but if 10001 has
    // been unregistered, it is given out again.
    if (!pairs.empty()) type = static_cast<HandlerType>(static_cast<int>(pairs.back().first) + 1);
    pairs.emplace_back(type, handler);
    return type;
}

} // namespace tessera

// ---- the "ScriptHandlerMgr" class for scripts ----

namespace {
using tessera::Ref;
using tessera::ScriptHandlerMgr;

int tolua_ScriptHandlerMgr_getInstance(lua_State* L) {
    tolua_Error err;
    // Argument 1 is the class table here, as in ScriptHandlerMgr:getInstance(), while the other
    // bindings expect an instance.
    if (!tolua_isusertable(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        tolua_error(L, "#ferror in function 'getInstance'.", &err);
        return 0;
    }
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

ScriptHandlerMgr* selfOf(lua_State* L, const char* function) {
    auto* self = static_cast<ScriptHandlerMgr*>(tolua_tousertype(L, 1, nullptr));
    if (self == nullptr) {
        // luaL_error does not return, so callers can use the result without a null check.
        luaL_error(L, "invalid 'scriptHanlderMgr' in function '%s'\n", function);
    }
    return self;
}

int tolua_ScriptHandlerMgr_registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "ts.Ref", 0, &err) ||
        !toluafix_check_function(L, 3, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 4, 0, &err) ||
        !tolua_isnoobj(L, 5, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    ScriptHandlerMgr* self = selfOf(L, "tolua_Tessera_ScriptHandlerMgr_registerScriptHandler00");
    // The map key is the address of the Ref part. C++ code that looks the handler up must pass the
    // same address, which can differ from a pointer to another base of the object.
    auto* object = static_cast<Ref*>(tolua_tousertype(L, 2, nullptr));
    // Stored only after the argument checks and selfOf, so a call rejected there leaves no
    // function behind without an owner.
    int handler = toluafix_store_function(L, 3);
    // The enum has int as its fixed underlying type, so numbers without an enumerator, such as a
    // custom 10001, are valid values.
    auto type = static_cast<ScriptHandlerMgr::HandlerType>(tessera::utils::clampToInt(tolua_tonumber(L, 4, 0)));
    self->registerScriptHandler(object, handler, type);
    return 0;
}

int tolua_ScriptHandlerMgr_unregisterScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "ts.Ref", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        tolua_error(L, "#ferror in function 'unregisterScriptHandler'.", &err);
        return 0;
    }
    ScriptHandlerMgr* self = selfOf(L, "tolua_Tessera_ScriptHandlerMgr_unregisterScriptHandler00");
    auto* object = static_cast<Ref*>(tolua_tousertype(L, 2, nullptr));
    auto type = static_cast<ScriptHandlerMgr::HandlerType>(tessera::utils::clampToInt(tolua_tonumber(L, 3, 0)));
    self->unregisterScriptHandler(object, type);
    return 0;
}

int tolua_ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ScriptHandlerMgr", 0, &err) || !tolua_isusertype(L, 2, "ts.Ref", 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        tolua_error(L, "#ferror in function 'removeObjectAllHandlers'.", &err);
        return 0;
    }
    ScriptHandlerMgr* self = selfOf(L, "tolua_Tessera_ScriptHandlerMgr_removeObjectAllHandlers00");
    auto* object = static_cast<Ref*>(tolua_tousertype(L, 2, nullptr));
    self->removeObjectAllHandlers(object);
    return 0;
}
} // namespace

int tolua_script_handler_mgr_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "ScheduleHandlerDelegate");
    tolua_usertype(L, "ScriptHandlerMgr");
    // Registered objects are checked against "ts.Ref"; make sure the type exists even
    // before the generated classes declare it.
    tolua_usertype(L, "ts.Ref");
    // A null name stands for the global table, so the class becomes a global.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The empty base means no parent class, and the null collector means Lua's garbage collection
    // never deletes the shared manager.
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    tolua_beginmodule(L, "ScriptHandlerMgr");
    tolua_function(L, "getInstance", tolua_ScriptHandlerMgr_getInstance);
    tolua_function(L, "registerScriptHandler", tolua_ScriptHandlerMgr_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", tolua_ScriptHandlerMgr_unregisterScriptHandler);
    tolua_function(L, "removeObjectAllHandlers", tolua_ScriptHandlerMgr_removeObjectAllHandlers);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 0;
}
