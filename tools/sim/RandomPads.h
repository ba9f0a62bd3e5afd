#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tools/sim/PortableRandom.h"
#include "xinput/PadScript.h"

/// Four pads played at random for soak runs: connected before set-up, they press, hold and release every
/// button and trigger and move the sticks, with now and then a long hold of START and a pad pulled out
/// and plugged in again.
///
/// With faults on, now and then a pad also sends a burst of a few thousand stick changes within one frame,
/// and a frame comes with a stall of 5 to 10 seconds (a `dt` event), as when the machine slept.
///
/// The same seed gives the same events, with every C++ library (PortableRandom). The pads draw from a
/// generator of their own, so they leave the game's random sequence alone.
class RandomPads {
public:
    /// Only the first `count` pads (1 to 4) play; the others are never connected.
    explicit RandomPads(uint64_t seed, bool faults = false, int count = 4);

    /// The events that take effect before frame update `frame` (0: before set-up), for frames asked in
    /// increasing order.
    std::vector<PadEvent> eventsFor(int64_t frame);

private:
    struct Pad {
        bool connected = false;
        /// Frames until a pulled-out pad is plugged in again.
        int unpluggedFor = 0;
        /// Frames of START still to hold in a long hold.
        int startHold = 0;
        uint16_t held = 0;
    };

    bool chance(double p) { return PortableRandom::uniform(rng_, 0.0, 1.0) < p; }
    int between(int lo, int hi) { return PortableRandom::between(rng_, lo, hi); }

    std::mt19937_64 rng_;
    /// A generator of the faults' own, so that turning them on leaves the pads' play as it was.
    std::mt19937_64 faultRng_;
    bool faults_;
    int count_;
    Pad pads_[4];
};
