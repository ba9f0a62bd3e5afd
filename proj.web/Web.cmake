# The game for the browser and the simulator for node, included by the top CMakeLists.txt when it is
# configured with cmake/emscripten-wasm32.cmake. scripts/build-web puts the page together from
# bin/glimmerhull.{js,wasm,data} and proj.web/index.html.

# The game: WebGL 1 with emscripten's full ES 2 emulation (the physics renderer draws from client-side
# vertex arrays), the resources preloaded from glimmerhull.data, the user's data folder (/libsdl, SDL's
# own) kept in the browser's IndexedDB by the page. The page starts main() itself (INVOKE_RUN=0).
# SDL's code for the browser calls the JavaScript functions of emscripten named in sdl-js-functions.json,
# which a link brings in only when asked (emscripten's own build of SDL asks for them the same way). A
# file, as the shell would take their names' '$' for its own.
set(GH_WEB_SDL_JS "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/proj.web/sdl-js-functions.json")
add_executable(glimmerhull proj.web/main.cpp)
target_link_libraries(glimmerhull PRIVATE gh_sim ${GH_LIB})
file(GLOB_RECURSE gh_web_resources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Resources/*)
# The page's resources: the game's, with the font cut down to the glyphs the game draws (Latin-1, which
# holds every character of the game's texts and of the key names of the keyboards it labels): 38 KB of
# the font's 411 KB, on every first visit.
find_program(GH_PYFTSUBSET pyftsubset REQUIRED)
set(GH_WEB_RESOURCES ${CMAKE_BINARY_DIR}/web-resources)
set(GH_WEB_FONT fonts/LiberationSans-Regular.ttf)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web-resources.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${GH_WEB_RESOURCES}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/Resources ${GH_WEB_RESOURCES}
  COMMAND ${GH_PYFTSUBSET} ${CMAKE_SOURCE_DIR}/Resources/${GH_WEB_FONT} --unicodes=U+0020-007E,U+00A0-00FF
          --layout-features=* --name-IDs=* --name-legacy --name-languages=* --notdef-outline
          --output-file=${GH_WEB_RESOURCES}/${GH_WEB_FONT}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web-resources.stamp
  DEPENDS ${gh_web_resources}
  COMMENT "The page's resources, with the font's Latin-1 glyphs")
add_custom_target(gh_web_resources DEPENDS ${CMAKE_BINARY_DIR}/web-resources.stamp)
add_dependencies(glimmerhull gh_web_resources)
set_property(TARGET glimmerhull APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/web-resources.stamp)
target_link_options(glimmerhull PRIVATE
  -sENVIRONMENT=web -sFULL_ES2=1 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=0 -fexceptions -lidbfs.js ${GH_WEB_SDL_JS}
  "-sEXPORTED_RUNTIME_METHODS=[callMain,FS,UTF8ToString]"
  "-sEXPORTED_FUNCTIONS=[_main,_glimmerhull_frame,_glimmerhull_state,_glimmerhull_touch,_glimmerhull_how_to_play]"
  "SHELL:--preload-file ${GH_WEB_RESOURCES}@/Resources")

# The simulator under node: the machine's own files (NODERAWFS), its exit code the process's, and the GL
# that draws nothing in place of WebGL.
target_sources(glimmerhull-sim PRIVATE engine/platform/web/HeadlessGL.cpp)
target_link_options(glimmerhull-sim PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -fexceptions ${GH_WEB_SDL_JS}
  # Compiled at once from the file: the streaming compile would fetch() it, which node cannot for a path.
  -sWASM_ASYNC_COMPILATION=0 "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/proj.web/node-pre.js")
set_property(TARGET glimmerhull-sim APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/proj.web/node-pre.js)
