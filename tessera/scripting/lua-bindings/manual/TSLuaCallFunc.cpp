/*
 * An instant action that calls back into Lua, optionally carrying one extra Lua value held through
 * a registry reference. The object is created autoreleased, then given its callback by
 * initWithFunction and the value by setExtraValue. When the action fires, execute runs the
 * callback, which can fetch the value with pushAndReleaseExtraValue. Whatever is still held goes
 * back when the action dies.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaCallFunc.h"

#include <new>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "tessera/core/TSScriptSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"

namespace tessera {

namespace {
// The extra value's state is only touched while it is the running engine's: an action
// that outlives the engine drops its reference with the closed state.
bool luaCallFuncStateIsLive(lua_State* L) {
    // The cast gives null both when no engine runs and when the running one is not Lua.
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::currentEngine());
    return engine != nullptr && engine->getLuaStack() != nullptr && engine->getLuaStack()->getLuaState() == L;
}
} // namespace

LuaCallFunc* LuaCallFunc::create() {
    auto* action = new (std::nothrow) LuaCallFunc();
    if (action == nullptr) return nullptr;
    action->autorelease();
    return action;
}

LuaCallFunc::~LuaCallFunc() { releaseExtraValue(); }

bool LuaCallFunc::initWithFunction(const Callback& callback) {
    _luaCallback = callback;
    return true;
}

void LuaCallFunc::execute() {
    if (_luaCallback) {
        _luaCallback(this, _target);
    } else {
        CallFuncN::execute();
    }
}

// Takes over ref: the caller must not unref it afterwards, and a value already held is given up
// first.
void LuaCallFunc::setExtraValue(lua_State* L, int ref) {
    releaseExtraValue();
    _extraState = L;
    _extraRef = ref;
}

bool LuaCallFunc::pushAndReleaseExtraValue() {
    if (_extraState == nullptr || !luaCallFuncStateIsLive(_extraState)) return false;
    lua_State* L = _extraState;
    // Pushed before the reference goes, so the stack keeps the value alive.
    lua_rawgeti(L, LUA_REGISTRYINDEX, _extraRef);
    releaseExtraValue();
    return true;
}

void LuaCallFunc::releaseExtraValue() {
    if (_extraState != nullptr && luaCallFuncStateIsLive(_extraState)) {
        luaL_unref(_extraState, LUA_REGISTRYINDEX, _extraRef);
    }
    // A null state marks "no value", so a second release does nothing.
    _extraState = nullptr;
    _extraRef = 0;
}

LuaCallFunc* LuaCallFunc::clone() const {
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    auto* self = const_cast<LuaCallFunc*>(this);
    int handler = handlers->findScriptHandler(self, ScriptHandlerMgr::HandlerType::CallFuncAction);
    if (handler == 0) return nullptr;
    LuaCallFunc* copy = LuaCallFunc::create();
    if (copy == nullptr) return nullptr;
    if (_luaCallback) copy->initWithFunction(_luaCallback);
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (engine == nullptr) return copy;
    handlers->registerScriptHandler(copy, engine->duplicateScriptHandler(handler),
                                    ScriptHandlerMgr::HandlerType::CallFuncAction);
    if (_extraState != nullptr && luaCallFuncStateIsLive(_extraState)) {
        lua_rawgeti(_extraState, LUA_REGISTRYINDEX, _extraRef);
        // luaL_ref pops the value just pushed, leaving the stack level; each action then unrefs
        // its own reference.
        copy->setExtraValue(_extraState, luaL_ref(_extraState, LUA_REGISTRYINDEX));
    }
    return copy;
}

} // namespace tessera
