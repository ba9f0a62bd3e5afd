#pragma once

#include <cstdint>
#include <random>

#include "tools/sim/PortableRandom.h"

struct SDL_Window;

/// The window of a soak run treated as a living room treats it, at random: minimised and restored,
/// hidden and shown, moved to another display, resized to one point, to very large sizes and back, and
/// losing and regaining the focus. Each fault is posted as the window system would post it (SDL window
/// events, with the window's size or place changed first); the application reads them before the next
/// frame, so a minimised or hidden window stops the frames until it comes back.
///
/// The same seed gives the same faults, from a generator of their own. Not covered: closing the window
/// (that ends the run), several displays of their own (a move only posts the events).
class RandomWindow {
public:
    explicit RandomWindow(uint64_t seed);

    /// Posts the faults of frame `frame` (frames asked in increasing order) for `window`.
    void postFaultsFor(int64_t frame, SDL_Window* window);

private:
    bool chance(double p) { return PortableRandom::uniform(rng_, 0.0, 1.0) < p; }
    int between(int lo, int hi) { return PortableRandom::between(rng_, lo, hi); }

    std::mt19937_64 rng_;
    /// Frames until a minimised or hidden window comes back; 0 while it is shown.
    int awayFor_ = 0;
    bool hidden_ = false;
    /// Frames until a resized window gets its own size back; 0 at its own size.
    int resizedFor_ = 0;
    int ownWidth_ = 0;
    int ownHeight_ = 0;
    bool focused_ = true;
};
