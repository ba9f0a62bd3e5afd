#include "engine/platform/Environment.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace cocos2d {

void Environment::set(const std::string& name, const std::string& value, bool overwrite) {
    if (!overwrite && std::getenv(name.c_str())) return;
#ifdef _WIN32
    // The C library's copy and the system's, which SDL reads.
    _putenv_s(name.c_str(), value.c_str());
    SetEnvironmentVariableA(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

void Environment::unset(const std::string& name) {
#ifdef _WIN32
    _putenv_s(name.c_str(), "");
    SetEnvironmentVariableA(name.c_str(), nullptr);
#else
    unsetenv(name.c_str());
#endif
}

void Environment::preferHeadlessVideo() {
#if defined(__EMSCRIPTEN__)
    // Under node there is no page to draw into: SDL's dummy video, and a view without a context.
    set("SDL_VIDEODRIVER", "dummy", false);
#elif !defined(_WIN32)
    set("SDL_VIDEODRIVER", "offscreen", false);
#endif
}

}  // namespace cocos2d
