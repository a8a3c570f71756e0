#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"

// Stand-in until the build generates the bindings.
namespace tessera {
int register_all_tessera(lua_State*) { return 1; }
}  // namespace tessera
