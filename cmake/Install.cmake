# What `cmake --install` puts under the prefix: the libraries marked by pcxkit_install_library
# with their headers under include/pcxkit/ in their tree paths, the CMake package
# (lib/cmake/pcxkit), the pkg-config files, and the Debian package made from all of it by CPack.
# The programs, the tool and the manual page are installed where they are built.
include(CMakePackageConfigHelpers)

get_property(_libraries GLOBAL PROPERTY PCXKIT_INSTALLED_LIBRARIES)
get_property(_header_dirs GLOBAL PROPERTY PCXKIT_INSTALLED_HEADER_DIRS)

install(TARGETS ${_libraries} EXPORT pcxkitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(dir ${_header_dirs})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pcxkit/${dir}
    FILES_MATCHING PATTERN "*.h")
endforeach()
install(DIRECTORY ${PCXKIT_GENERATED_DIR}/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pcxkit
  FILES_MATCHING PATTERN "*.h")

set(_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pcxkit)
install(EXPORT pcxkitTargets NAMESPACE pcxkit:: DESTINATION ${_cmake_dir})
if(Freetype_FOUND)
  set(PCXKIT_WITH_FREETYPE TRUE)
else()
  set(PCXKIT_WITH_FREETYPE FALSE)
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/pcxkitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/pcxkitConfig.cmake INSTALL_DESTINATION ${_cmake_dir})
# Before 1.0 a new minor version may change what the headers offer.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/pcxkitConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/pcxkitConfig.cmake ${CMAKE_BINARY_DIR}/pcxkitConfigVersion.cmake
  DESTINATION ${_cmake_dir})

# pkg-config: the libraries a target needs, itself first and each before those it builds on (the
# order the folders were added in, turned round), and the pkg-config modules of what lies outside.
set(_pc_module_PkgConfig__SDL2 sdl2)
set(_pc_module_PNG__PNG libpng)
set(_pc_module_Freetype__Freetype freetype2)
function(pcxkit_pkg_config target file name description)
  set(_todo ${target})
  set(_closure)
  set(_requires)
  while(_todo)
    list(POP_FRONT _todo _t)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
    if(_t IN_LIST _closure)
      continue()
    endif()
    if(_t IN_LIST _libraries)
      list(APPEND _closure ${_t})
      get_target_property(_deps ${_t} INTERFACE_LINK_LIBRARIES)
      if(_deps)
        list(APPEND _todo ${_deps})
      endif()
    else()
      string(REPLACE "::" "__" _key "${_t}")
      if(NOT DEFINED _pc_module_${_key})
        message(FATAL_ERROR "${file}: no pkg-config module is known for ${_t}; name it in cmake/Install.cmake")
      endif()
      list(APPEND _requires ${_pc_module_${_key}})
    endif()
  endwhile()
  set(_ordered ${_libraries})
  list(REVERSE _ordered)
  set(_libs)
  foreach(_t ${_ordered})
    get_target_property(_type ${_t} TYPE)
    if(_t IN_LIST _closure AND NOT _type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND _libs -l$<TARGET_FILE_BASE_NAME:${_t}>)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _requires)
  list(JOIN _requires " " PCXKIT_PC_REQUIRES)
  list(JOIN _libs " " PCXKIT_PC_LIBS)
  set(PCXKIT_PC_NAME ${name})
  set(PCXKIT_PC_DESCRIPTION ${description})
  file(RELATIVE_PATH PCXKIT_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
    ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" PCXKIT_PC_TO_PREFIX "${PCXKIT_PC_TO_PREFIX}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/pcxkit.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${file}.in @ONLY)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/pkgconfig/${file}
    INPUT ${CMAKE_BINARY_DIR}/pkgconfig/${file}.in)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
pcxkit_pkg_config(pcxkit pcxkit.pc pcxkit
  "PCX pictures on 16-bit PC graphics: the toolkit on its emulated PC and DOS run time")
pcxkit_pkg_config(pcxkit_codec pcxkit-codec.pc pcxkit-codec
  "The PCX format core of pcxkit: header record, run-length code, plane conversions")

# `make package`: one Debian package with all of the above, installed under /usr.
set(PCXKIT_PACKAGE_MAINTAINER "pcxkit developers <pcxkit@localhost>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pcxkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PCX pictures on 16-bit PC graphics, with an emulated PC")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "pcxkit reads and writes PCX pictures and moves them in and out of VGA and VESA video memory\n"
  "of its own emulated PC. The package holds the pcx command-line tool, eight DOS programs, the\n"
  "Lookit viewer, and the static libraries, headers, CMake package and pkg-config files to\n"
  "build on the toolkit.")
set(CPACK_PACKAGE_CONTACT ${PCXKIT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs without their debugging information; the static libraries keep theirs.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Lookit draws its text in DejaVu Sans, read from the font package at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# What a program built on the installed libraries needs besides.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsdl2-dev, libpng-dev, libfreetype-dev, pkg-config")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
