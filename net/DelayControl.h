#pragma once

// The host's choice of each machine's input delay: the frames a machine's pads wait between being sampled
// and being played. At the start each machine gets its own from its own round trip to the host (or every
// one the host's fixed delay); with the delay chosen automatically it is raised at once when the round
// trip grows and lowered only after several looks in a row ask for less (so that a brief good spell does
// not bring a stall), and each change is named to that machine alone at a frame ahead. Measuring the round
// trips is the network host's; when each machine's pads are played with which delay is the frame
// exchange's. Main thread only.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

struct SessionState;

class DelayControl {
public:
    using Clock = std::chrono::steady_clock;

    /// Input delays allowed, in frames.
    static constexpr int kMaxInputDelay = 40;
    /// How far ahead of the next frame to play a new delay starts, beyond the machine's delay now.
    static constexpr int64_t kDelayLead = 60;

    explicit DelayControl(SessionState& session) : s_(session) {}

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

    /// The game starts at `now`: each machine's delay is fixed, from its own round trip when `autoDelay`,
    /// else the host's; looks are counted from `now`.
    void start(Clock::time_point now, bool autoDelay);
    /// With the delay chosen automatically: once a second, each guest in the game whose round trip asks for
    /// another delay is told of it, from a frame far enough ahead of `next` (the next frame to play).
    void look(Clock::time_point now, int64_t next);
    /// `machine` has come back: its looks start again.
    void forget(int machine) { lowerLooks_.erase(machine); }
    /// Each machine's input delay, for the player's lines: "2 frames for host, 4 for a (21 ms round trip),
    /// ...".
    std::string text() const;

private:
    static constexpr auto kLook = std::chrono::milliseconds(1000);
    /// Looks in a row that must ask for a smaller delay before it is lowered.
    static constexpr int kLowerAfterLooks = 3;

    /// A look at `machine`: the delay to change its `current` one to for its round trip `roundTripMs`, or
    /// -1 to keep it.
    int decide(int machine, int current, uint32_t roundTripMs);

    SessionState& s_;
    Clock::time_point checked_;
    /// Looks in a row that asked for less, by machine.
    std::map<int, int> lowerLooks_;
};
