# Every layer folder is one library whose sources are the .cpp files in it, so a new unit
# needs no build-file edit. Include paths are rooted at the repository top:
# #include "platform/pc/pc.h".
function(pcxkit_layer target kind dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT _srcs)
    # A layer that has no units yet still gives its dependants a target to link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARGN)
      target_link_libraries(${target} INTERFACE ${ARGN})
    endif()
    return()
  endif()
  add_library(${target} ${kind} ${_srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()

# One GoogleTest binary per layer: tests/<dir>/*.cpp.
function(pcxkit_tests target dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${target} ${_srcs})
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    PCXKIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PCXKIT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "PCXKIT_DISPLAY=headless"
    DISCOVERY_TIMEOUT 60)
endfunction()
