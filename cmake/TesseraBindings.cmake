# Lua class bindings generated from the engine's public headers (tools/bindgen).
# They are regenerated whenever a header, the generator or its configuration
# changes; the generator rewrites only the files whose text changed, and Ninja's
# restat of byproducts then skips recompiling the others.
set(TS_BINDGEN_DIR ${PROJECT_SOURCE_DIR}/tools/bindgen)
set(TS_BINDINGS_OUT ${CMAKE_BINARY_DIR}/generated/lua-bindings)
find_program(TS_BINDGEN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

file(GLOB_RECURSE ts_binding_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tessera/*.h)
file(GLOB ts_bindgen_inputs CONFIGURE_DEPENDS ${TS_BINDGEN_DIR}/*.py ${TS_BINDGEN_DIR}/*.ini)

# One configuration (tools/bindgen/<name>.ini) gives one set of generated sources.
function(tessera_generate_bindings name)
  set(config ${TS_BINDGEN_DIR}/${name}.ini)
  # The number of output files and their name are set once, in the configuration.
  file(STRINGS ${config} files_line REGEX "^files *= *[0-9]+")
  string(REGEX REPLACE "^files *= *([0-9]+).*" "\\1" file_count "${files_line}")
  file(STRINGS ${config} module_line REGEX "^name *= *")
  string(REGEX REPLACE "^name *= *([A-Za-z0-9_]+).*" "\\1" module "${module_line}")
  file(STRINGS ${config} output_line REGEX "^output *= *")
  if(output_line)
    string(REGEX REPLACE "^output *= *([A-Za-z0-9_]+).*" "\\1" output "${output_line}")
  else()
    set(output lua_${module}_auto)
  endif()
  math(EXPR last_file "${file_count} - 1")

  set(outputs ${TS_BINDINGS_OUT}/${output}.cpp)
  foreach(n RANGE 0 ${last_file})
    list(APPEND outputs ${TS_BINDINGS_OUT}/${output}_${n}.cpp)
  endforeach()

  add_custom_command(
    OUTPUT ${TS_BINDINGS_OUT}/${output}.stamp
    BYPRODUCTS ${outputs} ${TS_BINDINGS_OUT}/${output}_report.txt
    COMMAND ${TS_BINDGEN_PYTHON} ${TS_BINDGEN_DIR}/bindgen.py
            --config ${config} --root ${PROJECT_SOURCE_DIR} --out ${TS_BINDINGS_OUT}
            --stamp ${TS_BINDINGS_OUT}/${output}.stamp
    DEPENDS ${ts_binding_headers} ${ts_bindgen_inputs}
    COMMENT "Generating the Lua class bindings of ${name}.ini"
    VERBATIM)
  add_custom_target(tessera_lua_bindings_${name} DEPENDS ${TS_BINDINGS_OUT}/${output}.stamp)
  add_dependencies(tessera_scripting tessera_lua_bindings_${name})
  target_sources(tessera_scripting PRIVATE ${outputs})
endfunction()

# Module "ts": the core engine classes; then the 2D physics classes, registered later in
# the host's start-up.
tessera_generate_bindings(ts)
tessera_generate_bindings(physics)
