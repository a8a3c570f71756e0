#pragma once
// The script binding of UtilityExtension: class "UtilityExtension" in module "ts".

struct lua_State;

namespace tessera {
// Registers the class when "_G" is a table; always 1. Called at launch after the
// optional modules.
int registerUtilityExtension(lua_State* L);
} // namespace tessera
