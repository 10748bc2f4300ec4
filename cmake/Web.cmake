# The browser edition's build: every layer as natively, each program linked as a .js/.wasm pair.
#
# Asyncify lets a program's waits (a key, the retrace, Delay) hand the browser its turn and come
# back where they left off, so the programs keep their ordinary loops. The drive C: is the
# current directory, a folder of the runtime's memory file system that the page fills from its
# own IndexedDB records before main (web/site/drive.js), and stores back file by file.

# -O2 rather than -Os: a program's start runs once, in the browser's baseline compile of the
# WebAssembly, where -Os's calls left in every small helper (emscripten builds -Os without
# inlining) made each fill of a screen-sized buffer a call a pixel; at -O2 the start and a blink
# of the cursor take a fraction of the time, for about a tenth more to download.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

add_link_options(
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH=1
  -sEXIT_RUNTIME=1
  -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web
  "--post-js=${CMAKE_SOURCE_DIR}/web/asyncify_exit.js"
  "-sEXPORTED_RUNTIME_METHODS=['FS','ENV','addRunDependency','removeRunDependency']")

foreach(_dir ${PCXKIT_PROGRAM_DIRS})
  add_subdirectory(${_dir})
endforeach()
add_subdirectory(web)

# A change to the script linked after each program's JavaScript relinks the programs.
foreach(_program ${PCXKIT_DOS_PROGRAMS} lookit)
  set_property(TARGET ${_program} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/web/asyncify_exit.js)
endforeach()
