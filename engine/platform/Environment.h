#pragma once

#include <string>

namespace cocos2d {

/// The process environment, the same way on every system.
///
/// Scope: setting and removing variables for this process (and the programs it starts), and the video
/// driver that runs without a player watching. Changes are seen both by the C library and by SDL, which
/// on Windows reads the system's own copy of the environment. Not thread-safe: call before SDL starts
/// threads of its own. Reading is left to std::getenv / SDL_getenv.
class Environment {
public:
    /// Sets `name` to `value`; when `overwrite` is false a variable already set is left alone.
    static void set(const std::string& name, const std::string& value, bool overwrite = true);
    /// Removes `name` from the environment.
    static void unset(const std::string& name);
    /// Picks the video driver for runs with nobody watching (the simulator, tests, benchmarks) unless
    /// SDL_VIDEODRIVER is set already: SDL's offscreen driver (a real GL context without a display) on
    /// Linux; on Windows the usual windows driver, as the offscreen one needs an EGL library Windows
    /// does not have.
    static void preferHeadlessVideo();
};

}  // namespace cocos2d
