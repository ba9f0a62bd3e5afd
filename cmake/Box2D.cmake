# Box2D 2.4.1, built here from Debian's source package with its maths mapped to the game's portable
# functions (engine/maths/PortableMath.h), on every system: the C runtime's sinf, cosf and the like give
# different bits on different systems, which would step the same world apart.
#
# The source tree is Debian's, unpacked with Debian's patches: from Debian's source files carried in the
# source tarball or lying beside the tree (below), else fetched by scripts/box2d-source into
# ~/.cache/glimmerhull/sources the first time (it prints its folder); GLIMMERHULL_BOX2D_SOURCE names
# another unpacked tree. The build copies its include/ and src/ folders into the build tree and applies
# the patches of cmake/box2d/ there, so the unpacked source stays as Debian made it:
#   portable-maths.patch     the maths above;
#   no-profile-timers.patch  b2Timer measures nothing: the game reads none of the world's profile, and
#                            the clock reads it took cost a fifth to a third of every step.
#
# Defines box2d::box2d: a static library, compiled with the project's floating-point options. It leaves
# PortableMath's definitions to whoever links it (the game's library), so that a benchmark can link the
# same Box2D with the runtime's functions instead.

set(GLIMMERHULL_BOX2D_SOURCE "" CACHE PATH "Box2D 2.4.1's Debian source tree (default: from scripts/box2d-source)")

# Box2D's Debian source package as files (.dsc, .orig.tar.gz, .debian.tar.xz), pinned by their SHA-256 in
# cmake/box2d/debian-source.sha256: the source tarball carries them in third_party/box2d/, and a
# distributor may instead put them beside the unpacked tree. Found there, they are checked, unpacked and
# patched with Debian's patches in the build tree, with no network.
set(box2d_pins "${CMAKE_SOURCE_DIR}/cmake/box2d/debian-source.sha256")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${box2d_pins}")
file(STRINGS "${box2d_pins}" box2d_pin_lines REGEX "^[0-9a-f]+  ")
set(box2d_carried "")
if(NOT GLIMMERHULL_BOX2D_SOURCE)
  foreach(dir "${CMAKE_SOURCE_DIR}/third_party/box2d" "${CMAKE_SOURCE_DIR}/..")
    set(box2d_all_there TRUE)
    foreach(line IN LISTS box2d_pin_lines)
      string(REGEX REPLACE "^[0-9a-f]+  " "" name "${line}")
      if(NOT EXISTS "${dir}/${name}")
        set(box2d_all_there FALSE)
      endif()
    endforeach()
    if(box2d_all_there)
      get_filename_component(box2d_carried "${dir}" ABSOLUTE)
      break()
    endif()
  endforeach()
endif()
if(box2d_carried)
  set(box2d_orig "")
  set(box2d_debian "")
  foreach(line IN LISTS box2d_pin_lines)
    string(REGEX MATCH "^[0-9a-f]+" expected "${line}")
    string(REGEX REPLACE "^[0-9a-f]+  " "" name "${line}")
    file(SHA256 "${box2d_carried}/${name}" actual)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "${box2d_carried}/${name} is not Box2D's Debian source: its SHA-256 is ${actual}, "
        "cmake/box2d/debian-source.sha256 pins ${expected}")
    endif()
    if(name MATCHES "\\.orig\\.tar\\.")
      set(box2d_orig "${box2d_carried}/${name}")
    elseif(name MATCHES "\\.debian\\.tar\\.")
      set(box2d_debian "${box2d_carried}/${name}")
    endif()
  endforeach()
  file(SHA256 "${box2d_pins}" box2d_pins_hash)
  set(box2d_unpacked "${CMAKE_BINARY_DIR}/box2d-debian")
  if(EXISTS "${box2d_unpacked}/.key")
    file(READ "${box2d_unpacked}/.key" box2d_unpacked_key)
  else()
    set(box2d_unpacked_key "")
  endif()
  if(NOT box2d_unpacked_key STREQUAL box2d_pins_hash)
    # As dpkg-source unpacks a "3.0 (quilt)" source: the upstream tree, its debian/ folder, then the
    # patches of debian/patches/series in order.
    find_program(PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE "${box2d_unpacked}")
    file(ARCHIVE_EXTRACT INPUT "${box2d_orig}" DESTINATION "${box2d_unpacked}/orig")
    file(GLOB box2d_top LIST_DIRECTORIES true "${box2d_unpacked}/orig/*")
    file(RENAME "${box2d_top}" "${box2d_unpacked}/tree")
    file(ARCHIVE_EXTRACT INPUT "${box2d_debian}" DESTINATION "${box2d_unpacked}/tree")
    file(STRINGS "${box2d_unpacked}/tree/debian/patches/series" box2d_series REGEX "^[^#]")
    foreach(patch IN LISTS box2d_series)
      string(STRIP "${patch}" patch)
      execute_process(COMMAND "${PATCH_PROGRAM}" -p1 --batch --forward --quiet -d "${box2d_unpacked}/tree"
        -i "${box2d_unpacked}/tree/debian/patches/${patch}" RESULT_VARIABLE box2d_debian_patched)
      if(NOT box2d_debian_patched EQUAL 0)
        message(FATAL_ERROR "Debian's patch ${patch} does not apply to ${box2d_orig}")
      endif()
    endforeach()
    file(WRITE "${box2d_unpacked}/.key" "${box2d_pins_hash}")
  endif()
  message(STATUS "Box2D: Debian's source from ${box2d_carried} (SHA-256 checked)")
  set(GLIMMERHULL_BOX2D_SOURCE "${box2d_unpacked}/tree")
