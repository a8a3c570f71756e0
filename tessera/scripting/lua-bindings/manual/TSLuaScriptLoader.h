#pragma once
// The package loader that `require` asks first: ".luac" then ".lua" for every
// package.path entry, deciphering scripts that carry the cipher sign.

extern "C" {
#include <lua.h>
}

namespace tessera {

// package.loaders entry: 1 with the compiled chunk (or the compiler's message) pushed
// when a file was found, 0 when none was.
int luahost_script_loader(lua_State* L);

} // namespace tessera
