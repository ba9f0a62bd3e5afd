#pragma once

// Pressing a key of the keyboard from a test: the key goes down and up through SDL's event queue, and
// the application handles its window events once, as its loop does before each frame.

#include <SDL.h>

namespace testsupport {

/// `key` down then up, with `modifiers` (KMOD_*) held, then Application::handleWindowEvents().
void pressKey(SDL_Keycode key, Uint16 modifiers = KMOD_NONE);

}  // namespace testsupport
