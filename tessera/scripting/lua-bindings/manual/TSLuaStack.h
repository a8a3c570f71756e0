#pragma once
// Owner of the program's one Lua state: every call from native code into Lua goes
// through here, as a protected call whose message handler is the script's
// "__G__TRACKBACK__" when it defines one. When it does not, the engine reports the
// error itself: one "[LUA-error]" log entry with the message, where it was raised and
// the traceback. Errors met while loading a script (it cannot be read or compiled, or a
// component's chunk raised) are logged whether or not the script has a handler, and
// the handler hears of them too. The log writes each distinct error once and then
// counts its repeats.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>
}

#include "tessera/core/TSRef.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaVariant.h"

namespace tessera {

class __Array;

class LuaStack : public Ref {
public:
    // Opens the state and registers the always-present bindings; autoreleased, the
    // caller retains. Null on failure.
    static LuaStack* create();
    bool init();
    ~LuaStack() override;

    lua_State* getLuaState() const { return _state; }

    // package.path becomes "<old>;<path>/?.lua".
    virtual void addSearchPath(const char* path);
    // Inserts `loader` at package.loaders[2]; null is ignored.
    virtual void addLoader(lua_CFunction loader);
    // Clears package.loaded[name] and requires it again; 1 for a null or empty name.
    virtual int reloadModule(const char* name);

    virtual void removeScriptObject(Ref* object);
    virtual void removeScriptHandler(int handler);
    // Stores the handler's function again under a new id; -1 when it holds none.
    virtual int duplicateScriptHandler(int handler);

    virtual int executeString(const char* code);
    // "m.lua" before "m.luac" when run by name; the full path is the chunk name.
    virtual int executeScriptFile(const char* path);
    virtual int executeGlobalFunction(const char* name);

    virtual void clearStack();
    virtual void pushInt(int value);
    virtual void pushFloat(float value);
    virtual void pushLong(long value);
    virtual void pushBoolean(bool value);
    virtual void pushString(const char* value);
    virtual void pushString(const char* value, int length);
    virtual void pushNil();
    // Pushes a tracked userdata of the object's most derived registered type,
    // `typeName` when the object's class is not registered.
    virtual void pushObject(Ref* object, const char* typeName);
    virtual void pushVariant(const LuaVariant& value);
    virtual void pushVariantDict(const LuaVariantDict& dict);
    virtual void pushVariantArray(const LuaVariantArray& array);
    // Pushes the handler's function; false (and nothing left pushed) when it is none.
    virtual bool pushHandlerFunction(int handler);

    // The function lies below the top numArgs values. Result: the returned number
    // (truncated), 0/1 for a boolean, 0 otherwise and on error.
    virtual int executeFunction(int numArgs);
    // Calls the handler with the numArgs values on the stack, then empties the stack.
    virtual int executeHandler(int handler, int numArgs);
    // Results are appended to `results` last first, as __Bool, __Double, __String or the
    // object a userdata holds. 1 on success (or no function), 0 on error or numResults <= 0.
    virtual int executeHandlerCollectResults(int handler, int numArgs, int numResults,
                                             __Array& results);
    // `reader` reads and pops the results. 1 on success or no function, 0 on error.
    virtual int executeHandlerWithResults(int handler, int numArgs, int numResults,
                                          const std::function<void(lua_State*, int)>& reader);

    // While a protected call runs, raises "ASSERT FAILED ON LUA EXECUTE: <message>" as a
    // Lua error (does not return); outside script calls returns false.
    virtual bool handleAssert(const char* message);

    // Enables the script cipher when key and sign are both non-empty; buffers are copied.
    virtual void setCipherKeyAndSign(const char* key, int keyLength, const char* sign, int signLength);
    virtual void clearCipherKeyAndSign();

    // Compiles a script buffer, deciphering it first when it carries the sign.
    // 0 with the function pushed, else a Lua error code with its message pushed;
    // LUA_ERRFILE when a signed script does not decipher.
    int loadChunk(lua_State* L, const char* bytes, int size, const char* chunkName);

    bool isCipherEnabled() const { return _cipherEnabled; }
    int getCallDepth() const { return _callDepth; }

    // Script errors since the state opened: those the protected calls caught, whoever
    // reported them, and those reportScriptError counted, repeats included. The player's
    // exit status. 64 bits: a game failing every frame for years does not wrap it to 0.
    std::int64_t getScriptErrorCount() const { return _scriptErrorCount; }
    // True when the script defines "__G__TRACKBACK__": runtime errors go to it, not the log.
    bool hasScriptTraceback();
    // Counts an error met while loading a script (one that cannot be found, read,
    // deciphered or compiled) and logs it as "[LUA-error] <text>", handler or not. The
    // script's "__G__TRACKBACK__", when defined, is called as well, with `message` (Lua's
    // own text of the error) or, when that is null, with `text`.
    void reportScriptError(const std::string& text, const char* message = nullptr);
    // Runs the chunk on top of the stack, without arguments, as the last step of loading
    // `what` (a script component): true with its numResults results pushed. An error it
    // raises reaches "__G__TRACKBACK__" as a runtime error would, and is logged besides as
    // "[LUA-error] <what>: <message and traceback>"; nothing is left pushed then.
    bool executeLoadingChunk(int numResults, const std::string& what);
    // Writes, for each remembered error repeated since its count was last written, how
    // many times it came again. The destructor does it too; a host that exits without
    // closing the state calls it before it goes.
    void flushErrorRepeats();
    // Test hook: sets the total, and the repeats of the error reported last (as already
    // told), so that tests reach large counts without raising that many errors.
    void presetErrorCountsForTesting(std::int64_t total, std::int64_t lastRepeats);

protected:
    LuaStack() = default;

private:
    // Pushes the message handler below the function at -(numArgs+1): "__G__TRACKBACK__"
    // when it is a function, else the engine's reporter (*engineReports set). Returns
    // its absolute index.
    int insertTraceback(int numArgs, bool* engineReports);
    // After a protected call failed with `status`, its error value on top: counts the
    // error and, when the engine's reporter made that value, logs it; logs the script's
    // handler failing too.
    void noteCallError(bool engineReports, int status);
    // Logs "[LUA-error] __G__TRACKBACK__ failed: <text>".
    void noteHandlerFailure(const char* text);
    // Message handler of a chunk run by executeLoadingChunk: calls the script's
    // "__G__TRACKBACK__", then makes the engine's report for the log.
    static int loadingMessageHandler(lua_State* L);
    // Logs one report. The same text as one of the last kRecentErrors distinct reports
    // (functions failing every frame, alone or in turn) is only counted; a short line
    // tells the count at 10, 100, 1000... repeats, when the text is forgotten, and at the
    // flush.
    void writeReport(const std::string& text);

    struct RecentError {
        std::string text;
        std::int64_t repeats = 0;  // times it came again after it was written
        std::int64_t written = 0;  // the repeats a count line has told so far
    };
    static constexpr size_t kRecentErrors = 16;
    void writeRepeats(RecentError& error);

    lua_State* _state = nullptr;
    int _callDepth = 0;
    int _reporterRef = 0;  // registry reference of the engine's message handler
    std::int64_t _scriptErrorCount = 0;
    std::vector<RecentError> _recentErrors;  // least recently reported first
    bool _cipherEnabled = false;
    unsigned char* _cipherKey = nullptr;  // malloc'd
    int _cipherKeyLength = 0;
    unsigned char* _cipherSign = nullptr;  // malloc'd
    int _cipherSignLength = 0;
};

// Opens the optional binding modules in launch order; returns 1.
int register_script_modules(lua_State* L);

} // namespace tessera
