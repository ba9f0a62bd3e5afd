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
set_property(TARGET glimmerhull APPEND PROPERTY LINK_DEPENDS ${gh_web_resources})
target_link_options(glimmerhull PRIVATE
  -sENVIRONMENT=web -sFULL_ES2=1 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1
  -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=0 -fexceptions -lidbfs.js ${GH_WEB_SDL_JS}
  "-sEXPORTED_RUNTIME_METHODS=[callMain,FS,UTF8ToString]"
  "-sEXPORTED_FUNCTIONS=[_main,_glimmerhull_frame,_glimmerhull_state,_glimmerhull_touch,_glimmerhull_how_to_play]"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/Resources@/Resources")

# The simulator under node: the machine's own files (NODERAWFS), its exit code the process's, and the GL
# that draws nothing in place of WebGL.
target_sources(glimmerhull-sim PRIVATE engine/platform/web/HeadlessGL.cpp)
target_link_options(glimmerhull-sim PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -fexceptions ${GH_WEB_SDL_JS}
  # Compiled at once from the file: the streaming compile would fetch() it, which node cannot for a path.
  -sWASM_ASYNC_COMPILATION=0 "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/proj.web/node-pre.js")
set_property(TARGET glimmerhull-sim APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/proj.web/node-pre.js)
