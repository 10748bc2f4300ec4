# The browser edition's build: every layer as natively, each program linked as a .js/.wasm pair.
#
# Asyncify lets a program's waits (a key, the retrace, Delay) hand the browser its turn and come
# back where they left off, so the programs keep their ordinary loops. The drive C: is the
# current directory, a folder of the runtime's memory file system that the page fills from its
# own IndexedDB records before main (web/site/drive.js), and stores back file by file.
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
