/*
 * Disturbs a window at random by changing its size or place and posting SDL window events.
 * `postFaultsFor` is called once per frame and works as a set of countdowns: while the window is
 * away nothing else happens; otherwise resizing, moving and focus changes are drawn independently.
 */
#include "tools/sim/RandomWindow.h"

#include <SDL.h>

namespace {

// SDL_PushEvent copies the event into the queue, so a local one will do.
void post(SDL_Window* window, Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

void resize(SDL_Window* window, int w, int h) {
    SDL_SetWindowSize(window, w, h);
    post(window, SDL_WINDOWEVENT_RESIZED, w, h);
    post(window, SDL_WINDOWEVENT_SIZE_CHANGED, w, h);
}

}  // namespace

RandomWindow::RandomWindow(uint64_t seed) : rng_(seed ^ 0x3157d0e5u) {}

void RandomWindow::postFaultsFor(int64_t frame, SDL_Window* window) {
    if (!window || frame < 1) return;
    // Taken before the first fault, so this is the size to go back to.
    if (ownWidth_ == 0) SDL_GetWindowSize(window, &ownWidth_, &ownHeight_);

    // A count of 1 brings the window back on the next call. `hidden_` still tells which way it
    // left, so that the matching events are posted. The resize countdown stands still meanwhile.
    if (awayFor_ > 0) {
        if (--awayFor_ == 0) {
            post(window, hidden_ ? SDL_WINDOWEVENT_SHOWN : SDL_WINDOWEVENT_RESTORED);
            if (!hidden_) post(window, SDL_WINDOWEVENT_SHOWN);
            post(window, SDL_WINDOWEVENT_EXPOSED);
        }
        return;
    }
    if (chance(1.0 / 15000)) {
        hidden_ = chance(0.3);
        awayFor_ = between(1, 180);
        if (hidden_) {
            post(window, SDL_WINDOWEVENT_HIDDEN);
        } else {
            post(window, SDL_WINDOWEVENT_FOCUS_LOST);
            post(window, SDL_WINDOWEVENT_MINIMIZED);
            post(window, SDL_WINDOWEVENT_HIDDEN);
        }
        return;
    }

    // After going back to its own size, the window may be resized again in the same frame.
    if (resizedFor_ > 0 && --resizedFor_ == 0) resize(window, ownWidth_, ownHeight_);
    if (resizedFor_ == 0 && chance(1.0 / 8000)) {
        static const int kSizes[][2] = {{1, 1},       {2, 300},       {640, 480},
                                        {40000, 720}, {32768, 32768}, {1920, 1080}};
        // The bounds are the first and last rows of the table and must follow its length.
        const auto& size = kSizes[between(0, 5)];
        resize(window, size[0], size[1]);
        resizedFor_ = between(1, 600);
    }
    // The coordinates are drawn in separate declarators, which fixes their order; as arguments of
    // one call they could be drawn in either order, depending on the compiler.
    if (chance(1.0 / 10000)) {
        // Dragged onto another display: moved, then the display changes.
        const int x = between(-4000, 8000), y = between(-2000, 3000);
        SDL_SetWindowPosition(window, x, y);
        post(window, SDL_WINDOWEVENT_MOVED, x, y);
        post(window, SDL_WINDOWEVENT_DISPLAY_CHANGED, between(0, 2));
    }
    if (chance(1.0 / 5000)) {
        focused_ = !focused_;
        post(window, focused_ ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        post(window, focused_ ? SDL_WINDOWEVENT_ENTER : SDL_WINDOWEVENT_LEAVE);
    }
}
