#pragma once
// The scripts' road to the shell's class methods: the global "LuaObjcBridge" with
// "callStaticMethod", a registry of the shell classes and class methods it may reach,
// and the small registry of bridge function ids (a second id space, separate from
// the handler ids that engine objects hold).
//
// Only classes and methods registered here are reachable: a script names a class and a
// method, never an arbitrary symbol of the process.

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct lua_State;

namespace tessera {

class LuaStack;
class BridgeValue;

// A dictionary argument or result in the order its pairs were added; setting a key
// that is there already replaces its value in place.
class BridgeDictionary {
public:
    void set(const std::string& key, BridgeValue value);
    // Null when the key is absent.
    const BridgeValue* find(const std::string& key) const;
    const std::vector<std::pair<std::string, BridgeValue>>& entries() const { return _entries; }
    size_t size() const;

private:
    std::vector<std::pair<std::string, BridgeValue>> _entries;
};

// One value on the platform side of the bridge. Integral numbers travel as 64-bit
// integers and the others as doubles, so ids and time stamps above 2^24 arrive exactly.
class BridgeValue {
public:
    // CHAR is a boolean stored as a char: it reaches Lua as the number 1 or 0.
    enum class Kind { NIL, BOOLEAN, CHAR, INTEGER, NUMBER, STRING, DICTIONARY, OBJECT };

    BridgeValue() = default;
    static BridgeValue boolean(bool value);
    static BridgeValue character(bool value);
    static BridgeValue integer(int64_t value);
    static BridgeValue number(double value);
    static BridgeValue string(const std::string& value);
    static BridgeValue dictionary(const BridgeDictionary& value);
    // Any other object: it reaches Lua as its description text.
    static BridgeValue object(const std::string& description);

    Kind kind() const { return _kind; }
    bool isNil() const { return _kind == Kind::NIL; }
    // Numbers, booleans and numeric texts read as numbers; anything else reads as 0.
    int64_t toInt64() const;
    int toInt() const { return static_cast<int>(toInt64()); }
    double toDouble() const;
    bool toBool() const;
    // The text of a string, the description of an object, a number written out; "" for nil.
    std::string toString() const;
    const BridgeDictionary& toDictionary() const { return _dictionary; }

private:
    Kind _kind = Kind::NIL;
    int64_t _integer = 0;
    double _number = 0;
    std::string _text;
    BridgeDictionary _dictionary;
};

// What a class method throws for the platform runtime's exceptions: the bridge call then
// ends as (false, -4) with "EXCEPTION THROW: <description>" in the log.
class BridgeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `args` is null for a method called without a table (its name has no ":").
using BridgeMethod = std::function<BridgeValue(const BridgeDictionary* args)>;

// Return type codes of the runtime's method signatures: "" no result, "@" an object,
// "c" and "B" booleans, "i" an int, "f" a float; any other code is not supported.
namespace bridgetype {
constexpr const char* kVoid = "";
constexpr const char* kObject = "@";
constexpr const char* kChar = "c";
constexpr const char* kBool = "B";
constexpr const char* kInt = "i";
constexpr const char* kFloat = "f";
} // namespace bridgetype

// The shell classes scripts may call, with their class and instance methods. Main thread only.
class BridgeRegistry {
public:
    // `selector` is the full name, with the ":" of a method taking a dictionary.
    static void registerClassMethod(const std::string& className, const std::string& selector,
                                    const std::string& returnType, const BridgeMethod& method);
    // Instance methods are never called through the bridge, but their names are selectors.
    static void registerInstanceMethod(const std::string& className, const std::string& selector);
    static void unregisterClass(const std::string& className);
    static bool hasClass(const std::string& className);

    // (ok, code) as callStaticMethod reports it; on success `result` is the value to push.
    struct Call {
        bool ok = false;
        int code = 0;
        std::string returnType;
        BridgeValue result;
    };
    static Call call(const std::string& className, const std::string& selector, const BridgeDictionary* args);
};

// The bridge function ids: Lua function -> id in "lua_bridge_function_id", id -> retain
// count in "lua_bridge_function_id_retain". Ids count from 1 for the process.
class LuaBridge {
public:
    // Gives the function at `index` an id (or finds its own) and retains it once.
    static int retainFunction(lua_State* L, int index, int* retainCount);
    // Pushes the function with `id` above the id table and returns -1; 0 with the stack
    // unchanged when there is none.
    static int pushFunctionById(int id);
    // The new retain count; 0 once the id is gone or when it was not there.
    static int releaseFunctionById(int id);
    static LuaStack* getStack();
};

// Registers "LuaObjcBridge" and remembers `L` for the function ids. Part of LuaStack::init.
int register_luaobjcbridge(lua_State* L);
// The stack that owns `L` is closing: function ids are gone with it.
void luaobjcbridge_forget_state(lua_State* L);

} // namespace tessera
