# LuaSocket's Lua modules, built into the scripting library as byte arrays so that the
# socket preloads need no file on disk (Debian's lua-socket puts them in /usr/share/lua/5.1).
set(TS_LUASOCKET_LUA_DIR /usr/share/lua/5.1 CACHE PATH "Directory of LuaSocket's Lua modules")
set(ts_socket_module_names ltn12 mime socket socket.ftp socket.headers socket.http socket.mbox socket.smtp
    socket.tp socket.url)
set(ts_socket_modules "")
set(ts_socket_files "")
foreach(name IN LISTS ts_socket_module_names)
  string(REPLACE "." "/" relative "${name}")
  set(path ${TS_LUASOCKET_LUA_DIR}/${relative}.lua)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "LuaSocket module ${name} not found at ${path} (Debian package lua-socket)")
  endif()
  list(APPEND ts_socket_modules "${name}=${path}")
  list(APPEND ts_socket_files ${path})
endforeach()
set(ts_socket_out ${CMAKE_BINARY_DIR}/generated/lua-socket/TSLuaSocketModules.cpp)
string(REPLACE ";" "|" ts_socket_modules_arg "${ts_socket_modules}")
add_custom_command(
  OUTPUT ${ts_socket_out}
  COMMAND ${CMAKE_COMMAND} "-DMODULES=${ts_socket_modules_arg}" -DOUT=${ts_socket_out}
          -P ${PROJECT_SOURCE_DIR}/cmake/TesseraEmbedLua.cmake
  DEPENDS ${ts_socket_files} ${PROJECT_SOURCE_DIR}/cmake/TesseraEmbedLua.cmake
  COMMENT "Embedding LuaSocket's Lua modules"
  VERBATIM)
target_sources(tessera_scripting PRIVATE ${ts_socket_out})
