#pragma once

#include "engine/base/Size.h"

struct SDL_Window;

namespace cocos2d {

/// The size in pixels the window system itself gives the window now, where SDL's own figure can be
/// wrong: on X11 a full-screen request that no window manager carried out leaves SDL believing the
/// window is as large as the screen. Asked of the X server (libX11 loaded at run time, so that nothing
/// more is linked); a zero size where the window system cannot be asked (other systems, the offscreen
/// driver), and the caller keeps SDL's figure.
Size windowSystemSize(SDL_Window* window);

}  // namespace cocos2d
