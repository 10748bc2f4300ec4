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
#
# The Maintainer field (and the changelog's signature) is a setting: a package for others to
# install must name a real person or list, so PCXKIT_PUBLISH=ON refuses to configure without
# one. A local build gets a placeholder whose address lintian reports as bogus-mail-host.
set(PCXKIT_PACKAGE_MAINTAINER "" CACHE STRING
  "The Maintainer of the Debian package, as 'Name <address>'; required with PCXKIT_PUBLISH")
option(PCXKIT_PUBLISH "Configure for a package to publish: a maintainer must be set" OFF)
set(_placeholder "pcxkit developers <pcxkit@localhost>")
if(PCXKIT_PACKAGE_MAINTAINER STREQUAL "" OR PCXKIT_PACKAGE_MAINTAINER STREQUAL _placeholder)
  if(PCXKIT_PUBLISH)
    message(FATAL_ERROR "PCXKIT_PUBLISH needs a real PCXKIT_PACKAGE_MAINTAINER='Name <address>'")
  endif()
  set(PCXKIT_MAINTAINER "${_placeholder}")
else()
  if(NOT PCXKIT_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
    message(FATAL_ERROR "PCXKIT_PACKAGE_MAINTAINER is 'Name <address>', not '${PCXKIT_PACKAGE_MAINTAINER}'")
  endif()
  set(PCXKIT_MAINTAINER "${PCXKIT_PACKAGE_MAINTAINER}")
endif()
# The licence stated in the copyright file: the project's authors have not chosen one yet, so
# the file says so until these settings name it.
set(PCXKIT_COPYRIGHT "2026 pcxkit developers" CACHE STRING "The copyright file's Copyright line")
set(PCXKIT_LICENSE_NAME "pcxkit-unlicensed" CACHE STRING "The copyright file's License name")
set(PCXKIT_LICENSE_TEXT " The authors of pcxkit have not chosen a licence for it yet. Until they do, no\\n permission beyond what copyright law allows is granted." CACHE STRING
  "The copyright file's licence text: lines that start with a space")
string(REPLACE "\\n" "\n" _license_text "${PCXKIT_LICENSE_TEXT}")
# The changelog's date: the release's, stable from build to build.
set(PCXKIT_RELEASE_DATE "Thu, 31 Dec 2026 00:00:00 +0000" CACHE STRING
  "The date of the release in the changelog (RFC 2822)")
set(_doc ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_SOURCE_DIR}/data/copyright.in ${_doc}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/changelog.in ${_doc}/changelog @ONLY)
# gzip -9n, as Debian's tools compress: no name or time in it.
execute_process(COMMAND gzip -9n -c ${_doc}/changelog OUTPUT_FILE ${_doc}/changelog.gz
  COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${_doc}/copyright ${_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pcxkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PCX toolkit for 16-bit PC graphics, with an emulated PC")
# Debian's form: lines of at most 80 characters, each after a space.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "pcxkit reads and writes PCX pictures and moves them in and out of the VGA\n"
  "and VESA video memory of its own emulated PC, with its own DOS run time,\n"
  "graphics library and Windows 3.x layer.\n"
  ".\n"
  "The package holds the pcx command-line tool, eight DOS programs, the\n"
  "Lookit viewer, the Python module pcxkit with its Pillow plugin, a\n"
  "gdk-pixbuf loader with a thumbnailer so that GTK programs and file\n"
  "managers open PCX and DCX files, and the static libraries, headers, CMake\n"
  "package and pkg-config files to build on the toolkit.")
set(CPACK_PACKAGE_CONTACT "${PCXKIT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PCXKIT_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs without their debugging information; the static libraries keep theirs.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Python module is built for one version of Debian's python3.
if(TARGET pcxkit_python)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1;\\2" _py "${PCXKIT_PYTHON_VERSION}")
  list(GET _py 0 _py_major)
  list(GET _py 1 _py_minor)
  math(EXPR _py_next "${_py_minor} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "python3 (>= ${_py_major}.${_py_minor}), python3 (<< ${_py_major}.${_py_next}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info")
endif()
# What a program built on the installed libraries needs besides, and what the Python module's
# Pillow plugin and archive converter work with.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
  "libsdl2-dev, libpng-dev, pkg-config, python3-pil, python3-dask, python3-distributed")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
