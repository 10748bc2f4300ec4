# Every layer folder is one library whose sources are the .cpp files in it, so a new unit
# needs no build-file edit. Include paths are rooted at the repository top:
# #include "platform/pc/pc.h". Installed, the same paths hold under include/pcxkit/.
#
# pcxkit_layer(target STATIC dir deps...) for a folder of units, or
# pcxkit_layer(target INTERFACE dir deps...) for a folder of headers alone.
function(pcxkit_layer target kind dir)
  if(kind STREQUAL "INTERFACE")
    add_library(${target} INTERFACE)
    set(_scope INTERFACE)
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    add_library(${target} ${kind} ${_srcs})
    set(_scope PUBLIC)
  endif()
  target_include_directories(${target} ${_scope}
    $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}> $<BUILD_INTERFACE:${PCXKIT_GENERATED_DIR}>)
  if(ARGN)
    target_link_libraries(${target} ${_scope} ${ARGN})
  endif()
  pcxkit_install_library(${target} ${dir})
  if(NOT kind STREQUAL "INTERFACE")
    pcxkit_link_alone(${target})
  endif()
endfunction()

# Links an empty program with every object of a layer library, the objects given after it (the
# toolkit folders below a toolkit folder) and the libraries the layer itself links with, so that
# a layer using a symbol that only a layer above it defines fails the build. Include checks
# (scripts/check_layers.sh) cannot see such a use: the declaration can sit in the layer's own
# header.
function(pcxkit_link_alone target)
  if(EMSCRIPTEN)
    return()  # the native build checks the same sources
  endif()
  set(_main ${CMAKE_BINARY_DIR}/link_alone/main.cpp)
  if(NOT EXISTS ${_main})
    file(WRITE ${_main} "int main() { return 0; }\n")
  endif()
  add_executable(link_alone_${target} ${_main} ${ARGN})
  get_target_property(_kind ${target} TYPE)
  if(_kind STREQUAL "OBJECT_LIBRARY")
    target_link_libraries(link_alone_${target} PRIVATE ${target})  # brings all its objects
  else()
    target_link_libraries(link_alone_${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  endif()
  set_target_properties(link_alone_${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_alone)
endfunction()

# Marks a library for installation with the headers of the folders it is built from: the target
# goes to lib/ and into the CMake package as pcxkit::<name without the pcxkit_ prefix>, and its
# folders' headers to include/pcxkit/<folder>/. Every library the package offers comes through
# here; pcxkit_layer calls it, a library made by hand calls it itself.
function(pcxkit_install_library target)
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/pcxkit>)
  # The headers are C++20; a program built on them is compiled as such.
  target_compile_features(${target} INTERFACE cxx_std_20)
  string(REGEX REPLACE "^pcxkit_" "" _name ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${_name})
  set_property(GLOBAL APPEND PROPERTY PCXKIT_INSTALLED_LIBRARIES ${target})
  set_property(GLOBAL APPEND PROPERTY PCXKIT_INSTALLED_HEADER_DIRS ${ARGN})
endfunction()

# One GoogleTest binary per layer: tests/<dir>/*.cpp.
function(pcxkit_tests target dir)
  file(WRITE ${CMAKE_BINARY_DIR}/tests/no-window-state "")
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  add_executable(${target} ${_srcs})
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    PCXKIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PCXKIT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    # A window's place is kept per program between runs; the tests' state folder is a file, so
    # no window opens where an earlier test run left it (and the user's own is never touched).
    PROPERTIES ENVIRONMENT "PCXKIT_DISPLAY=headless;XDG_STATE_HOME=${CMAKE_BINARY_DIR}/tests/no-window-state"
    DISCOVERY_TIMEOUT 60)
endfunction()
