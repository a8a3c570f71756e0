// Hand-written script functions of the 3D particle system: a system's particle pool,
// the pool's live particles as plain tables, and emitter settings that take a dynamic
// attribute, on emitters and affectors (the engine object owns its own copy; the script
// keeps the one it made).

#include <string>

#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUEmitter.h"
#include "tessera/particle3d/TSPUForceAffector.h"
#include "tessera/particle3d/TSPUGeometryRotator.h"
#include "tessera/particle3d/TSPUSettingsAffector.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSParticleSystem3D.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

// ---- ts.ParticleSystem3D, ts.ParticlePool ----

int lua_tessera_ParticleSystem3D_getParticlePool(lua_State* L) {
    auto* system = self<ParticleSystem3D>(L, "ts.ParticleSystem3D", "lua_tessera_ParticleSystem3D_getParticlePool");
    if (argc(L) != 0) return countError(L, "ts.ParticleSystem3D:getParticlePool", argc(L), 0, kCountErrorBlank);
    // A member of the system, not reference counted: valid while the system lives.
    luaconv_push_member_object(L, system, &system->getParticlePool(), "ts.ParticlePool");
    return 1;
}

// Expects the table being filled on top of the stack: once the value is pushed the table sits at
// -2, and lua_setfield pops the value again, so the stack ends as it began. Floats widen to double
// without rounding, so a field of 0.1f reads as 0.10000000149011612 in the script and does not
// equal 0.1 there.
void particle3dSetNumber(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

// Stored as a real Lua boolean, not as 0 or 1: in Lua the number 0 counts as true, so a script's
// plain test of the field would pass for false as well.
void particle3dSetBool(lua_State* L, const char* name, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, -2, name);
}

// Same stack rule as the number setter: table on top before, table on top after.
void particle3dSetVec3(lua_State* L, const char* name, const Vec3& value) {
    luaconv_push_vec3(L, value);
    lua_setfield(L, -2, name);
}

// Vectors of four (colours) and quaternions as {x, y, z, w}.
void particle3dSetXYZW(lua_State* L, const char* name, float x, float y, float z, float w) {
    // The new table becomes the top, so the four calls below fill it and not the outer one; the
    // last lua_setfield then hangs it into the outer table and pops it.
    lua_createtable(L, 0, 4);
    particle3dSetNumber(L, "x", x);
    particle3dSetNumber(L, "y", y);
    particle3dSetNumber(L, "z", z);
    particle3dSetNumber(L, "w", w);
    lua_setfield(L, -2, name);
}

// Leaves exactly one new table on the stack on both ways out, which the caller stores. All values
// are copied, so a script that writes to the table does not change the particle, and the table
// stays readable after the particle has died.
void particle3dPushParticle(lua_State* L, const Particle3D& p) {
    // 40 is only a size hint that spares rehashing while the fields go in. A plain particle fills
    // 8 of them and a PUParticle3D 34; more than 40 would still work.
    lua_createtable(L, 0, 40);
    particle3dSetVec3(L, "position", p.position);
    particle3dSetXYZW(L, "orientation", p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w);
    particle3dSetXYZW(L, "color", p.color.x, p.color.y, p.color.z, p.color.w);
    // Pushed and stored by hand, in the order the setters above use: value on top, table at -2.
    luaconv_push_vec2(L, p.uvBottomLeft);
    lua_setfield(L, -2, "uvBottomLeft");
    luaconv_push_vec2(L, p.uvTopRight);
    lua_setfield(L, -2, "uvTopRight");
    particle3dSetNumber(L, "width", p.width);
    particle3dSetNumber(L, "height", p.height);
    particle3dSetNumber(L, "depth", p.depth);
    // The real type of the particle decides how much the table holds. A particle that is no
    // PUParticle3D stops after the 8 common fields, and a script that reads, say, timeToLive from
    // it gets nil.
    const auto* pu = dynamic_cast<const PUParticle3D*>(&p);
    if (pu == nullptr) return;
    particle3dSetNumber(L, "particleType", pu->particleType);
    particle3dSetVec3(L, "originalPosition", pu->originalPosition);
    particle3dSetVec3(L, "latestPosition", pu->latestPosition);
    particle3dSetVec3(L, "direction", pu->direction);
    particle3dSetVec3(L, "originalDirection", pu->originalDirection);
    particle3dSetNumber(L, "originalDirectionLength", pu->originalDirectionLength);
    particle3dSetNumber(L, "originalVelocity", pu->originalVelocity);
    particle3dSetNumber(L, "originalScaledDirectionLength", pu->originalScaledDirectionLength);
    particle3dSetVec3(L, "rotationAxis", pu->rotationAxis);
    const Vec4& oc = pu->originalColor;
    particle3dSetXYZW(L, "originalColor", oc.x, oc.y, oc.z, oc.w);
    particle3dSetNumber(L, "zRotationSpeed", pu->zRotationSpeed);
    const Quaternion& oo = pu->originalOrientation;
    particle3dSetXYZW(L, "originalOrientation", oo.x, oo.y, oo.z, oo.w);
    particle3dSetNumber(L, "rotationSpeed", pu->rotationSpeed);
    particle3dSetNumber(L, "radius", pu->radius);
    particle3dSetBool(L, "ownDimensions", pu->ownDimensions);
    particle3dSetNumber(L, "eventFlags", pu->eventFlags);
    particle3dSetBool(L, "freezed", pu->freezed);
    particle3dSetNumber(L, "timeToLive", pu->timeToLive);
    particle3dSetNumber(L, "totalTimeToLive", pu->totalTimeToLive);
    particle3dSetNumber(L, "timeFraction", pu->timeFraction);
    particle3dSetNumber(L, "mass", pu->mass);
    particle3dSetNumber(L, "textureAnimationTimeStep", pu->textureAnimationTimeStep);
    particle3dSetNumber(L, "textureAnimationTimeStepCount", pu->textureAnimationTimeStepCount);
    particle3dSetNumber(L, "textureCoordsCurrent", pu->textureCoordsCurrent);
    particle3dSetBool(L, "textureAnimationDirectionUp", pu->textureAnimationDirectionUp);
    particle3dSetNumber(L, "zRotation", pu->zRotation);
}

