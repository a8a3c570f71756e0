# Lua class bindings generated from the engine's public headers (tools/bindgen).
# They are regenerated whenever a header, the generator or its configuration
# changes; the generator rewrites only the files whose text changed, and Ninja's
# restat of byproducts then skips recompiling the others.
set(TS_BINDGEN_DIR ${PROJECT_SOURCE_DIR}/tools/bindgen)
set(TS_BINDINGS_OUT ${CMAKE_BINARY_DIR}/generated/lua-bindings)
find_program(TS_BINDGEN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

file(GLOB_RECURSE ts_binding_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tessera/*.h)
file(GLOB ts_bindgen_inputs CONFIGURE_DEPENDS ${TS_BINDGEN_DIR}/*.py ${TS_BINDGEN_DIR}/*.ini)

# One module configuration (tools/bindgen/<name>.ini): its file stem ("output", else the
# module's name) and its number of output files are read from the configuration itself.
function(tessera_generate_bindings config)
  file(STRINGS ${TS_BINDGEN_DIR}/${config} files_line REGEX "^files *= *[0-9]+")
  string(REGEX REPLACE "^files *= *([0-9]+).*" "\\1" file_count "${files_line}")
  file(STRINGS ${TS_BINDGEN_DIR}/${config} output_line REGEX "^(output|name) *= *")
  list(FILTER output_line INCLUDE REGEX "^output")
  if(NOT output_line)
    file(STRINGS ${TS_BINDGEN_DIR}/${config} output_line REGEX "^name *= *")
  endif()
  string(REGEX REPLACE "^[a-z]+ *= *([A-Za-z0-9_]+).*" "\\1" stem "${output_line}")
  math(EXPR last_file "${file_count} - 1")

  set(outputs ${TS_BINDINGS_OUT}/lua_${stem}_auto.cpp)
  foreach(n RANGE 0 ${last_file})
    list(APPEND outputs ${TS_BINDINGS_OUT}/lua_${stem}_auto_${n}.cpp)
  endforeach()

  add_custom_command(
    OUTPUT ${TS_BINDINGS_OUT}/lua_${stem}_auto.stamp
    BYPRODUCTS ${outputs} ${TS_BINDINGS_OUT}/lua_${stem}_auto_report.txt
               ${TS_BINDINGS_OUT}/lua_${stem}_auto_signatures.lua
    COMMAND ${TS_BINDGEN_PYTHON} ${TS_BINDGEN_DIR}/bindgen.py
            --config ${TS_BINDGEN_DIR}/${config} --root ${PROJECT_SOURCE_DIR} --out ${TS_BINDINGS_OUT}
            --stamp ${TS_BINDINGS_OUT}/lua_${stem}_auto.stamp
            --clang-arg=-I${TS_RECAST_INCLUDE_DIR}
    DEPENDS ${ts_binding_headers} ${ts_bindgen_inputs}
    COMMENT "Generating the Lua class bindings of ${config}"
    VERBATIM)
  add_custom_target(tessera_lua_bindings_${stem} DEPENDS ${TS_BINDINGS_OUT}/lua_${stem}_auto.stamp)
  add_dependencies(tessera_scripting tessera_lua_bindings_${stem})
  target_sources(tessera_scripting PRIVATE ${outputs})
endfunction()

# Module configurations in the order the launch registers them.
tessera_generate_bindings(ts.ini)
tessera_generate_bindings(tsexp.ini)
tessera_generate_bindings(simpleaudio.ini)
# The 3D module's classes (opened by open_3d_bindings).
tessera_generate_bindings(ts_3d.ini)
tessera_generate_bindings(audioengine.ini)
# The legacy scene reader's classes of module "ts" (opened by open_scenebuilder_bindings).
tessera_generate_bindings(scenebuilder.ini)
# The widget classes of module "tsui" (opened by open_ui_bindings).
tessera_generate_bindings(tsui.ini)
# The web view of module "tsexp" (namespace tessera::experimental::ui), opened with the widgets.
tessera_generate_bindings(tsexp_ui.ini)
# The updaters of the extension module (opened by open_extension_bindings).
tessera_generate_bindings(extension.ini)
# The 2D physics classes of module "ts", registered after the core ones.
tessera_generate_bindings(physics.ini)
# The editor animation classes of module "tss" (namespaces studio and studio::timeline),
# opened by open_studio_bindings.
tessera_generate_bindings(tss.ini)
tessera_generate_bindings(tss_timeline.ini)
# The layout loader ("ts.CsbLoader"), opened in its place by open_studio_bindings.
tessera_generate_bindings(csloader.ini)
# The 3D physics and navigation classes (open_physics3d_bindings, open_navmesh_bindings).
tessera_generate_bindings(physics3d.ini)
tessera_generate_bindings(navmesh.ini)
# The skeletal animation classes of module "sp", opened by open_spine_bindings.
tessera_generate_bindings(sp.ini)
