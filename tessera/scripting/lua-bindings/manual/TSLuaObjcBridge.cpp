/*
 * Lets Lua call class methods that C++ has registered by class name and selector. A script call
 * goes through bridgeCallStaticMethod, which finds the method, turns the table argument into a
 * BridgeDictionary, invokes the method and returns either true and the result or false and a
 * negative code. Functions in the table travel as integer ids, backed by two tables in the Lua
 * registry that hold ids and retain counts. Native code later pushes or releases a function by its
 * id, which works only between register_luaobjcbridge and luaobjcbridge_forget_state, because
 * those calls use the remembered state.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaObjcBridge.h"

#include <cmath>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "tessera/core/TSLog.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

namespace tessera {

namespace {

// Maps function to id. Having the function as the key also keeps it from being collected while it
// is retained.
constexpr const char* kBridgeFunctionIds = "lua_bridge_function_id";
// Maps id to retain count; an id without a number here counts as released.
constexpr const char* kBridgeFunctionRetains = "lua_bridge_function_id_retain";

// The id-based calls take no lua_State and use this one. Coroutines share the registry with their
// main state, so a function retained from a coroutine is found here too.
lua_State* s_bridgeState = nullptr;
// Incremented before use, so the first id is 1. It is not reset when a state is registered.
int s_bridgeNextId = 0;

struct BridgeClassEntry {
    struct Method {
        std::string returnType;
        BridgeMethod function;
    };
    // Keyed by the full selector, including the trailing colon of a method that takes a table.
    std::map<std::string, Method> classMethods;
    std::vector<std::string> instanceSelectors;
};

std::map<std::string, BridgeClassEntry>& bridgeClasses() {
    // Built on first use, so classes can be registered from static initializers in any order.
    static std::map<std::string, BridgeClassEntry> classes;
    return classes;
}

// A number that is a whole value inside the 64-bit range travels as an integer.
BridgeValue bridgeNumberValue(double value) {
    // 3.0 becomes the integer 3, while 2.5 and 1e300 stay doubles. The upper bound is strict
    // because 2^63 itself does not fit in int64_t.
    if (std::isfinite(value) && value == std::floor(value) && value >= -9.2233720368547758e18 &&
        value < 9.2233720368547758e18) {
        return BridgeValue::integer(static_cast<int64_t>(value));
    }
    return BridgeValue::number(value);
}

// Pushes the registry table `name`, creating it empty the first time.
void bridgePushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        // Consumes the name and the table's copy, so in either case exactly one value, the table,
        // is left for the caller.
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

void bridgePushValue(lua_State* L, const BridgeValue& value);

void bridgePushDictionary(lua_State* L, const BridgeDictionary& dictionary) {
    lua_newtable(L);
    for (const auto& entry : dictionary.entries()) {
        lua_pushstring(L, entry.first.c_str());
        // Nested dictionaries recurse through here. A nil value leaves its key absent from the Lua
        // table.
        bridgePushValue(L, entry.second);
        lua_rawset(L, -3);
    }
}

// An object result, converted the way the platform's objects reach Lua.
void bridgePushValue(lua_State* L, const BridgeValue& value) {
    switch (value.kind()) {
    case BridgeValue::Kind::NIL: lua_pushnil(L); break;
    case BridgeValue::Kind::BOOLEAN: lua_pushboolean(L, value.toBool() ? 1 : 0); break;
    // Unlike BOOLEAN this reaches Lua as 1 or 0, and Lua treats 0 as true, so scripts must compare
    // the number.
    case BridgeValue::Kind::CHAR: lua_pushnumber(L, value.toBool() ? 1 : 0); break;
    // Where lua_Number is a double, integers beyond 2^53 lose exactness: 9007199254740993 arrives
    // as 9007199254740992.
    case BridgeValue::Kind::INTEGER: lua_pushnumber(L, static_cast<lua_Number>(value.toInt64())); break;
    case BridgeValue::Kind::NUMBER: lua_pushnumber(L, value.toDouble()); break;
    case BridgeValue::Kind::STRING:
    case BridgeValue::Kind::OBJECT: {
        const std::string text = value.toString();
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case BridgeValue::Kind::DICTIONARY: bridgePushDictionary(L, value.toDictionary()); break;
    }
}

// The dictionary of a table argument. False when a key has no text (a table as key):
// the runtime refuses such a key with an exception.
bool bridgeDictionaryFromTable(lua_State* L, int index, BridgeDictionary* out) {
    // The index must be absolute, since the key and value pushed during the walk would shift a
    // relative one.
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // The key is converted on a copy: converting it in place would break lua_next.
        lua_pushvalue(L, -2);
        size_t length = 0;
        const char* key = lua_tolstring(L, -1, &length);
        if (key == nullptr) {
            // Drops the key's copy, the value and the key, which restores the stack to its height
            // before the walk.
            lua_pop(L, 3);
            return false;
        }
        const std::string keyText(key, length);
        lua_pop(L, 1);
        switch (lua_type(L, -1)) {
        // Number keys become text, so keys 1 and "1" both land on "1" and the one visited last
        // wins.
        case LUA_TBOOLEAN: out->set(keyText, BridgeValue::boolean(lua_toboolean(L, -1) != 0)); break;
        case LUA_TNUMBER: out->set(keyText, bridgeNumberValue(lua_tonumber(L, -1))); break;
        case LUA_TSTRING: {
            size_t textLength = 0;
            const char* text = lua_tolstring(L, -1, &textLength);
            out->set(keyText, BridgeValue::string(std::string(text, textLength)));
            break;
        }
        case LUA_TFUNCTION:
            // Adds one retain for this entry; the receiver of the id balances it with
            // releaseFunctionById.
            out->set(keyText, BridgeValue::integer(LuaBridge::retainFunction(L, -1, nullptr)));
            break;
        default: break;  // tables, userdata and the rest are left out
        }
        // Removes just the value, because lua_next needs the key to continue.
        lua_pop(L, 1);
    }
    return true;
}

// Steps 2 to 5: the class, the selector and the class method; null with the failure code.
const BridgeClassEntry::Method* bridgeFindMethod(const std::string& className, const std::string& selector,
                                                 int* code) {
    auto found = bridgeClasses().find(className);
    if (found == bridgeClasses().end()) {
        *code = -2;
        return nullptr;
    }
    // Any non-empty name is a selector; only the class's own class methods answer it.
    if (selector.empty()) {
        *code = -3;
        return nullptr;
    }
    auto method = found->second.classMethods.find(selector);
    if (method == found->second.classMethods.end()) {
        *code = -5;
        return nullptr;
    }
    // Points into the registry's map: registering other methods leaves it valid, unregisterClass
    // does not.
    return &method->second;
}

// Step 8, with the runtime's exceptions caught (step 10).
void bridgeInvoke(const BridgeClassEntry::Method& method, const BridgeDictionary* args, BridgeRegistry::Call* call) {
    try {
        // A method registered with an empty function still counts as a successful call and gives a
        // default value.
        call->result = method.function ? method.function(args) : BridgeValue();
    } catch (const std::exception& e) {
        log("EXCEPTION THROW: %s", e.what());
        call->code = -4;
        return;
    }
    // Set only after the method has returned, so a call that threw carries no return type.
    call->ok = true;
    call->returnType = method.returnType;
}

int bridgeCallStaticMethod(lua_State* L) {
    // Exactly three arguments are required, even for a method without parameters; the third may
    // then be nil. Numbers also pass lua_isstring.
    if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) {
        lua_pushboolean(L, 0);
        lua_pushinteger(L, -1);
        return 2;
    }
    BridgeRegistry::Call call;
    {
        const std::string className = lua_tostring(L, 1);
        std::string selector = lua_tostring(L, 2);
        const bool hasTable = lua_istable(L, 3);
        // "add" with a table looks up "add:", and with anything else in third place it looks up
        // "add".
        if (hasTable) selector += ":";
        // The method is found before the table is read, so a failed call retains no function.
        const BridgeClassEntry::Method* method = bridgeFindMethod(className, selector, &call.code);
        BridgeDictionary args;
        if (method == nullptr) {
            // the code says why
        } else if (hasTable && !bridgeDictionaryFromTable(L, 3, &args)) {
            log("EXCEPTION THROW: *** setObjectForKey: key cannot be nil");
            call.code = -4;
        } else {
            bridgeInvoke(*method, hasTable ? &args : nullptr, &call);
        }
    }
    // Clears the arguments and also whatever the method left if it ran on this state, such as the
    // two values pushFunctionById leaves behind.
    lua_settop(L, 0);
    if (!call.ok) {
        lua_pushboolean(L, 0);
        lua_pushinteger(L, call.code);
        return 2;
    }
    lua_pushboolean(L, 1);
    const std::string& type = call.returnType;
    // The declared return type picks the conversion, not the kind of the value: an integer 5 from
    // a method declared kBool reaches Lua as true.
    if (type.empty()) {
        lua_pushnil(L);
    } else if (type == bridgetype::kObject) {
        bridgePushValue(L, call.result);
    } else if (type == bridgetype::kChar || type == bridgetype::kBool) {
        lua_pushboolean(L, call.result.toBool() ? 1 : 0);
    } else if (type == bridgetype::kInt) {
        lua_pushinteger(L, call.result.toInt());
    } else if (type == bridgetype::kFloat) {
        // Narrowed to float first, so 0.1 arrives as about 0.10000000149.
        lua_pushnumber(L, static_cast<float>(call.result.toDouble()));
    } else {
        // The call itself succeeded, so the script still gets true, followed by nil.
        log("not support return type = %s", type.c_str());
        lua_pushnil(L);
    }
    return 2;
}

} // namespace

// ---- BridgeDictionary and BridgeValue ----

void BridgeDictionary::set(const std::string& key, BridgeValue value) {
    for (auto& entry : _entries) {
        if (entry.first == key) {
            // Replacing keeps the entry's original position; new keys go to the end.
            entry.second = std::move(value);
            return;
        }
    }
    _entries.emplace_back(key, std::move(value));
}

const BridgeValue* BridgeDictionary::find(const std::string& key) const {
    for (const auto& entry : _entries) {
        // Points at the stored value itself, so finish with it before changing or destroying the
        // dictionary.
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

size_t BridgeDictionary::size() const { return _entries.size(); }

BridgeValue BridgeValue::boolean(bool value) {
    BridgeValue v;
    v._kind = Kind::BOOLEAN;
    v._integer = value ? 1 : 0;
    return v;
}

BridgeValue BridgeValue::character(bool value) {
    // Stored like a boolean; the separate kind is what makes it reach Lua as a number.
    BridgeValue v = boolean(value);
    v._kind = Kind::CHAR;
    return v;
}

BridgeValue BridgeValue::integer(int64_t value) {
    BridgeValue v;
    v._kind = Kind::INTEGER;
    v._integer = value;
    return v;
}

BridgeValue BridgeValue::number(double value) {
    BridgeValue v;
    v._kind = Kind::NUMBER;
    v._number = value;
    return v;
}

BridgeValue BridgeValue::string(const std::string& value) {
    BridgeValue v;
    v._kind = Kind::STRING;
    v._text = value;
    return v;
}

BridgeValue BridgeValue::dictionary(const BridgeDictionary& value) {
    BridgeValue v;
    v._kind = Kind::DICTIONARY;
    v._dictionary = value;
    return v;
}

BridgeValue BridgeValue::object(const std::string& description) {
    BridgeValue v;
    v._kind = Kind::OBJECT;
    v._text = description;
    return v;
}

int64_t BridgeValue::toInt64() const {
    switch (_kind) {
    case Kind::BOOLEAN:
    case Kind::CHAR:
    case Kind::INTEGER: return _integer;
    case Kind::NUMBER:
        // Casting a double outside the target's range is undefined, so these give 0, as do NaN and
        // exactly -2^63. Others are cut towards zero: -2.7 gives -2.
        if (!std::isfinite(_number) || std::fabs(_number) >= 9.2233720368547758e18) return 0;
        return static_cast<int64_t>(_number);
    // Reads leading digits: "12abc" gives 12 and "abc" gives 0. Values too large stop at the
    // 64-bit limits.
    case Kind::STRING: return std::strtoll(_text.c_str(), nullptr, 10);
    default: return 0;
    }
}

double BridgeValue::toDouble() const {
    switch (_kind) {
    case Kind::NUMBER: return _number;
    case Kind::STRING: return std::strtod(_text.c_str(), nullptr);
    default: return static_cast<double>(toInt64());
    }
}

bool BridgeValue::toBool() const {
    switch (_kind) {
    // Tested without conversion, since 0.5 is true here but toInt64 would cut it to 0.
    case Kind::NUMBER: return _number != 0;
    // Goes by the leading integer, so "2" is true, while "0.5" and "true" are both false.
    case Kind::STRING: return toInt64() != 0;
    default: return toInt64() != 0;
    }
}

std::string BridgeValue::toString() const {
    switch (_kind) {
    case Kind::STRING:
    case Kind::OBJECT: return _text;
    case Kind::BOOLEAN:
    case Kind::CHAR:
    case Kind::INTEGER: return std::to_string(_integer);
    case Kind::NUMBER: {
        char buffer[32];
        // Seventeen digits are enough to read the same double back, so 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.17g", _number);
        return buffer;
    }
    // Nil and dictionaries have no text form.
    default: return std::string();
    }
}

// ---- BridgeRegistry ----

void BridgeRegistry::registerClassMethod(const std::string& className, const std::string& selector,
                                         const std::string& returnType, const BridgeMethod& method) {
    // Creates the class on first use; registering the same selector again replaces the earlier
    // method.
    bridgeClasses()[className].classMethods[selector] = {returnType, method};
}

void BridgeRegistry::registerInstanceMethod(const std::string& className, const std::string& selector) {
    // This also makes the class known, so calling such a selector on the class fails with -5
    // rather than -2.
    bridgeClasses()[className].instanceSelectors.push_back(selector);
}

void BridgeRegistry::unregisterClass(const std::string& className) { bridgeClasses().erase(className); }

bool BridgeRegistry::hasClass(const std::string& className) {
    return bridgeClasses().find(className) != bridgeClasses().end();
}

BridgeRegistry::Call BridgeRegistry::call(const std::string& className, const std::string& selector,
                                          const BridgeDictionary* args) {
    Call call;
    // The selector is used as given: C++ callers write the trailing colon themselves, and args may
    // reach the method as null.
    const BridgeClassEntry::Method* method = bridgeFindMethod(className, selector, &call.code);
    if (method != nullptr) bridgeInvoke(*method, args, &call);
    return call;
}

// ---- LuaBridge ----

int LuaBridge::retainFunction(lua_State* L, int index, int* retainCount) {
    // The pushes below would shift a relative index, so it is made absolute; the registry index
    // and the pseudo-indices below it stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    const int top = lua_gettop(L);
    bridgePushRegistryTable(L, kBridgeFunctionIds);      // top + 1
    bridgePushRegistryTable(L, kBridgeFunctionRetains);  // top + 2
    lua_pushvalue(L, index);
    lua_rawget(L, top + 1);
    int id = 0;
    if (lua_isnumber(L, -1)) {
        // A function already known keeps its id: retaining it twice gives the same id with counts
        // 1 and then 2.
        id = static_cast<int>(lua_tointeger(L, -1));
    } else {
        id = ++s_bridgeNextId;
        lua_pushvalue(L, index);
        lua_pushinteger(L, id);
        lua_rawset(L, top + 1);
    }
    lua_pop(L, 1);
    lua_rawgeti(L, top + 2, id);
    const int count = (lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : 0) + 1;
    lua_pop(L, 1);
    lua_pushinteger(L, count);
    lua_rawseti(L, top + 2, id);
    lua_settop(L, top);
    if (retainCount != nullptr) *retainCount = count;
    return id;
}

int LuaBridge::pushFunctionById(int id) {
    lua_State* L = s_bridgeState;
    if (L == nullptr) return 0;
    const int top = lua_gettop(L);
    lua_pushstring(L, kBridgeFunctionIds);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    // The table is keyed by function, so finding an id means walking it. The retain count is not
    // touched.
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_isnumber(L, -1) && static_cast<int>(lua_tonumber(L, -1)) == id) {
            lua_pop(L, 1);  // the function stays on top, the table below it
            return -1;
        }
        lua_pop(L, 1);
    }
    // The id was not found, so the table is dropped; callers clean up the stack only after a
    // non-zero result.
    lua_settop(L, top);
    return 0;
}

int LuaBridge::releaseFunctionById(int id) {
    lua_State* L = s_bridgeState;
    if (L == nullptr) return 0;
    const int top = lua_gettop(L);
    lua_pushstring(L, kBridgeFunctionIds);
    lua_rawget(L, LUA_REGISTRYINDEX);  // top + 1
    lua_pushstring(L, kBridgeFunctionRetains);
    lua_rawget(L, LUA_REGISTRYINDEX);  // top + 2
    if (!lua_istable(L, top + 1) || !lua_istable(L, top + 2)) {
        lua_settop(L, top);
        // The result is the number of retains left, so 0 is returned both for an unknown id and
        // after the last release.
        return 0;
    }
    lua_rawgeti(L, top + 2, id);
    if (!lua_isnumber(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    const int count = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (count > 1) {
        lua_pushinteger(L, count - 1);
        lua_rawseti(L, top + 2, id);
        lua_settop(L, top);
        // With a count of 2 this stores and returns 1, and the function stays reachable by its id.
        return count - 1;
    }
    lua_pushnil(L);
    // The last retain is gone, so the count is erased first and the function's own entry after it.
    lua_rawseti(L, top + 2, id);
    lua_pushnil(L);
    while (lua_next(L, top + 1) != 0) {
        if (lua_isnumber(L, -1) && static_cast<int>(lua_tonumber(L, -1)) == id) {
            lua_pop(L, 1);
            lua_pushnil(L);
            // Uses the key that lua_next left on the stack. The registry then no longer holds the
            // function, and retaining it again later gives it a new id.
            lua_rawset(L, top + 1);
            break;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return 0;
}

void luaobjcbridge_forget_state(lua_State* L) {
    // Compared first, because another state may have registered since and must keep working.
    if (s_bridgeState == L) s_bridgeState = nullptr;
}

LuaStack* LuaBridge::getStack() { return LuaEngine::getInstance()->getLuaStack(); }

int register_luaobjcbridge(lua_State* L) {
    // The latest registration wins: ids handed out under an earlier state are looked up in this
    // one from now on.
    s_bridgeState = L;
    lua_newtable(L);
    lua_pushcfunction(L, bridgeCallStaticMethod);
    lua_setfield(L, -2, "callStaticMethod");
    lua_setglobal(L, "LuaObjcBridge");
    return 0;
}

} // namespace tessera