elseif(NOT GLIMMERHULL_BOX2D_SOURCE)
  execute_process(COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/box2d-source"
    OUTPUT_VARIABLE box2d_source OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE box2d_result)
  if(NOT box2d_result EQUAL 0 OR NOT box2d_source)
    message(FATAL_ERROR "Box2D's source package could not be had (scripts/box2d-source failed): "
      "set GLIMMERHULL_BOX2D_SOURCE to an unpacked Box2D 2.4.1 source tree")
  endif()
  set(GLIMMERHULL_BOX2D_SOURCE "${box2d_source}" CACHE PATH "Box2D 2.4.1's Debian source tree" FORCE)
endif()
if(NOT EXISTS "${GLIMMERHULL_BOX2D_SOURCE}/include/box2d/b2_math.h")
  message(FATAL_ERROR "GLIMMERHULL_BOX2D_SOURCE=${GLIMMERHULL_BOX2D_SOURCE} is not a Box2D source tree "
    "(it has no include/box2d/b2_math.h)")
endif()

# In the order they apply.
set(box2d_patches "${CMAKE_SOURCE_DIR}/cmake/box2d/portable-maths.patch"
  "${CMAKE_SOURCE_DIR}/cmake/box2d/no-profile-timers.patch")
set(box2d_tree "${CMAKE_BINARY_DIR}/box2d-portable")
set(box2d_key "${GLIMMERHULL_BOX2D_SOURCE}")
foreach(box2d_patch ${box2d_patches})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${box2d_patch}")
  file(SHA256 "${box2d_patch}" box2d_patch_hash)
  string(APPEND box2d_key " ${box2d_patch_hash}")
endforeach()
if(EXISTS "${box2d_tree}/.key")
  file(READ "${box2d_tree}/.key" box2d_old_key)
else()
  set(box2d_old_key "")
endif()
if(NOT box2d_old_key STREQUAL box2d_key)
  find_program(PATCH_PROGRAM patch REQUIRED)
  file(REMOVE_RECURSE "${box2d_tree}")
  file(COPY "${GLIMMERHULL_BOX2D_SOURCE}/include" "${GLIMMERHULL_BOX2D_SOURCE}/src" DESTINATION "${box2d_tree}")
  foreach(box2d_patch ${box2d_patches})
    execute_process(COMMAND "${PATCH_PROGRAM}" -p1 --batch --forward --quiet -d "${box2d_tree}" -i "${box2d_patch}"
      RESULT_VARIABLE box2d_patched)
    if(NOT box2d_patched EQUAL 0)
      get_filename_component(box2d_patch_name "${box2d_patch}" NAME)
      message(FATAL_ERROR "cmake/box2d/${box2d_patch_name} does not apply to ${GLIMMERHULL_BOX2D_SOURCE}")
    endif()
  endforeach()
  file(WRITE "${box2d_tree}/.key" "${box2d_key}")
endif()

file(GLOB_RECURSE box2d_srcs "${box2d_tree}/src/*.cpp")
add_library(box2d STATIC ${box2d_srcs})
add_library(box2d::box2d ALIAS box2d)
# The project's root for engine/maths/PortableMath.h, which the patched b2_math.h includes.
target_include_directories(box2d PUBLIC "${box2d_tree}/include" "${CMAKE_SOURCE_DIR}" PRIVATE "${box2d_tree}/src")
# Box2D's own code, not ours: its warnings are not ours to fix.
target_compile_options(box2d PRIVATE -w)
set_target_properties(box2d PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(GLIMMERHULL_SANITIZE)
  # b2Joint::Destroy reads the joint's type after running its destructor: Box2D 2.4.1's own code, and
  # harmless, as the memory is still its allocator's. The check of dynamic types would stop every game
  # that breaks a weld; every other check stays on for Box2D.
  target_compile_options(box2d PRIVATE -fno-sanitize=vptr)
endif()
