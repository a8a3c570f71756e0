#pragma once

// Registration of the generated class bindings. The wrappers themselves are
// generated at build time from the engine's public headers (tools/bindgen) into
// the build tree; this header is the fixed entry point the Lua stack calls.

struct lua_State;

namespace tessera {

// Registers module "ts": every generated class under its Lua type name ("ts.Node",
// "ts.Sprite" ...) with its base, methods, `new` on concrete reference-counted
// classes, and records each class in the native-to-Lua type-name maps.
// Leaves the Lua stack as it found it; returns 1.
int register_all_tessera(lua_State* L);

// The 3D classes of module "ts" (tools/bindgen/ts_3d.ini), opened by open_3d_bindings.
int register_all_tessera_3d(lua_State* L);
// The widget classes of module "tsui" (tools/bindgen/tsui.ini), opened by open_ui_bindings.
int register_all_tessera_ui(lua_State* L);
// The 2D physics classes of module "ts" (tools/bindgen/physics.ini), after the core ones.
int register_all_tessera_physics(lua_State* L);
// The updaters of module "ts" (tools/bindgen/extension.ini), opened by open_extension_bindings.
int register_all_tessera_extension(lua_State* L);
// The 3D physics classes (tools/bindgen/physics3d.ini), opened by open_physics3d_bindings.
int register_all_tessera_physics3d(lua_State* L);
// The navigation classes (tools/bindgen/navmesh.ini), opened by open_navmesh_bindings.
int register_all_tessera_navmesh(lua_State* L);
// Registers module "tsexp" (classes of tessera::experimental) the same way; their
// bases and the types they take come from module "ts", registered before.
int register_all_tessera_experimental(lua_State* L);
// The web view (tools/bindgen/tsexp_ui.ini).
int register_all_tessera_experimental_ui(lua_State* L);
// "ts.SimpleAudioEngine" (module "ts", opened by open_simpleaudio_bindings).
int register_all_tessera_simpleaudio(lua_State* L);
// "tsexp.AudioProfile" and "tsexp.AudioEngine" (opened by open_audioengine_bindings).
int register_all_tessera_audioengine(lua_State* L);
// The legacy scene reader's classes of module "ts" (tools/bindgen/scenebuilder.ini), opened
// by open_scenebuilder_bindings.
int register_all_tessera_scenebuilder(lua_State* L);
// Module "tss": the armature classes (tools/bindgen/tss.ini) and the timeline classes
// (tools/bindgen/tss_timeline.ini), opened by open_studio_bindings.
int register_all_tessera_studio(lua_State* L);
int register_all_tessera_studio_timeline(lua_State* L);
// "ts.CsbLoader" (tools/bindgen/csloader.ini), opened by open_studio_bindings after "tss".
int register_all_tessera_csloader(lua_State* L);
// Module "sp": the skeleton renderer and animation (tools/bindgen/sp.ini), opened by
// open_spine_bindings.
int register_all_tessera_spine(lua_State* L);

}  // namespace tessera
