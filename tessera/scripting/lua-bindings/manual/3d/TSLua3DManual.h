#pragma once
// The 3D module for scripts: the generated classes of tools/bindgen/ts_3d.ini and the
// hand-written additions to "ts.Sprite3D" and "ts.Bundle3D".

extern "C" {
#include <lua.h>
}

namespace tessera {

// Opens the generated 3D classes (with "ts.AABB", "ts.OBB" and "ts.Ray"), then adds the
// hand-written functions to their class tables. Returns 1.
int open_3d_bindings(lua_State* L);

} // namespace tessera
