#pragma once

// The host's choice of input delay when it is chosen automatically: the frames a machine's pads wait
// between being sampled and being played, each machine's from its own round trip to the host, raised at
// once when it grows and lowered only after several looks in a row ask for less (so that a brief good
// spell does not bring a stall). What a round trip is, and telling the machines, is the session's; this
// class only decides. Main thread only.

#include <chrono>
#include <cstdint>
#include <map>

class DelayControl {
public:
    using Clock = std::chrono::steady_clock;

    /// Input delays allowed, in frames.
    static constexpr int kMaxInputDelay = 40;

    /// The input delay for a machine whose round trip to the host is `roundTripMs`: a guest plays a frame
    /// when the host's whole frame has come (half a round trip after the host completed it), and its own
    /// pads for a later frame must be back at the host (the other half) before the host needs them,
    /// whatever the other machines' paths are.
    /// A round trip of `kBatchFromMs` or more gets a frame more, so that the host can send that machine its
    /// frames two at a time (FrameExchange) at half the datagrams.
    static int delayFor(uint32_t roundTripMs);
    /// The frames a machine's pads need for a round trip of `roundTripMs` when its frames are sent one at a
    /// time: the path and a tenth more, and two frames (not limited to kMaxInputDelay).
    static int pathFrames(uint32_t roundTripMs);
    /// Whether a machine playing at `delay` with a round trip of `roundTripMs` has a whole frame to spare
    /// beyond pathFrames(), the frame its frames wait at the host when they are sent two at a time.
    static bool sparesAFrame(int delay, uint32_t roundTripMs) { return delay >= pathFrames(roundTripMs) + 1; }
    /// Round trips from which the automatic delay leaves that frame to spare.
    static constexpr uint32_t kBatchFromMs = 100;

    /// The game starts: looks are counted from `now`.
    void start(Clock::time_point now);
    /// Whether a look at the round trips is due (once a second); if so, it counts as taken at `now`.
    bool due(Clock::time_point now);
    /// A look at `machine`: the delay to change its `current` one to for its round trip `roundTripMs`, or
    /// -1 to keep it.
    int decide(int machine, int current, uint32_t roundTripMs);
    /// `machine` has come back: its looks start again.
    void forget(int machine) { lowerLooks_.erase(machine); }

private:
    static constexpr auto kLook = std::chrono::milliseconds(1000);
    /// Looks in a row that must ask for a smaller delay before it is lowered.
    static constexpr int kLowerAfterLooks = 3;

    Clock::time_point checked_;
    /// Looks in a row that asked for less, by machine.
    std::map<int, int> lowerLooks_;
};
