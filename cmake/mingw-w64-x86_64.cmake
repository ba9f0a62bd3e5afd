# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, for std::thread).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_PREFIX_PATH=PREFIX ...
# PREFIX holds the libraries built for Windows (scripts/build-windows puts them under
# ~/.cache/glimmerhull/); the MinGW system folder is searched too. Programs (code generators and the
# like) come from the build machine, everything linked from the Windows side.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GH_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GH_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${GH_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${GH_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries, headers and packages only from the MinGW system folder and the prefixes given.
set(CMAKE_FIND_ROOT_PATH /usr/${GH_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the Windows libraries only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${GH_MINGW_TRIPLE}/lib/pkgconfig")
foreach(prefix ${CMAKE_PREFIX_PATH})
  set(ENV{PKG_CONFIG_LIBDIR} "$ENV{PKG_CONFIG_LIBDIR}:${prefix}/lib/pkgconfig:${prefix}/share/pkgconfig")
endforeach()

# Test programs are listed and run through Wine.
find_program(GH_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(GH_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GH_WINE})
endif()
