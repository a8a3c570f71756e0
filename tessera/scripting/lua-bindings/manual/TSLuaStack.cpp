/*
 * Opens a Lua state, fills it with the engine's bindings and runs scripts, global functions and
 * stored handlers in it. A native caller pushes arguments on the state's stack and names a
 * handler; the function is moved below its arguments, a message handler below that, and lua_pcall
 * runs the lot. Failures are counted and may pass through writeReport, which folds repeats of a
 * text it still remembers. _callDepth is raised around the protected calls so that handleAssert
 * knows when it may raise a Lua error. init must run before anything else touches _state, and
 * register_script_modules builds on the state that init prepared.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "tessera/core/TSLog.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSBool.h"
#include "tessera/core/deprecated/TSDouble.h"
#include "tessera/core/deprecated/TSString.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/3d/TSLua3DManual.h"
#include "tessera/scripting/lua-bindings/manual/ui/TSLuaUIManual.h"
#include "tessera/scripting/lua-bindings/manual/studio/TSLuaStudioManual.h"
#include "tessera/scripting/lua-bindings/manual/scenebuilder/TSLuaScenebuilderManual.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaObjcBridge.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptLoader.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaSocketPreload.h"
#include "tessera/scripting/lua-bindings/manual/TSXXTEA.h"
#include "tessera/scripting/lua-bindings/manual/audioengine/TSLuaAudioEngineManual.h"
#include "tessera/scripting/lua-bindings/manual/extension/TSLuaExtensionManual.h"
#include "tessera/scripting/lua-bindings/manual/physics/TSLuaPhysicsConversions.h"
#include "tessera/scripting/lua-bindings/manual/physics3d/TSLuaPhysics3DManual.h"
#include "tessera/scripting/lua-bindings/manual/spine/TSLuaSpineManual.h"
#include "tessera/scripting/lua-bindings/manual/navmesh/TSLuaNavMeshConversions.h"
#include "tessera/scripting/lua-bindings/manual/tessera/TSLuaGLFunctions.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

namespace {
// Registry key under which a state finds its LuaStack (the loader needs the cipher).
const char kStackRegistryKey[] = "tessera.LuaStack";

// The text "print" and "release_print" make of their arguments.
std::string argumentsText(lua_State* L) {
    // Only strings, numbers and userdata reach the default case. Tables, functions and threads
    // become a fixed word, without the address that Lua's own tostring would show.
    std::string text;
    int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) text += '\t';
        switch (lua_type(L, i)) {
        case LUA_TNONE: text += "none"; break;
        case LUA_TNIL: text += "nil"; break;
        case LUA_TBOOLEAN: text += lua_toboolean(L, i) ? "true" : "false"; break;
        case LUA_TTABLE: text += "table"; break;
        case LUA_TFUNCTION: text += "function"; break;
        case LUA_TLIGHTUSERDATA: text += "lightuserdata"; break;
        case LUA_TTHREAD: text += "thread"; break;
        default: {
            size_t length = 0;
            // lua_tolstring turns a number into a string in its stack slot, which does no harm
            // here because the arguments are not used afterwards. It gives null for a full
            // userdata, whose type name is written instead.
            const char* s = lua_tolstring(L, i, &length);
            if (s != nullptr) {
                text.append(s, length);
            } else {
                text += lua_typename(L, lua_type(L, i));
            }
            break;
        }
        }
    }
    return text;
}

// Scripts may print freely; only release_print reaches the log.
int lua_print(lua_State* L) {
    (void)argumentsText(L);
    return 0;
}

int lua_release_print(lua_State* L) {
    std::string text = argumentsText(L);
    // The text goes in as an argument of "%s", so a percent sign printed by a script is not read
    // as a format.
    log("[LUA-print] %s", text.c_str());
    return 0;
}

// luaL_register reads entries until it meets a null name, so the null pair must stay last.
const luaL_Reg kGlobalFunctions[] = {
    {"print", lua_print},
    {"release_print", lua_release_print},
    {nullptr, nullptr},
};

// Message handler of the calls the script does not handle itself: the error as text,
// where it was raised when the text does not say, and the traceback. Only Lua values
// are made here, so an error raised inside leaves nothing to destroy.
int engineErrorReporter(lua_State* L) {
    // Numbers pass this test too, since Lua converts them to text. For other values __tostring
    // counts only if it returns text; otherwise the message names just the type. Either way slot 1
    // holds text from here on.
    if (!lua_isstring(L, 1)) {
        if (!(luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))) {
            lua_settop(L, 1);
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    // Errors raised by bindings (C functions) carry no position: name the first frame
    // with a line, which is the script line that made the call.
    lua_Debug ar;
    // Level 0 is the running message handler itself, so the search starts at 1. C functions report
    // a current line of -1 and are passed over.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline <= 0) continue;
        lua_pushfstring(L, "%s:", ar.short_src);
        // With the script frame at main.lua:12, "main.lua:12: boom" already contains "main.lua:"
        // and stays as it is, while "boom" from a binding becomes "boom (at main.lua:12)".
        if (std::strstr(lua_tostring(L, 1), lua_tostring(L, -1)) == nullptr) {
            lua_pushfstring(L, "%s (at %s:%d)", lua_tostring(L, 1), ar.short_src, ar.currentline);
            lua_replace(L, 1);
        }
        lua_settop(L, 1);
        break;
    }
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

// The error value on top of the stack as text, for the log.
const char* topErrorText(lua_State* L) {
    // The pointer belongs to the Lua string, so it must be used or copied before the value is
    // popped.
    const char* text = lua_tostring(L, -1);
    return text != nullptr ? text : "(an error without a message)";
}

// ".luac" is looked for first and cut at its last occurrence with whatever follows it; ".lua"
// counts only at the very end. "ui/m.luac" and "ui/m.lua" both give "ui/m".
std::string withoutScriptExtension(const std::string& path) {
    size_t luac = path.rfind(".luac");
    if (luac != std::string::npos) return path.substr(0, luac);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".lua") == 0) return path.substr(0, path.size() - 4);
    return path;
}

// 1000 shrinks to 100, 10 and 1 and passes; 20 stops at 2 and fails. The early return keeps 0 out
// of the loop, which would never end for it, and makes 1 no milestone.
bool isPowerOfTen(std::int64_t n) {
    if (n < 10) return false;
    while (n % 10 == 0) n /= 10;
    return n == 1;
}
} // namespace

// A state without the registry entry gives null, because lua_touserdata returns null for nil.
// Callers have to test for that.
LuaStack* stackOfState(lua_State* L) {
    lua_pushstring(L, kStackRegistryKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stack;
}

LuaStack* LuaStack::create() {
    auto* stack = new LuaStack();
    if (!stack->init()) {
        delete stack;
        return nullptr;
    }
    stack->autorelease();
    return stack;
}

// lua_close comes last because the bridge is still handed the state before it. Closing can run
// __gc finalizers, and they run while this object's members still exist.
LuaStack::~LuaStack() {
    flushErrorRepeats();
    clearCipherKeyAndSign();
    luaconv_forget_all_plain_objects();
    luaobjcbridge_forget_state(_state);
    if (_state != nullptr) {
        lua_close(_state);
        _state = nullptr;
    }
}

bool LuaStack::init() {
    _state = luaL_newstate();
    luaL_openlibs(_state);

    // A light userdata is a bare pointer that owns nothing. It stays valid as long as the state is
    // open, since the destructor closes the state. It is stored before the bindings are
    // registered, so stackOfState already works for them.
    lua_pushstring(_state, kStackRegistryKey);
    lua_pushlightuserdata(_state, this);
    lua_rawset(_state, LUA_REGISTRYINDEX);

    tolua_open(_state);
    toluafix_open_tables(_state);

    lua_getglobal(_state, "_G");
    // With a null name luaL_register fills the table on top of the stack, here the globals. It
    // must follow luaL_openlibs, which would otherwise put the standard print back.
    luaL_register(_state, nullptr, kGlobalFunctions);
    lua_pop(_state, 1);

    // This map lives outside the LuaStack, so entries from an earlier state would outlast it.
    // Clearing it after the registrations would also drop whatever they add.
    luaTypeNameByNativeType.clear();

    // The always-present registrations, in this order. Modules not built yet keep
    // their place as comments so they slot in where they belong.
    register_all_tessera(_state);
    register_gl_bindings(_state);
    // The hand-written "ts" additions, then "ts.utils" and the math helpers.
    register_all_tessera_manual(_state);
    register_all_tessera_experimental(_state);
    register_experimental_manual_bindings(_state);
    register_glnode_draw_handler_bindings(_state);
    register_all_tessera_physics(_state);
    // The global table takes "PHYSICS_INFINITY".
    lua_getglobal(_state, "_G");
    register_physics_manual_bindings(_state);
    lua_pop(_state, 1);
    register_luaobjcbridge(_state);
    register_deprecated_classes(_state);
    register_deprecated_functions(_state);
    tolua_script_handler_mgr_open(_state);
    toluafix_install_fast_index(_state);

    addLoader(luahost_script_loader);
    lua_pushcfunction(_state, engineErrorReporter);
    // luaL_ref pops the function and keeps it reachable in the registry, so it is not collected.
    // insertTraceback fetches it through this reference.
    _reporterRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    lua_settop(_state, 0);
    return true;
}

void LuaStack::addSearchPath(const char* path) {
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    const char* current = lua_tostring(_state, -1);
    // "./?.lua" with the path "res" becomes "./?.lua;res/?.lua"; older entries are therefore tried
    // first.
    lua_pushfstring(_state, "%s;%s/?.lua", current ? current : "", path ? path : "");
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

// Slot 1 of package.loaders is Lua's package.preload search, so preloaded modules still win over
// the new loader, which in turn comes before the standard file searches. A loader added later goes
// ahead of those added earlier.
void LuaStack::addLoader(lua_CFunction loader) {
    if (loader == nullptr) return;
    int top = lua_gettop(_state);
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");
    if (!lua_istable(_state, -1)) {
        lua_settop(_state, top);
        return;
    }
    // Shift entries 2.. up by one, then put the loader at 2.
    int count = static_cast<int>(lua_objlen(_state, -1));
    // Copying runs from the top down so that no entry is overwritten before it has moved: with
    // four loaders, 4 goes to 5, 3 to 4 and 2 to 3.
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(_state, -1, i);
        lua_rawseti(_state, -2, i + 1);
    }
    lua_pushcfunction(_state, loader);
    lua_rawseti(_state, -2, 2);
    lua_settop(_state, top);
}

// require returns the cached value while package.loaded holds one, so the entry is cleared first.
// The generated chunk returns nothing, so the result is 0 whether the module loads or fails; a
// failure shows in the error count.
int LuaStack::reloadModule(const char* name) {
    if (name == nullptr || name[0] == '\0') return 1;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaded");
    lua_getfield(_state, -1, name);
    if (!lua_isnil(_state, -1)) {
        lua_pushnil(_state);
        lua_setfield(_state, -3, name);
    }
    lua_pop(_state, 3);
    std::string code = std::string("require '") + name + "'";
    return executeString(code.c_str());
}

// The object must still be alive here, because its _luaID is read to find its entry.
void LuaStack::removeScriptObject(Ref* object) {
    if (object == nullptr) return;
    toluafix_remove_ref_object(_state, object->_luaID);
    luaconv_forget_members(_state, object);
}

void LuaStack::removeScriptHandler(int handler) { toluafix_remove_function(_state, handler); }

int LuaStack::duplicateScriptHandler(int handler) {
    if (!pushHandlerFunction(handler)) return -1;
    int id = toluafix_store_function(_state, -1);
    lua_pop(_state, 1);
    return id;
}

int LuaStack::executeString(const char* code) {
    // After a failed compile the message is still on the stack. executeFunction finds that it is
    // not a function, pops it and returns 0, so this path needs no return of its own.
    if (luaL_loadstring(_state, code ? code : "") != 0) reportScriptError(topErrorText(_state));
    return executeFunction(0);
}

// The extension given does not decide which file runs: "m.luac" is reduced to "m", and "m.lua" is
// taken if it exists. When neither file exists the bare name is looked up. A result of 0 can mean
// a failure or simply a script that returned nothing.
int LuaStack::executeScriptFile(const char* path) {
    if (path == nullptr) return 0;
    FileUtils* files = FileUtils::getInstance();
    std::string base = withoutScriptExtension(path);
    std::string chosen = base;
    if (files->isFileExist(base + ".lua")) {
        chosen = base + ".lua";
    } else if (files->isFileExist(base + ".luac")) {
        chosen = base + ".luac";
    }
    std::string fullPath = files->fullPathForFilename(chosen);
    Data data = files->loadFileData(fullPath);
    // An empty file is reported as an error instead of being run as a chunk that does nothing.
    if (data.isNull() || data.getSize() == 0) {
        reportScriptError("cannot run the script " + chosen + ": " +
                          (files->isFileExist(chosen) ? "empty or unreadable" : "not found"));
        return 0;
    }
    if (loadChunk(_state, reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()),
                  fullPath.c_str()) != 0) {
        reportScriptError(topErrorText(_state));
        return 0;  // the message stays for the caller's clearStack
    }
    return executeFunction(0);
}

// A global that is missing or not a function gives 0 silently and is not counted as a script
// error.
int LuaStack::executeGlobalFunction(const char* name) {
    lua_getglobal(_state, name);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

void LuaStack::clearStack() { lua_settop(_state, 0); }

void LuaStack::pushInt(int value) { lua_pushinteger(_state, value); }
void LuaStack::pushFloat(float value) { lua_pushnumber(_state, value); }
// The value travels as a lua_Number; where that is a double, whole numbers are exact only up to
// 2^53.
void LuaStack::pushLong(long value) { lua_pushnumber(_state, static_cast<lua_Number>(value)); }
void LuaStack::pushBoolean(bool value) { lua_pushboolean(_state, value ? 1 : 0); }
// This form stops at the first zero byte, and lua_pushstring turns a null pointer into nil. The
// form with a length keeps embedded zeros.
void LuaStack::pushString(const char* value) { lua_pushstring(_state, value); }
void LuaStack::pushString(const char* value, int length) { lua_pushlstring(_state, value, length); }
void LuaStack::pushNil() { lua_pushnil(_state); }

// Null still pushes one value, nil, so the caller's argument count stays right. The address of
// _luaID is passed so that the callee can store the tracking id that removeScriptObject reads
// later.
void LuaStack::pushObject(Ref* object, const char* typeName) {
    if (object == nullptr) {
        lua_pushnil(_state);
        return;
    }
    toluafix_push_ref_object(_state, static_cast<int>(object->_ID), &object->_luaID, object, typeName);
}

// Each case leaves exactly one value on the stack, and the table builders below rely on that.
// Dictionaries and arrays come back here for their elements, so they nest.
void LuaStack::pushVariant(const LuaVariant& value) {
    switch (value.getType()) {
    case LuaVariantTypeInt: pushInt(value.intValue()); break;
    case LuaVariantTypeFloat: pushFloat(value.floatValue()); break;
    case LuaVariantTypeBoolean: pushBoolean(value.booleanValue()); break;
    case LuaVariantTypeString: pushString(value.stringValue().c_str()); break;
    case LuaVariantTypeDict: pushVariantDict(value.dictValue()); break;
    case LuaVariantTypeArray: pushVariantArray(value.arrayValue()); break;
    case LuaVariantTypeObject: pushObject(value.objectValue(), value.objectTypeName().c_str()); break;
    }
}

void LuaStack::pushVariantDict(const LuaVariantDict& dict) {
    lua_newtable(_state);
    for (const auto& entry : dict) {
        lua_pushstring(_state, entry.first.c_str());
        pushVariant(entry.second);
        lua_rawset(_state, -3);
    }
}

// Elements get the indexes 1, 2, 3 and so on. A null object is pushed as nil and leaves a hole,
// while the elements after it keep their positions.
void LuaStack::pushVariantArray(const LuaVariantArray& array) {
    lua_newtable(_state);
    int index = 1;
    for (const LuaVariant& element : array) {
        pushVariant(element);
        lua_rawseti(_state, -2, index++);
    }
}

bool LuaStack::pushHandlerFunction(int handler) {
    toluafix_push_function(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

// The global is looked up at every call, so a handler that the script defines or replaces takes
// effect with the next call.
int LuaStack::insertTraceback(int numArgs, bool* engineReports) {
    lua_getglobal(_state, "__G__TRACKBACK__");
    *engineReports = !lua_isfunction(_state, -1);
    if (*engineReports) {
        lua_pop(_state, 1);
        lua_rawgeti(_state, LUA_REGISTRYINDEX, _reporterRef);
    }
    // For two arguments the stack [f, a, b, h] becomes [h, f, a, b], and the result is 4 - 2 - 1 =
    // 1, the slot of h when nothing lies below.
    lua_insert(_state, -(numArgs + 2));
    return lua_gettop(_state) - numArgs - 1;
}

bool LuaStack::hasScriptTraceback() {
    lua_getglobal(_state, "__G__TRACKBACK__");
    const bool defined = lua_isfunction(_state, -1);
    lua_pop(_state, 1);
    return defined;
}

// With the engine's reporter the error value is already the finished report. With the script's
// handler an ordinary error is only counted, since that handler has been told of it. The error
// value is left for the caller to pop.
void LuaStack::noteCallError(bool engineReports, int status) {
    ++_scriptErrorCount;
    if (engineReports) {
        writeReport(topErrorText(_state));
    } else if (status == LUA_ERRERR) {
        // The script's handler raised in turn: the error it was given is gone with it.
        noteHandlerFailure(topErrorText(_state));
    }
}

void LuaStack::noteHandlerFailure(const char* text) {
    writeReport(std::string("__G__TRACKBACK__ failed: ") + text);
}

// The script's handler runs in a protected call of its own, so its failure is logged and the
// original error in slot 1 survives for the engine's report. This function is static and finds its
// LuaStack through the registry.
int LuaStack::loadingMessageHandler(lua_State* L) {
    lua_settop(L, 1);
    lua_getglobal(L, "__G__TRACKBACK__");
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            LuaStack* stack = stackOfState(L);
            if (stack != nullptr) stack->noteHandlerFailure(topErrorText(L));
        }
    }
    lua_settop(L, 1);
    return engineErrorReporter(L);
}

// The text is logged before the handler runs, so it is recorded even if the handler fails. No
// message handler is set for that call, so a failure in it does not start another round. The stack
// is left as it was found.
void LuaStack::reportScriptError(const std::string& text, const char* message) {
    ++_scriptErrorCount;
    writeReport(text);
    lua_getglobal(_state, "__G__TRACKBACK__");
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return;
    }
    if (message != nullptr) {
        lua_pushstring(_state, message);
    } else {
        lua_pushlstring(_state, text.data(), text.size());
    }
    ++_callDepth;
    if (lua_pcall(_state, 1, 0, 0) != 0) {
        noteHandlerFailure(topErrorText(_state));
        lua_pop(_state, 1);
    }
    --_callDepth;
}

bool LuaStack::executeLoadingChunk(int numResults, const std::string& what) {
    lua_pushcfunction(_state, loadingMessageHandler);
    lua_insert(_state, -2);
    // With the chunk at slot 3, the insert puts the handler at 3 and the chunk at 4, so this gives
    // 3. After an error, cutting the stack to 2 removes handler and message; after success,
    // removing slot 3 lets the results move down.
    const int handler = lua_gettop(_state) - 1;
    ++_callDepth;
    const int error = lua_pcall(_state, 0, numResults, handler);
    --_callDepth;
    if (error != 0) {
        ++_scriptErrorCount;
        writeReport(what + ": " + topErrorText(_state));
        lua_settop(_state, handler - 1);
        return false;
    }
    lua_remove(_state, handler);
    return true;
}

// Texts must match in full, traceback included, to count as the same error. A repeat moves its
// entry to the back, which keeps the front the least recently reported and the next to be dropped.
void LuaStack::writeReport(const std::string& text) {
    for (auto it = _recentErrors.begin(); it != _recentErrors.end(); ++it) {
        if (it->text != text) continue;
        // The entry is moved out before the erase, which would leave a reference to it invalid.
        RecentError error = std::move(*it);
        _recentErrors.erase(it);
        ++error.repeats;
        if (isPowerOfTen(error.repeats)) writeRepeats(error);
        _recentErrors.push_back(std::move(error));
        return;
    }
    // The entry dropped here gets its last count line first. If its text comes back later, it is
    // written in full as a new error.
    if (_recentErrors.size() == kRecentErrors) {
        writeRepeats(_recentErrors.front());
        _recentErrors.erase(_recentErrors.begin());
    }
    _recentErrors.push_back(RecentError{text});
    log("[LUA-error] %s", text.c_str());
}

void LuaStack::writeRepeats(RecentError& error) {
    // This keeps one count from being told twice. After the line for 10, a flush at 10 writes
    // nothing, and a flush at 13 writes 13, the total and not the 3 added since.
    if (error.repeats == error.written) return;
    // The first line names the error among those written in full.
    const std::string firstLine = error.text.substr(0, error.text.find('\n'));
    log("[LUA-error] the same error again (%lld time%s): %s", static_cast<long long>(error.repeats),
        error.repeats == 1 ? "" : "s", firstLine.c_str());
    error.written = error.repeats;
}

void LuaStack::flushErrorRepeats() {
    for (RecentError& error : _recentErrors) writeRepeats(error);
}

void LuaStack::presetErrorCountsForTesting(std::int64_t total, std::int64_t lastRepeats) {
    _scriptErrorCount = total;
    if (_recentErrors.empty()) return;
    _recentErrors.back().repeats = lastRepeats;
    // With both set to 999 a flush stays quiet, and one more identical error makes 1000 and writes
    // a count line.
    _recentErrors.back().written = lastRepeats;
}

// The function and its arguments are consumed on every path, so the stack ends at the height it
// had below the function.
int LuaStack::executeFunction(int numArgs) {
    if (!lua_isfunction(_state, -(numArgs + 1))) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    bool engineReports = false;
    int traceback = insertTraceback(numArgs, &engineReports);
    // A counter and not a flag, because a script can call native code that calls a script again.
    // lua_pcall also returns after an error, so the decrement is always reached.
    ++_callDepth;
    int error = lua_pcall(_state, numArgs, 1, traceback);
    --_callDepth;
    if (error != 0) {
        noteCallError(engineReports, error);
        // Two values lie on top in either outcome: the message handler and, above it, the error or
        // the single result.
        lua_pop(_state, 2);
        return 0;
    }
    int result = 0;
    // lua_isnumber also accepts text that reads as a number, so a returned "12" gives 12.
    if (lua_isnumber(_state, -1)) {
        result = static_cast<int>(lua_tointeger(_state, -1));
    } else if (lua_isboolean(_state, -1)) {
        result = lua_toboolean(_state, -1) ? 1 : 0;
    }
    lua_pop(_state, 2);
    return result;
}

int LuaStack::executeHandler(int handler, int numArgs) {
    int result = 0;
    if (pushHandlerFunction(handler)) {
        // The function was pushed last, so [a, b, f] has to become [f, a, b] before the call.
        if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
        result = executeFunction(numArgs);
    }
    // Everything on the stack goes, not just the arguments, so callers must not keep values of
    // their own below them. It also drops the arguments when the handler holds no function.
    lua_settop(_state, 0);
    return result;
}

int LuaStack::executeHandlerCollectResults(int handler, int numArgs, int numResults, __Array& results) {
    int top = lua_gettop(_state);
    if (!pushHandlerFunction(handler)) {
        // Without a function the arguments are still on the stack for the caller to clear.
        lua_settop(_state, top);
        return 1;
    }
    if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
    bool engineReports = false;
    int traceback = insertTraceback(numArgs, &engineReports);
    ++_callDepth;
    int error = lua_pcall(_state, numArgs, numResults, traceback);
    --_callDepth;
    if (error != 0) {
        noteCallError(engineReports, error);
        // With three values on the stack and two of them arguments, this cuts back to one, so the
        // caller's own value survives. The test keeps the height from going negative.
        lua_settop(_state, top - numArgs > 0 ? top - numArgs : 0);
        return 0;
    }
    if (numResults <= 0) {
        lua_settop(_state, top - numArgs > 0 ? top - numArgs : 0);
        return 0;
    }
    // Skipped values leave no placeholder: results 1, nil, "a" are stored as "a", 1, so a position
    // in the array does not always match a position in the return list.
    for (int i = 0; i < numResults; ++i) {
        int index = -1 - i;
        switch (lua_type(_state, index)) {
        case LUA_TBOOLEAN:
            results.addObject(__Bool::create(lua_toboolean(_state, index) != 0));
            break;
        case LUA_TNUMBER:
            results.addObject(__Double::create(lua_tonumber(_state, index)));
            break;
        case LUA_TSTRING:
            results.addObject(__String::create(lua_tostring(_state, index)));
            break;
        case LUA_TUSERDATA: {
            // The userdata block is read as holding a pointer to a Ref, so a handler may return
            // only userdata built that way. Light userdata is another Lua type and falls to the
            // default case.
            auto** slot = static_cast<Ref**>(lua_touserdata(_state, index));
            if (slot != nullptr && *slot != nullptr) results.addObject(*slot);
            break;
        }
        default:
            break;  // nil and tables have no boxed form; skipped
        }
    }
    lua_settop(_state, top - numArgs > 0 ? top - numArgs : 0);
    return 1;
}

int LuaStack::executeHandlerWithResults(int handler, int numArgs, int numResults,
                                        const std::function<void(lua_State*, int)>& reader) {
    // As in executeHandlerCollectResults, a missing function counts as success and leaves the
    // arguments on the stack.
    if (!pushHandlerFunction(handler)) return 1;
    if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
    bool engineReports = false;
    int traceback = insertTraceback(numArgs, &engineReports);
    ++_callDepth;
    int error = lua_pcall(_state, numArgs, numResults, traceback);
    --_callDepth;
    if (error != 0) {
        noteCallError(engineReports, error);
        lua_pop(_state, 2);
        return 0;
    }
    // The reader has to pop exactly numResults values, because the pop that follows takes whatever
    // is then on top to be the message handler.
    if (numResults > 0 && reader) reader(_state, numResults);
    lua_pop(_state, 1);  // the message handler, once the reader popped the results
    return 1;
}

bool LuaStack::handleAssert(const char* message) {
    // lua_error needs an enclosing protected call to jump to; without one Lua calls its panic
    // function and the program ends. Code after lua_error is not reached.
    if (_callDepth == 0) return false;
    lua_pushfstring(_state, "ASSERT FAILED ON LUA EXECUTE: %s", message ? message : "unknown");
    lua_error(_state);
    return true;
}

void LuaStack::setCipherKeyAndSign(const char* key, int keyLength, const char* sign, int signLength) {
    // The previous copies are freed first, also when the new arguments are rejected, so invalid
    // input switches the cipher off and leaves no old key behind.
    clearCipherKeyAndSign();
    if (key == nullptr || sign == nullptr || keyLength <= 0 || signLength <= 0) {
        _cipherEnabled = false;
        return;
    }
    _cipherKey = static_cast<unsigned char*>(std::malloc(keyLength));
    _cipherSign = static_cast<unsigned char*>(std::malloc(signLength));
    // Copied by length and without a terminator, so key and sign may contain zero bytes.
    std::memcpy(_cipherKey, key, keyLength);
    std::memcpy(_cipherSign, sign, signLength);
    _cipherKeyLength = keyLength;
    _cipherSignLength = signLength;
    _cipherEnabled = true;
}

// free accepts null, so this may run repeatedly or before a key was set. _cipherEnabled is left
// alone; loadChunk tests _cipherSign as well and treats scripts as plain once it is null.
void LuaStack::clearCipherKeyAndSign() {
    std::free(_cipherKey);
    std::free(_cipherSign);
    _cipherKey = nullptr;
    _cipherSign = nullptr;
    _cipherKeyLength = 0;
    _cipherSignLength = 0;
}

int LuaStack::loadChunk(lua_State* L, const char* bytes, int size, const char* chunkName) {
    // The size is compared first so that memcmp does not read past the end of a script shorter
    // than the sign.
    bool signed_ = _cipherEnabled && _cipherSign != nullptr && size >= _cipherSignLength &&
                   std::memcmp(bytes, _cipherSign, _cipherSignLength) == 0;
    // A script without the sign loads as it stands even with the cipher enabled, so plain and
    // enciphered files can be mixed.
    if (!signed_) return luaL_loadbuffer(L, bytes, size, chunkName);

    // Only the bytes after the sign are deciphered: 100 bytes with a sign of 5 leave 95.
    unsigned plainLength = 0;
    unsigned char* plain = xxteaDecipher(reinterpret_cast<const unsigned char*>(bytes) + _cipherSignLength,
                                         static_cast<unsigned>(size - _cipherSignLength), _cipherKey,
                                         static_cast<unsigned>(_cipherKeyLength), &plainLength);
    if (plain == nullptr) {
        // A wrong key or a damaged file must not run as an empty script.
        lua_pushfstring(L, "cannot decipher script '%s': wrong key or damaged file", chunkName ? chunkName : "?");
        return LUA_ERRFILE;
    }
    int result = luaL_loadbuffer(L, reinterpret_cast<const char*>(plain), plainLength, chunkName);
    // luaL_loadbuffer has finished reading the buffer when it returns, so the plain text can be
    // freed whether or not it compiled.
    std::free(plain);
    return result;
}

int register_script_modules(lua_State* L) {
    // Optional modules, in launch order; those not built yet keep their place here.
    open_simpleaudio_bindings(L);
    open_network_bindings(L);
    open_scenebuilder_bindings(L);
    open_studio_bindings(L);
    open_ui_bindings(L);
    open_extension_bindings(L);
    open_spine_bindings(L);
    open_3d_bindings(L);
    open_audioengine_bindings(L);
    open_physics3d_bindings(L);
    open_navmesh_bindings(L);
    // This requires "socket.core", which resolves through the package.preload entry set by
    // open_network_bindings, so it has to come after that call.
    open_socket_core(L);
    // init already ran this, but before the modules above were opened, so it is run again once
    // they are in place.
    toluafix_install_fast_index(L);
    // Scripts reach each class's collection event and collector in its table.
    luaconv_guard_collection_events(L);
    return 1;
}

} // namespace tessera
