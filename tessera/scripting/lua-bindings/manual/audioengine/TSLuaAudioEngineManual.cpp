/*
 * Adds hand-written members to the generated audio classes: accessors that reach a profile's C++
 * fields, and a finish callback that carries a Lua function into a C++ closure. An opener first
 * checks for the global table, then runs the generated registration and after it the manual one,
 * which looks up class tables by name and skips a class it cannot find. The accessors take the
 * object at index 1 and an assigned value at index 2, and return quietly when the object is null.
 */
#include "tessera/scripting/lua-bindings/manual/audioengine/TSLuaAudioEngineManual.h"

#include <climits>
#include <string>

#include "tessera/audio/TSAudioEngine.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

using tessera::experimental::AudioEngine;
using tessera::experimental::AudioProfile;

namespace {

const char* const kAudioProfileType = "tsexp.AudioProfile";
const char* const kAudioEngineType = "tsexp.AudioEngine";

AudioProfile* audioProfileSelf(lua_State* L) { return static_cast<AudioProfile*>(tolua_tousertype(L, 1, nullptr)); }

int lua_tessera_audioengine_AudioProfile_get_name(lua_State* L) {
    AudioProfile* self = audioProfileSelf(L);
    if (self == nullptr) return 0;
    // The explicit length keeps zero bytes inside the name, where a plain C string push would stop
    // at the first.
    lua_pushlstring(L, self->name.data(), self->name.size());
    return 1;
}

int lua_tessera_audioengine_AudioProfile_set_name(lua_State* L) {
    AudioProfile* self = audioProfileSelf(L);
    if (self == nullptr || lua_gettop(L) != 2) return 0;
    // A value without a text form (nil, a table, a boolean) leaves the name as it was.
    const char* text = tolua_tostring(L, 2, nullptr);
    if (text != nullptr) self->name = text;
    return 0;
}

int lua_tessera_audioengine_AudioProfile_get_maxInstances(lua_State* L) {
    AudioProfile* self = audioProfileSelf(L);
    if (self == nullptr) return 0;
    lua_pushnumber(L, lua_Number(self->maxInstances));
    return 1;
}

int lua_tessera_audioengine_AudioProfile_set_maxInstances(lua_State* L) {
    AudioProfile* self = audioProfileSelf(L);
    if (self == nullptr || lua_gettop(L) != 2) return 0;
    double value = tolua_tonumber(L, 2, 0);
    // Truncated; out of the unsigned range it stops at the nearer end.
    if (!(value > 0.0)) value = 0.0;
    // The negated test above also turns NaN into 0. Both limits come before the cast because
    // converting a double outside the unsigned range is undefined: -3 gives 0, 2.9 gives 2 and
    // 1e12 gives UINT_MAX.
    if (value > double(UINT_MAX)) value = double(UINT_MAX);
    self->maxInstances = static_cast<unsigned int>(value);
    return 0;
}

int lua_tessera_audioengine_AudioProfile_get_minDelay(lua_State* L) {
    AudioProfile* self = audioProfileSelf(L);
    if (self == nullptr) return 0;
    lua_pushnumber(L, self->minDelay);
    return 1;
}

int lua_tessera_audioengine_AudioProfile_set_minDelay(lua_State* L) {
    AudioProfile* self = audioProfileSelf(L);
    if (self == nullptr || lua_gettop(L) != 2) return 0;
    self->minDelay = tolua_tonumber(L, 2, 0);
    return 0;
}

int lua_tessera_audioengine_AudioEngine_setFinishCallback(lua_State* L) {
    // Index 1 is the class the method was called on, so it is not counted.
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d\n ",
                          "tsexp.AudioEngine:setFinishCallback", argc, 2);
    }
    int32_t audioID = 0;
    if (!luaconv_read_int32(L, 2, &audioID, "lua_tessera_audioengine_AudioEngine_setFinishCallback") ||
        !lua_isfunction(L, 3)) {
        tolua_error(L, "invalid arguments in function 'lua_tessera_audioengine_AudioEngine_setFinishCallback'",
                    nullptr);
        return 0;
    }
    // Held only by the closure; released after its one call.
    const int handler = toluafix_store_function(L, 3);
    // The closure outlives this call, so it copies the integer id and asks the engine for its
    // stack when the sound ends, instead of keeping L.
    AudioEngine::setFinishCallback(audioID, [handler](int id, const std::string& filePath) {
        tessera::LuaEngine* engine = tessera::LuaEngine::getInstance();
        tessera::LuaStack* stack = engine->getLuaStack();
        stack->pushInt(id);
        stack->pushString(filePath.c_str(), int(filePath.size()));
        // The 2 must match the values pushed just before: the audio id, then the file path.
        stack->executeHandler(handler, 2);
        // Must follow the call, which finds the function through this id.
        engine->removeScriptHandler(handler);
    });
    return 0;
}

// Pushes the class table of a registered Lua type; false (nothing pushed) when absent.
bool audioEnginePushClass(lua_State* L, const char* type) {
    // On success the table stays on top, where tolua_variable and tolua_function write into it;
    // the caller pops it.
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// Runs `open` when "_G" is a table; the stack is left as it was.
int audioEngineOpenIfGlobals(lua_State* L, int (*open)(lua_State*)) {
    if (L == nullptr) return 1;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) open(L);
    // Takes off only the value of lua_getglobal, so the function passed as open must leave the
    // stack level itself.
    lua_pop(L, 1);
    return 1;
}

// The order matters: the manual step finds nothing to extend until the generated one has made the
// classes.
int audioEngineOpenModule(lua_State* L) {
    tessera::register_all_tessera_audioengine(L);
    tessera::register_audioengine_manual(L);
    return 1;
}

} // namespace

namespace tessera {

int register_audioengine_manual(lua_State* L) {
    if (L == nullptr) return 0;
    if (audioEnginePushClass(L, kAudioProfileType)) {
        tolua_variable(L, "name", lua_tessera_audioengine_AudioProfile_get_name,
                       lua_tessera_audioengine_AudioProfile_set_name);
        tolua_variable(L, "maxInstances", lua_tessera_audioengine_AudioProfile_get_maxInstances,
                       lua_tessera_audioengine_AudioProfile_set_maxInstances);
        tolua_variable(L, "minDelay", lua_tessera_audioengine_AudioProfile_get_minDelay,
                       lua_tessera_audioengine_AudioProfile_set_minDelay);
        lua_pop(L, 1);
    }
    // Handled apart from the profile class, so one missing class does not keep the other from its
    // additions.
    if (audioEnginePushClass(L, kAudioEngineType)) {
        tolua_function(L, "setFinishCallback", lua_tessera_audioengine_AudioEngine_setFinishCallback);
        lua_pop(L, 1);
    }
    return 1;
}

int open_simpleaudio_bindings(lua_State* L) { return audioEngineOpenIfGlobals(L, register_all_tessera_simpleaudio); }

int open_audioengine_bindings(lua_State* L) { return audioEngineOpenIfGlobals(L, audioEngineOpenModule); }

} // namespace tessera
