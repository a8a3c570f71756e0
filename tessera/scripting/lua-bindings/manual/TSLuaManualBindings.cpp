#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"

#include <typeinfo>

#include "tessera/scripting/lua-bindings/manual/TSLuaCallFunc.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEventListeners.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

namespace {
struct ManualClass {
    const char* luaType;
    const luaL_Reg* functions;  // null: no functions (the class is not built yet, or only `more` adds)
    void (*more)(lua_State*) = nullptr;  // further set-up with the class table on top, or null
};
} // namespace

int register_all_tessera_manual(lua_State* L) {
    using namespace luamanual;
    // The registration order of the scripting interface. Classes other parts of the
    // engine build later hold null until their functions land here.
    const ManualClass classes[] = {
        {"ts.Ref", kRefFunctions},  // a script gives back only the references it took
        {"ts.Node", kNodeFunctions},
        {"ts.Scene", kSceneFunctions},  // 3D physics world and navigation mesh queries
        {"ts.Layer", kLayerFunctions},
        {"ts.MenuItem", kMenuItemFunctions},
        {"ts.MenuItemImage", kMenuItemImageFunctions},
        {"ts.MenuItemLabel", kMenuItemLabelFunctions},
        {"ts.MenuItemFont", kMenuItemFontFunctions},
        {"ts.MenuItemSprite", kMenuItemSpriteFunctions},
        {"ts.MenuItemToggle", kMenuItemToggleFunctions},
        {"ts.Menu", kMenuFunctions},
        {"ts.Scheduler", kSchedulerFunctions},
        {"ts.Sequence", kSequenceFunctions},
        {"ts.CallFunc", kCallFuncFunctions},
        {"ts.Spawn", kSpawnFunctions},
        {"ts.CardinalSplineBy", kCardinalSplineByFunctions},
        {"ts.CatmullRomBy", kCatmullRomByFunctions},
        {"ts.CatmullRomTo", kCatmullRomToFunctions},
        {"ts.BezierBy", kBezierByFunctions},
        {"ts.BezierTo", kBezierToFunctions},
        {"ts.DrawNode", kDrawNodeFunctions},
        {"ts.Sprite", kSpriteFunctions},
        {"ts.LayerColor", kLayerColorFunctions},
        {"ts.LayerMultiplex", kLayerMultiplexFunctions},
        {"ts.ParticleSystem", kParticleSystemFunctions},
        {"ts.FileUtils", kFileUtilsFunctions},
        {"ts.UserDefault", kUserDefaultFunctions},
        {"ts.GLProgram", kGLProgramFunctions},
        {"ts.Texture2D", kTexture2DFunctions},
        {"ts.SpriteBatchNode", kSpriteBatchNodeFunctions},
        {"ts.EventListenerKeyboard", kEventListenerKeyboardFunctions},
        {"ts.EventListenerTouchOneByOne", kEventListenerTouchOneByOneFunctions},
        {"ts.EventListenerTouchAllAtOnce", kEventListenerTouchAllAtOnceFunctions},
        {"ts.EventListenerMouse", kEventListenerMouseFunctions},
        {"ts.EventListenerCustom", kEventListenerCustomFunctions},
        {"ts.EventListenerAcceleration", kEventListenerAccelerationFunctions},
        {"ts.ActionCamera", kActionCameraFunctions},
        {"ts.GridAction", kGridActionFunctions},
        {"ts.MotionStreak", kMotionStreakFunctions},
        {"ts.AtlasNode", kAtlasNodeFunctions},
        {"ts.ParticleBatchNode", kParticleBatchNodeFunctions},
        {"ts.Label", kLabelFunctions},
        {"ts.TMXTiledMap", kTMXTiledMapFunctions},
        {"ts.Console", kConsoleFunctions},
        {"ts.GLProgramState", kGLProgramStateFunctions},
        {"ts.OrbitCamera", kOrbitCameraFunctions},
        {"ts.TMXLayer", kTMXLayerFunctions},
        {"ts.Application", kApplicationFunctions},
        {"ts.TextureCache", kTextureCacheFunctions},
        {"ts.GLView", kGLViewFunctions},
        {"ts.Camera", kCameraFunctions},
        {"ts.Properties", kPropertiesFunctions},
        {"ts.AutoPolygon", kAutoPolygonFunctions},
        // Properties only; its collector is the generated class's.
        {"ts.PolygonInfo", nullptr, addPolygonInfoProperties},
        // Script components: the table their script returned.
        {"ts.ComponentLua", kComponentLuaFunctions},
        // Not in the interface's order: the text field's insertText bounded by its string.
        {"ts.TextFieldTTF", kTextFieldTTFFunctions},
        // Not in the interface's order: releaseFontAtlas gives back what the script holds, as release.
        {"ts.FontAtlasCache", kFontAtlasCacheFunctions},
        // 3D particles: the particle pool and its live particles; emitter and affector attributes.
        {"ts.ParticleSystem3D", kParticleSystem3DFunctions},
        {"ts.ParticlePool", kParticlePoolFunctions},
        {"ts.PUEmitter", kPUEmitterFunctions},
        {"ts.PUJetAffector", kPUJetAffectorFunctions},
        {"ts.PUGeometryRotator", kPUGeometryRotatorFunctions},
        {"ts.PUScaleAffector", kPUScaleAffectorFunctions},
        {"ts.PUScaleVelocityAffector", kPUScaleVelocityAffectorFunctions},
        {"ts.PUTextureRotator", kPUTextureRotatorFunctions},
        {"ts.PUVortexAffector", kPUVortexAffectorFunctions},
    };
    static_assert(sizeof(classes) / sizeof(classes[0]) == 66, "one entry per class of the registration order");
    for (const ManualClass& entry : classes) {
        addFunctions(L, entry.luaType, entry.functions);
        if (entry.more == nullptr) continue;
        lua_pushstring(L, entry.luaType);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) entry.more(L);
        lua_pop(L, 1);
    }
    // The script-side subclasses these creators make reach scripts as their engine class,
    // whatever a later result declares (an action list hands out "ts.Action").
    recordLuaTypeName(typeid(LuaCallFunc).name(), nullptr, "ts.CallFunc");
    recordLuaTypeName(typeid(LuaEventListenerAcceleration).name(), nullptr, "ts.EventListenerAcceleration");
    recordLuaTypeName(typeid(LuaEventListenerCustom).name(), nullptr, "ts.EventListenerCustom");
    register_tessera_utils(L);
    register_tessera_math(L);
    return 1;
}

} // namespace tessera
