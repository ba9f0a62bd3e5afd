# Box2D 2.4.1, built here from Debian's source package with its maths mapped to the game's portable
# functions (engine/maths/PortableMath.h), on every system: the C runtime's sinf, cosf and the like give
# different bits on different systems, which would step the same world apart.
#
# The source tree is Debian's, unpacked with Debian's patches (scripts/box2d-source fetches it into
# ~/.cache/glimmerhull/sources the first time and prints its folder; GLIMMERHULL_BOX2D_SOURCE names
# another). The build copies its include/ and src/ folders into the build tree and applies the patches
# of cmake/box2d/ there, so the unpacked source stays as Debian made it:
#   portable-maths.patch     the maths above;
#   no-profile-timers.patch  b2Timer measures nothing: the game reads none of the world's profile, and
#                            the clock reads it took cost a fifth to a third of every step.
#
# Defines box2d::box2d: a static library, compiled with the project's floating-point options. It leaves
# PortableMath's definitions to whoever links it (the game's library), so that a benchmark can link the
# same Box2D with the runtime's functions instead.

set(GLIMMERHULL_BOX2D_SOURCE "" CACHE PATH "Box2D 2.4.1's Debian source tree (default: from scripts/box2d-source)")
if(NOT GLIMMERHULL_BOX2D_SOURCE)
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