// Builds a fresh array of tables at each call, a snapshot and not a live view. The cost grows with
// the pool: a PUParticle3D takes at least five tables (its own and four for colours and
// orientations), so 1000 of them make 5000 or more per call.
int lua_tessera_ParticlePool_getActiveDataList(lua_State* L) {
    auto* pool = static_cast<ParticlePool*>(objectAt(L, 1, "ts.ParticlePool"));
    // Tested before the argument count, so a call on something that is no pool gets this error
    // whatever else was passed. luaL_error does not return.
    if (pool == nullptr) {
        return luaL_error(L, "invalid 'self' in function '%s'", "lua_tessera_ParticlePool_getActiveDataList");
    }
    if (argc(L) != 0) return countError(L, "ts.ParticlePool:getActiveDataList", argc(L), 0, kCountErrorBlank);
    // A pool without live particles gives an empty table, never nil, so a script can loop over the
    // result untested.
    lua_newtable(L);
    int key = 1;
    for (const Particle3D* particle : pool->getActiveDataList()) {
        // A skipped entry does not use up a key, so the array has no holes: particles a, null, b
        // become [1] = a and [2] = b. With a hole, ipairs would stop early and the length would be
        // unreliable.
        if (particle == nullptr) continue;
        particle3dPushParticle(L, *particle);
        // Pops the particle's table, so the stack does not grow with the number of particles.
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// The tables have no length: the entry of two nulls ends each one and must stay last.
const luaL_Reg kManualParticleSystem3DFunctions[] = {
    {"getParticlePool", lua_tessera_ParticleSystem3D_getParticlePool},
    {nullptr, nullptr},
};

const luaL_Reg kManualParticlePoolFunctions[] = {
    {"getActiveDataList", lua_tessera_ParticlePool_getActiveDataList},
    {nullptr, nullptr},
};

// ---- ts.PUEmitter and the affectors ----

// setX(attribute): the engine object takes a clone, so the script's attribute stays the
// script's (the setters delete what they replace and own what they get). An emitter takes
// nil as "no setting"; an affector always needs an attribute.
template <class T, void (T::*Setter)(PUDynamicAttribute*), bool NilAllowed>
int particle3dSetAttribute(lua_State* L, const char* luaType, const char* luaName, const char* bindingName) {
    // The checks run before anything is cloned, so a refused call leaves no clone without an owner
    // and the target keeps its setting.
    auto* target = self<T>(L, luaType, bindingName);
    // Where nil is allowed it must still be written out: setDynAngle(nil) has one argument and
    // passes, setDynAngle() has none and is a count error.
    if (argc(L) != 1) return countError(L, luaName, argc(L), 1);
    PUDynamicAttribute* attribute = nullptr;
    // With NilAllowed false the test is always true, so nil goes through objectAt too and must
    // come back as an attribute or be refused. With NilAllowed true an explicit nil skips the
    // block, and the setter gets a null.
    if (!NilAllowed || !lua_isnil(L, 2)) {
        attribute = static_cast<PUDynamicAttribute*>(objectAt(L, 2, "ts.PUDynamicAttribute"));
        if (attribute == nullptr) return invalidArguments(L, bindingName);
    }
    (target->*Setter)(attribute != nullptr ? attribute->clone() : nullptr);
    return returnSelf(L);
}

// Makes one plain function per setting, as the function tables need, and builds its names from the
// class and method: PUEmitter and setDynAngle give lua_tessera_PUEmitter_setDynAngle and the
// message name "ts.PUEmitter:setDynAngle". The class is part of the name because three classes
// have a setRotationSpeed.
#define TS_PARTICLE3D_ATTRIBUTE_SETTER(cls, method, nilAllowed)                                          \
    int lua_tessera_##cls##_##method(lua_State* L) {                                                      \
        return particle3dSetAttribute<cls, &cls::method, nilAllowed>(                                     \
            L, "ts." #cls, "ts." #cls ":" #method, "lua_tessera_" #cls "_" #method);                      \
    }
// A new setting needs a line here and an entry in its class's table below; without the entry no
// script can reach it. The last argument must be true only for a setter that accepts a null
// pointer.
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynEmissionRate, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynTotalTimeToLive, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynParticleMass, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynAngle, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynVelocity, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynDuration, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynRepeatDelay, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynParticleAllDimensions, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynParticleWidth, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynParticleHeight, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUEmitter, setDynParticleDepth, true)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUJetAffector, setDynAcceleration, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUGeometryRotator, setRotationSpeed, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUScaleAffector, setDynScaleXYZ, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUScaleAffector, setDynScaleX, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUScaleAffector, setDynScaleY, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUScaleAffector, setDynScaleZ, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUScaleVelocityAffector, setDynScaleVelocity, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUTextureRotator, setRotation, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUTextureRotator, setRotationSpeed, false)
TS_PARTICLE3D_ATTRIBUTE_SETTER(PUVortexAffector, setRotationSpeed, false)
#undef TS_PARTICLE3D_ATTRIBUTE_SETTER

