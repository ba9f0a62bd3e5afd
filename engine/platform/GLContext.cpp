#include "engine/platform/GLContext.h"

#include <SDL.h>

namespace cocos2d {

namespace {
bool g_headless = false;
int g_headlessContext = 0;  // its address stands in for the context
}  // namespace

void* GLContext::current() {
    return g_headless ? &g_headlessContext : SDL_GL_GetCurrentContext();
}

void GLContext::setHeadless(bool headless) {
    g_headless = headless;
}

}  // namespace cocos2d
