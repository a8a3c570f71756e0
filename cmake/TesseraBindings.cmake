# Lua class bindings generated from the engine's public headers (tools/bindgen).
# They are regenerated whenever a header, the generator or its configuration
# changes; the generator rewrites only the files whose text changed, and Ninja's
# restat of byproducts then skips recompiling the others.
set(TS_BINDGEN_DIR ${PROJECT_SOURCE_DIR}/tools/bindgen)
set(TS_BINDINGS_OUT ${CMAKE_BINARY_DIR}/generated/lua-bindings)
find_program(TS_BINDGEN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# The number of output files is set once, in the module's configuration.
file(STRINGS ${TS_BINDGEN_DIR}/ts.ini ts_files_line REGEX "^files *= *[0-9]+")
string(REGEX REPLACE "^files *= *([0-9]+).*" "\\1" ts_file_count "${ts_files_line}")
math(EXPR ts_last_file "${ts_file_count} - 1")

set(ts_outputs ${TS_BINDINGS_OUT}/lua_ts_auto.cpp)
foreach(n RANGE 0 ${ts_last_file})
  list(APPEND ts_outputs ${TS_BINDINGS_OUT}/lua_ts_auto_${n}.cpp)
endforeach()

file(GLOB_RECURSE ts_binding_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tessera/*.h)
file(GLOB ts_bindgen_inputs CONFIGURE_DEPENDS ${TS_BINDGEN_DIR}/*.py ${TS_BINDGEN_DIR}/*.ini)

add_custom_command(
  OUTPUT ${TS_BINDINGS_OUT}/lua_ts_auto.stamp
  BYPRODUCTS ${ts_outputs} ${TS_BINDINGS_OUT}/lua_ts_auto_report.txt
  COMMAND ${TS_BINDGEN_PYTHON} ${TS_BINDGEN_DIR}/bindgen.py
          --config ${TS_BINDGEN_DIR}/ts.ini --root ${PROJECT_SOURCE_DIR} --out ${TS_BINDINGS_OUT}
          --stamp ${TS_BINDINGS_OUT}/lua_ts_auto.stamp
  DEPENDS ${ts_binding_headers} ${ts_bindgen_inputs}
  COMMENT "Generating the Lua class bindings of module ts"
  VERBATIM)
add_custom_target(tessera_lua_bindings DEPENDS ${TS_BINDINGS_OUT}/lua_ts_auto.stamp)
add_dependencies(tessera_scripting tessera_lua_bindings)
target_sources(tessera_scripting PRIVATE ${ts_outputs})
