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
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  add_executable(${target} ${_srcs})
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    PCXKIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PCXKIT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    # A window's place is kept per program between runs: the tests keep theirs in the build.
    PROPERTIES ENVIRONMENT "PCXKIT_DISPLAY=headless;XDG_STATE_HOME=${CMAKE_BINARY_DIR}/tests/state"
    DISCOVERY_TIMEOUT 60)
endfunction()
