# Chipmunk 7 (double precision) from Debian's libchipmunk-dev: no pkg-config file and no
# CMake package there, so the header and the library are looked up directly. Only the
# physics adapter (tessera/physics/TSChipmunkAdapter.cpp) includes its headers.
if(NOT TARGET Tessera::chipmunk)
  find_path(TESSERA_CHIPMUNK_INCLUDE_DIR chipmunk/chipmunk.h REQUIRED)
  find_library(TESSERA_CHIPMUNK_LIBRARY NAMES chipmunk REQUIRED)
  add_library(Tessera::chipmunk UNKNOWN IMPORTED GLOBAL)
  set_target_properties(Tessera::chipmunk PROPERTIES
    IMPORTED_LOCATION ${TESSERA_CHIPMUNK_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TESSERA_CHIPMUNK_INCLUDE_DIR})
endif()
