#pragma once
// Hand-written additions to the tile-map and text-field classes: results the generator
// cannot shape (a GID with its flags), a table of GIDs, and text insertion bounded by
// the Lua string.

struct lua_State;

namespace tessera {

// Adds to "ts.TMXLayer" (getTileGIDAt, setTiles) and "ts.TextFieldTTF" (insertText);
// run after the generated "ts" classes. Leaves the stack as it found it; returns 0.
int register_tilemap_manual_bindings(lua_State* L);

// The hand-written "tsexp" additions: "tsexp.TMXLayer" getTileGIDAt; run after the
// generated "tsexp" classes. Returns 0.
int register_experimental_manual_bindings(lua_State* L);

}  // namespace tessera
