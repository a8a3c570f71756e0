#pragma once
// The 2D physics records as Lua tables, in the verbs of TSLuaBasicConversions.h: a shape
// material {density, restitution, friction}, a ray-cast report {shape, start, ended,
// contact, normal, fraction} and a contact's points {points, normal, POINT_MAX}.

extern "C" {
#include <lua.h>
}

#include "tessera/physics/TSPhysicsContact.h"
#include "tessera/physics/TSPhysicsShape.h"
#include "tessera/physics/TSPhysicsWorld.h"

// A table; missing fields read as 0.
bool luaconv_read_physics_material(lua_State* L, int index, tessera::ShapeMaterial* out,
                                   const char* functionName = nullptr);
void luaconv_push_physics_material(lua_State* L, const tessera::ShapeMaterial& material);
void luaconv_push_ray_cast_info(lua_State* L, const tessera::PhysicsRayCastInfo& info);
// "points" holds the record's points up to POINT_MAX.
void luaconv_push_physics_contact_data(lua_State* L, const tessera::PhysicsContactPoints& data);

namespace tessera {
// Registers the hand-written physics functions and constants; the table on top of the stack
// (the global table during the host's start-up) gets "PHYSICS_INFINITY". Returns 1.
int register_physics_manual_bindings(lua_State* L);
} // namespace tessera
