/*
 * Ties a component to the table its script returns. Creation loads and runs the script, stores the
 * table in a registry table under a key of the component's own, and copies the fields into the Lua
 * class table. Later events look the function up by name in the stored table and call it with the
 * component as self. Success of the load is the switch for everything after it: without it no
 * event is forwarded and the destructor has nothing to remove.
 */
#include "tessera/scripting/lua-bindings/manual/TSComponentLua.h"

#include <new>

#include "tessera/platform/TSFileUtils.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

namespace tessera {

namespace {
const char kComponentRegistryTable[] = "component";
// Only counts up, so a key is not reused after its component is gone: the first script loaded gets
// 1, the next 2.
int s_componentTableCounter = 0;

LuaStack* componentStack() { return LuaEngine::getInstance()->getLuaStack(); }

// The component stays unloaded; the error on top of the stack is what went wrong.
void reportComponentError(LuaStack* stack, const std::string& file) {
    // lua_tostring gives null for an error value that is neither a string nor a number. The value
    // is left on the stack for the caller to clear.
    const char* message = lua_tostring(stack->getLuaState(), -1);
    if (message == nullptr) message = "(no message)";
    stack->reportScriptError("script component " + file + ": " + message, message);
}

// Pushes registry["component"], creating it empty the first time.
void pushComponentTable(lua_State* L) {
    lua_pushstring(L, kComponentRegistryTable);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, kComponentRegistryTable);
    // The assignment below consumes a key and a value, so a second reference is pushed and the
    // first stays on top as the result.
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}
} // namespace

ComponentLua* ComponentLua::create(const std::string& scriptFileName) {
    lua_State* L = componentStack()->getLuaState();
    pushComponentTable(L);
    lua_pop(L, 1);
    auto* component = new (std::nothrow) ComponentLua(scriptFileName);
    if (component == nullptr) return nullptr;
    component->init();
    // A failed load does not fail the creation; the flag just keeps the component silent.
    component->_loaded = component->loadAndExecuteScript();
    component->autorelease();
    return component;
}

ComponentLua::ComponentLua(const std::string& scriptFileName) : _scriptFileName(scriptFileName) {}

ComponentLua::~ComponentLua() {
    if (!_loaded) return;
    // The state goes with the engine; nothing to clear after it.
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::currentEngine());
    if (engine == nullptr) return;
    lua_State* L = engine->getLuaStack()->getLuaState();
    // Drops the registry's reference to the script's table, which would otherwise outlive the
    // component.
    pushComponentTable(L);
    lua_pushstring(L, _tableKey.c_str());
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool ComponentLua::loadAndExecuteScript() {
    LuaStack* stack = componentStack();
    lua_State* L = stack->getLuaState();
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(_scriptFileName);
    Data data = files->loadFileData(fullPath);
    if (data.isNull() || data.getSize() == 0) {
        stack->reportScriptError("script component " + _scriptFileName + ": " +
                                 (files->isFileExist(fullPath) ? "empty or unreadable" : "not found"));
        return false;
    }
    // The height to return to on each way out below, whatever the script left on the stack.
    const int top = lua_gettop(L);
    if (stack->loadChunk(L, reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()),
                         fullPath.c_str()) != 0) {
        reportComponentError(stack, _scriptFileName);
        lua_settop(L, top);
        return false;
    }
    // One result is asked for. A script that runs but returns something other than a table counts
    // as not loaded.
    if (!stack->executeLoadingChunk(1, "script component " + _scriptFileName) || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    const int script = lua_gettop(L);
    _tableKey += std::to_string(++s_componentTableCounter);
    pushComponentTable(L);
    lua_pushstring(L, _tableKey.c_str());
    lua_pushvalue(L, script);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // The script's functions join the class table that every script component shares.
    stack->pushObject(this, "ts.ComponentLua");
    if (lua_getmetatable(L, -1)) {
        const int classTable = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, script) != 0) {
            // The key is duplicated and moved under the value, so lua_rawset consumes one copy and
            // the other stays for lua_next to continue from.
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, classTable);
        }
    }
    lua_settop(L, top);
    return true;
}

// The result is the value left on the Lua stack, which the caller has to pop; the registry table
// beneath it is removed.
void* ComponentLua::getScriptObject() const {
    lua_State* L = componentStack()->getLuaState();
    pushComponentTable(L);
    lua_pushstring(L, _tableKey.c_str());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return nullptr;
}

// Looks in the component's own table rather than the shared class table, where a later script's
// "onEnter" replaces an earlier one. A missing function is not an error. A null `delta` means the
// call takes no number.
void ComponentLua::callScriptFunction(const char* name, const float* delta) {
    if (!_loaded) return;
    LuaStack* stack = componentStack();
    lua_State* L = stack->getLuaState();
    const int top = lua_gettop(L);
    getScriptObject();
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    // Only the function may lie below the arguments: self, then the delta if there is one.
    lua_remove(L, -2);
    stack->pushObject(this, "ts.ComponentLua");
    if (delta != nullptr) lua_pushnumber(L, *delta);
    stack->executeFunction(delta != nullptr ? 2 : 1);
    lua_settop(L, top);
}

// The address marks the delta as present, so a frame time of 0 is still passed on.
void ComponentLua::update(float delta) { callScriptFunction("update", &delta); }
void ComponentLua::onEnter() { callScriptFunction("onEnter", nullptr); }
void ComponentLua::onExit() { callScriptFunction("onExit", nullptr); }

} // namespace tessera
