#pragma once
// The hand-written additions to the generated class tables, registered by LuaStack::init
// after the generated classes of module "ts": each class's list of functions, the "utils"
// table of "ts" and the global matrix and vector functions.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace tessera {

// Adds the hand-written functions to the class tables in their fixed class order, then
// opens "ts.utils" and the global math functions; returns 1.
int register_all_tessera_manual(lua_State* L);

// "ts.utils": captureScreen and findChildren.
int register_tessera_utils(lua_State* L);
// The global mat4_* functions and vec3_cross.
int register_tessera_math(lua_State* L);

// The hand-written "tsexp" additions; run after the generated "tsexp" classes. Returns 0.
int register_experimental_manual_bindings(lua_State* L);

namespace luamanual {

// Each class's functions, defined beside their bindings. A class that another part of
// the engine builds later gets its list there and one entry in the table of
// TSLuaManualBindings.cpp.
extern const luaL_Reg* const kRefFunctions;
extern const luaL_Reg* const kFontAtlasCacheFunctions;
extern const luaL_Reg* const kNodeFunctions;
extern const luaL_Reg* const kLayerFunctions;
extern const luaL_Reg* const kMenuItemFunctions;
extern const luaL_Reg* const kMenuItemImageFunctions;
extern const luaL_Reg* const kMenuItemLabelFunctions;
extern const luaL_Reg* const kMenuItemFontFunctions;
extern const luaL_Reg* const kMenuItemSpriteFunctions;
extern const luaL_Reg* const kMenuItemToggleFunctions;
extern const luaL_Reg* const kMenuFunctions;
extern const luaL_Reg* const kSchedulerFunctions;
extern const luaL_Reg* const kSequenceFunctions;
extern const luaL_Reg* const kCallFuncFunctions;
extern const luaL_Reg* const kSpawnFunctions;
extern const luaL_Reg* const kCardinalSplineByFunctions;
extern const luaL_Reg* const kCatmullRomByFunctions;
extern const luaL_Reg* const kCatmullRomToFunctions;
extern const luaL_Reg* const kBezierByFunctions;
extern const luaL_Reg* const kBezierToFunctions;
extern const luaL_Reg* const kDrawNodeFunctions;
extern const luaL_Reg* const kSpriteFunctions;
extern const luaL_Reg* const kLayerColorFunctions;
extern const luaL_Reg* const kLayerMultiplexFunctions;
extern const luaL_Reg* const kFileUtilsFunctions;
extern const luaL_Reg* const kUserDefaultFunctions;
extern const luaL_Reg* const kGLProgramFunctions;
extern const luaL_Reg* const kTexture2DFunctions;
extern const luaL_Reg* const kSpriteBatchNodeFunctions;
extern const luaL_Reg* const kEventListenerKeyboardFunctions;
extern const luaL_Reg* const kEventListenerTouchOneByOneFunctions;
extern const luaL_Reg* const kEventListenerTouchAllAtOnceFunctions;
extern const luaL_Reg* const kEventListenerMouseFunctions;
extern const luaL_Reg* const kEventListenerCustomFunctions;
extern const luaL_Reg* const kEventListenerAccelerationFunctions;
extern const luaL_Reg* const kActionCameraFunctions;
extern const luaL_Reg* const kGridActionFunctions;
extern const luaL_Reg* const kAtlasNodeFunctions;
extern const luaL_Reg* const kParticleSystemFunctions;
extern const luaL_Reg* const kParticleBatchNodeFunctions;
extern const luaL_Reg* const kLabelFunctions;
extern const luaL_Reg* const kGLProgramStateFunctions;
extern const luaL_Reg* const kOrbitCameraFunctions;
extern const luaL_Reg* const kApplicationFunctions;
extern const luaL_Reg* const kTextureCacheFunctions;
extern const luaL_Reg* const kGLViewFunctions;
extern const luaL_Reg* const kCameraFunctions;
extern const luaL_Reg* const kSceneFunctions;
extern const luaL_Reg* const kPropertiesFunctions;
extern const luaL_Reg* const kMotionStreakFunctions;
extern const luaL_Reg* const kAutoPolygonFunctions;
extern const luaL_Reg* const kConsoleFunctions;
extern const luaL_Reg* const kTMXTiledMapFunctions;
extern const luaL_Reg* const kComponentLuaFunctions;
extern const luaL_Reg* const kParticleSystem3DFunctions;
extern const luaL_Reg* const kParticlePoolFunctions;
extern const luaL_Reg* const kPUEmitterFunctions;
extern const luaL_Reg* const kPUJetAffectorFunctions;
extern const luaL_Reg* const kPUGeometryRotatorFunctions;
extern const luaL_Reg* const kPUScaleAffectorFunctions;
extern const luaL_Reg* const kPUScaleVelocityAffectorFunctions;
extern const luaL_Reg* const kPUTextureRotatorFunctions;
extern const luaL_Reg* const kPUVortexAffectorFunctions;
extern const luaL_Reg* const kTMXLayerFunctions;
extern const luaL_Reg* const kTextFieldTTFFunctions;

// "rect" and "filename" of ts.PolygonInfo as properties; the class table is on top.
void addPolygonInfoProperties(lua_State* L);

} // namespace luamanual
} // namespace tessera
