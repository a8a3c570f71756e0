#pragma once
// The extension controls' colour record as a Lua table, in the verbs of
// TSLuaBasicConversions.h: an HsvColor is {h, s, v} (h in degrees, -1 when undefined;
// s and v from 0 to 1).

extern "C" {
#include <lua.h>
}

#include "tessera/extension/TSControlSupport.h"

// A table; missing fields read as 0.
bool luaconv_read_hsvcolor(lua_State* L, int index, tessera::extension::HsvColor* out,
                           const char* functionName = nullptr);
void luaconv_push_hsvcolor(lua_State* L, const tessera::extension::HsvColor& hsv);
