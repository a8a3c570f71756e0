/*
 * Copies physics records between C++ structs and Lua tables, field by field. Pushing creates a
 * table on top of the stack, and the small setters then store each value into the table just below
 * it, so every step must leave that table on top. Reading goes the other way and is offered for
 * the material only.
 */
#include "tessera/scripting/lua-bindings/manual/physics/TSLuaPhysicsConversions.h"

#include <algorithm>

#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"

namespace {

// lua_tonumber gives 0 for a value that is not a number, so a wrong type reads like a missing
// field.
float numberField(lua_State* L, int index, const char* name) {
    tessera::luaconv_detail::tableField(L, index, name);
    const float value = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

void setNumber(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

void setVec2(lua_State* L, const char* name, const tessera::Vec2& value) {
    luaconv_push_vec2(L, value);
    lua_setfield(L, -2, name);
}

} // namespace

bool luaconv_read_physics_material(lua_State* L, int index, tessera::ShapeMaterial* out, const char*) {
    if (!L || !out || !lua_istable(L, index)) return false;
    // Makes a relative index absolute before anything is pushed: with 5 values on the stack, -1
    // becomes 5.
    if (index < 0) index = lua_gettop(L) + index + 1;
    out->density = numberField(L, index, "density");
    out->restitution = numberField(L, index, "restitution");
    out->friction = numberField(L, index, "friction");
    return true;
}

void luaconv_push_physics_material(lua_State* L, const tessera::ShapeMaterial& material) {
    if (!L) return;
    lua_createtable(L, 0, 3);
    setNumber(L, "density", material.density);
    setNumber(L, "restitution", material.restitution);
    setNumber(L, "friction", material.friction);
}

void luaconv_push_ray_cast_info(lua_State* L, const tessera::PhysicsRayCastInfo& info) {
    if (!L) return;
    lua_createtable(L, 0, 6);
    luaconv_push_object(L, info.shape, "ts.PhysicsShape");
    lua_setfield(L, -2, "shape");
    setVec2(L, "start", info.start);
    // `end` is a reserved word in Lua, so `info.end` would not parse there.
    setVec2(L, "ended", info.end);
    setVec2(L, "contact", info.contact);
    setVec2(L, "normal", info.normal);
    setNumber(L, "fraction", info.fraction);
}

void luaconv_push_physics_contact_data(lua_State* L, const tessera::PhysicsContactPoints& data) {
    if (!L) return;
    lua_createtable(L, 0, 3);
    // Caps the count handed on at POINT_MAX.
    luaconv_push_vec2_array(L, data.points, std::min(data.count, tessera::PhysicsContactPoints::POINT_MAX));
    lua_setfield(L, -2, "points");
    setVec2(L, "normal", data.normal);
    setNumber(L, "POINT_MAX", tessera::PhysicsContactPoints::POINT_MAX);
}
