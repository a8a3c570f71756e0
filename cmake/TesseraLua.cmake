# LuaJIT and Debian's static tolua++ (built against the Lua 5.1 API, linked with
# LuaJIT only: linking liblua5.1 as well would give two Lua runtimes).
pkg_check_modules(TS_LUA REQUIRED IMPORTED_TARGET luajit)
if(NOT TARGET Tessera::tolua)
  find_library(TESSERA_TOLUA_LIBRARY NAMES libtolua++5.1.a REQUIRED)
  find_path(TESSERA_TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
  add_library(Tessera::tolua STATIC IMPORTED GLOBAL)
  set_target_properties(Tessera::tolua PROPERTIES
    IMPORTED_LOCATION ${TESSERA_TOLUA_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TESSERA_TOLUA_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES PkgConfig::TS_LUA)
endif()
