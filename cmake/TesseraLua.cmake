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
# LuaSocket's C modules (socket.core, mime.core) as Debian's static archives, linked with
# LuaJIT. Ordinary archives, not whole-archive: both carry the same compatibility object.
if(NOT TARGET Tessera::luasocket)
  find_library(TESSERA_LUASOCKET_LIBRARY NAMES liblua5.1-socket.a REQUIRED)
  find_library(TESSERA_LUAMIME_LIBRARY NAMES liblua5.1-mime.a REQUIRED)
  add_library(Tessera::luasocket INTERFACE IMPORTED GLOBAL)
  set_target_properties(Tessera::luasocket PROPERTIES
    INTERFACE_LINK_LIBRARIES "${TESSERA_LUASOCKET_LIBRARY};${TESSERA_LUAMIME_LIBRARY};PkgConfig::TS_LUA")
endif()
