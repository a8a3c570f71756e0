# One static library per subsystem folder. Sources are globbed so that a new
# class needs no build edit; the subsystem list itself lives in tessera/CMakeLists.txt.
set(TESSERA_SUBSYSTEM_TARGETS "" CACHE INTERNAL "")

function(tessera_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A subsystem folder that has no sources yet still gives a library to link.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/tessera_${name}_empty.cpp)
    file(WRITE ${stub} "namespace tessera { int ${name}_library_placeholder = 0; }\n")
    set(sources ${stub})
  endif()
  add_library(tessera_${name} STATIC ${sources})
  add_library(Tessera::${name} ALIAS tessera_${name})
  target_include_directories(tessera_${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(tessera_${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  set_target_properties(tessera_${name} PROPERTIES EXPORT_NAME ${name})
  set(TESSERA_SUBSYSTEM_TARGETS ${TESSERA_SUBSYSTEM_TARGETS} tessera_${name} CACHE INTERNAL "")
endfunction()

# One test binary per subsystem: every *.cpp under tests/<name>.
function(tessera_add_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(tessera_${name}_tests ${sources} ${PROJECT_SOURCE_DIR}/tests/support/KeepGLDriverLoaded.cpp)
  target_include_directories(tessera_${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(tessera_${name}_tests PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main ${CMAKE_DL_LIBS})
  # Test code is mostly GoogleTest's macro expansions: optimising it costs more than twice the
  # compile time and buys nothing; the engine it tests keeps the build's own flags.
  target_compile_options(tessera_${name}_tests PRIVATE ${TESSERA_TEST_COMPILE_OPTIONS})
  # GoogleTest and gmock headers dominate a test file's compile time: parse them once.
  target_precompile_headers(tessera_${name}_tests PRIVATE <gmock/gmock.h> <gtest/gtest.h>
    <functional> <memory> <string> <vector>)
  target_compile_definitions(tessera_${name}_tests PRIVATE
    TESSERA_TEST_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/${name}/fixtures")
  add_test(NAME ${name} COMMAND tessera_${name}_tests)
  # The software renderer's own raster threads only cost time on the tests' tiny frames: it
  # rasterises on the calling thread when given none.
  # The engine answers a failed allocation itself (an atlas that cannot grow refuses the child):
  # the sanitizer hands back null instead of aborting, so the tests can see that answer.
  set_tests_properties(${name} PROPERTIES TIMEOUT 900
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;ASAN_OPTIONS=allocator_may_return_null=1;LP_NUM_THREADS=0")
endfunction()
