/*
 * Asks the X server for a window's size through two Xlib functions looked up at run time; a
 * failure along the way ends in a zero size. Builds without SDL's X11 driver get a version that
 * returns zero at once.
 */
#include "engine/platform/WindowSystemSize.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace cocos2d {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {
using GetWindowAttributes = int (*)(Display*, Window, XWindowAttributes*);
using Sync = int (*)(Display*, int);

struct X11Calls {
    GetWindowAttributes getAttributes = nullptr;
    Sync sync = nullptr;
};

const X11Calls& x11() {
    // Looked up on the first call only; the library is not unloaded, so the pointers stay valid.
    static const X11Calls calls = [] {
        X11Calls c;
        // Already loaded by SDL's X11 driver whenever there is an X11 window to ask about.
        if (void* library = SDL_LoadObject("libX11.so.6")) {
            c.getAttributes =
                reinterpret_cast<GetWindowAttributes>(SDL_LoadFunction(library, "XGetWindowAttributes"));
            c.sync = reinterpret_cast<Sync>(SDL_LoadFunction(library, "XSync"));
        }
        return c;
    }();
    return calls;
}
}  // namespace

Size windowSystemSize(SDL_Window* window) {
    if (!window) return Size();
    SDL_SysWMinfo info;
    // SDL reads the version to know the struct's layout, so it must be filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return Size();
    const X11Calls& calls = x11();
    if (!calls.getAttributes || !calls.sync) return Size();
    // Waits until the server has handled the requests already sent, so that the answer reflects
    // them; 0 keeps the queued events.
    calls.sync(info.info.x11.display, 0);
    XWindowAttributes attributes;
    if (!calls.getAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return Size();
    return Size(static_cast<float>(attributes.width), static_cast<float>(attributes.height));
}

#else

Size windowSystemSize(SDL_Window*) {
    return Size();
}

#endif

}  // namespace cocos2d
