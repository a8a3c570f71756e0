#pragma once
// The audio modules' openers and their hand-written additions: "ts.SimpleAudioEngine"
// (generated only) and "tsexp.AudioEngine" with "tsexp.AudioProfile", to which this adds
// the profile's fields ("name", "maxInstances", "minDelay") and "setFinishCallback".

struct lua_State;

namespace tessera {

// Each registers only when the global "_G" is a table; both return 1 and leave the
// stack as they found it.
int open_simpleaudio_bindings(lua_State* L);
int open_audioengine_bindings(lua_State* L);

// The additions alone, on classes already registered; does nothing without a state.
int register_audioengine_manual(lua_State* L);

} // namespace tessera
