#pragma once
// The package loader that `require` asks first: ".luac" then ".lua" for every
// package.path entry, deciphering scripts that carry the cipher sign.

#include <string>

extern "C" {
#include <lua.h>
}

namespace tessera {

// package.loaders entry: 1 with the compiled chunk (or the compiler's message) pushed
// when a file was found, 0 when none was.
int luahost_script_loader(lua_State* L);

// Whether the loader would load the module, compiling it without running it: empty when
// it would, otherwise one line naming the file (or the names looked for) and why not:
// not found, empty or unreadable, cannot decipher, or the compiler's message.
std::string luahost_script_load_problem(lua_State* L, const char* module);

} // namespace tessera
