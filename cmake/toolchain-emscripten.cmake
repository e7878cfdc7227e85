# WebAssembly with Emscripten (Debian's emscripten package, or any other
# install whose emcc is on the PATH): its own toolchain file, found beside
# emcc.
find_program(LORVEX_EMCC emcc REQUIRED)
get_filename_component(lorvex_emscripten_root "${LORVEX_EMCC}" REALPATH)
get_filename_component(lorvex_emscripten_root "${lorvex_emscripten_root}" DIRECTORY)
include("${lorvex_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

# Emscripten's link step runs its JavaScript optimiser under Node, which
# needs acorn. Debian keeps it in /usr/share/nodejs, where Debian's own Node
# looks but another Node (a newer one from elsewhere) does not: every link
# is given that folder, whatever the environment of the build.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
