# Building for the browser (WebAssembly, WebGL 1) with Debian's emscripten.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-wasm32.cmake -DCMAKE_PREFIX_PATH=PREFIX ...
# PREFIX holds the libraries built with emscripten (scripts/build-web puts them under
# ~/.cache/glimmerhull/). Emscripten's own tools are JavaScript run by the machine's node, which needs
# Debian's node modules: NODE_PATH=/usr/share/nodejs in the environment of every build step
# (scripts/build-web exports it).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Libraries, headers and packages from emscripten's system folder and the prefixes given.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

# pkg-config answers for the libraries built for the browser only.
set(ENV{PKG_CONFIG_LIBDIR} "")
foreach(prefix ${CMAKE_PREFIX_PATH})
  set(ENV{PKG_CONFIG_LIBDIR} "$ENV{PKG_CONFIG_LIBDIR}:${prefix}/lib/pkgconfig:${prefix}/share/pkgconfig")
endforeach()

# Whole archives (the game's part kinds register themselves from static initialisers).
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# The page is downloaded before it plays: release builds are optimised at -O2, not CMake's -O3, which
# inlines and unrolls more for a page about 4 KB larger over the wire (brotli) and a simulator about a
# fifth faster under node. WebAssembly's arithmetic is the same at every level, so the game steps exactly
# as elsewhere (scripts/test-web compares it with the Linux build frame by frame). Set as the cache's
# first value, in place of CMake's.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for release builds of C for the browser")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags for release builds of C++ for the browser")
