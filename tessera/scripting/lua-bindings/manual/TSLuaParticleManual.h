#pragma once
// Hand-written additions of the 2D particle classes: setBlendFunc with two numbers on
// "ts.ParticleSystem" and "ts.ParticleBatchNode".

extern "C" {
#include <lua.h>
}

namespace tessera {

// Adds the functions to the generated class tables; a class whose table is missing
// gets none. Call once per state, after the generated classes.
int register_particle_manual_bindings(lua_State* L);

} // namespace tessera