const luaL_Reg kManualPUEmitterFunctions[] = {
    {"setDynEmissionRate", lua_tessera_PUEmitter_setDynEmissionRate},
    {"setDynTotalTimeToLive", lua_tessera_PUEmitter_setDynTotalTimeToLive},
    {"setDynParticleMass", lua_tessera_PUEmitter_setDynParticleMass},
    {"setDynAngle", lua_tessera_PUEmitter_setDynAngle},
    {"setDynVelocity", lua_tessera_PUEmitter_setDynVelocity},
    {"setDynDuration", lua_tessera_PUEmitter_setDynDuration},
    {"setDynRepeatDelay", lua_tessera_PUEmitter_setDynRepeatDelay},
    {"setDynParticleAllDimensions", lua_tessera_PUEmitter_setDynParticleAllDimensions},
    {"setDynParticleWidth", lua_tessera_PUEmitter_setDynParticleWidth},
    {"setDynParticleHeight", lua_tessera_PUEmitter_setDynParticleHeight},
    {"setDynParticleDepth", lua_tessera_PUEmitter_setDynParticleDepth},
    {nullptr, nullptr},
};

// One table per class, since functions of different classes share script names.
const luaL_Reg kManualPUJetAffectorFunctions[] = {
    {"setDynAcceleration", lua_tessera_PUJetAffector_setDynAcceleration},
    {nullptr, nullptr},
};
const luaL_Reg kManualPUGeometryRotatorFunctions[] = {
    {"setRotationSpeed", lua_tessera_PUGeometryRotator_setRotationSpeed},
    {nullptr, nullptr},
};
const luaL_Reg kManualPUScaleAffectorFunctions[] = {
    {"setDynScaleXYZ", lua_tessera_PUScaleAffector_setDynScaleXYZ},
    {"setDynScaleX", lua_tessera_PUScaleAffector_setDynScaleX},
    {"setDynScaleY", lua_tessera_PUScaleAffector_setDynScaleY},
    {"setDynScaleZ", lua_tessera_PUScaleAffector_setDynScaleZ},
    {nullptr, nullptr},
};
const luaL_Reg kManualPUScaleVelocityAffectorFunctions[] = {
    {"setDynScaleVelocity", lua_tessera_PUScaleVelocityAffector_setDynScaleVelocity},
    {nullptr, nullptr},
};
const luaL_Reg kManualPUTextureRotatorFunctions[] = {
    {"setRotation", lua_tessera_PUTextureRotator_setRotation},
    {"setRotationSpeed", lua_tessera_PUTextureRotator_setRotationSpeed},
    {nullptr, nullptr},
};
const luaL_Reg kManualPUVortexAffectorFunctions[] = {
    {"setRotationSpeed", lua_tessera_PUVortexAffector_setRotationSpeed},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {
namespace luamanual {

// The tables are local to this file; these pointers are the way to them from outside. A const at
// namespace scope is itself local unless an extern declaration comes first, so one must be seen
// before this line.
const luaL_Reg* const kParticleSystem3DFunctions = kManualParticleSystem3DFunctions;
const luaL_Reg* const kParticlePoolFunctions = kManualParticlePoolFunctions;
const luaL_Reg* const kPUEmitterFunctions = kManualPUEmitterFunctions;
const luaL_Reg* const kPUJetAffectorFunctions = kManualPUJetAffectorFunctions;
const luaL_Reg* const kPUGeometryRotatorFunctions = kManualPUGeometryRotatorFunctions;
const luaL_Reg* const kPUScaleAffectorFunctions = kManualPUScaleAffectorFunctions;
const luaL_Reg* const kPUScaleVelocityAffectorFunctions = kManualPUScaleVelocityAffectorFunctions;
const luaL_Reg* const kPUTextureRotatorFunctions = kManualPUTextureRotatorFunctions;
const luaL_Reg* const kPUVortexAffectorFunctions = kManualPUVortexAffectorFunctions;

} // namespace luamanual
} // namespace tessera
