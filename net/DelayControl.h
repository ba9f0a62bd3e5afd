#pragma once

// The host's choice of input delay when it is chosen automatically: the frames a pad waits between being
// sampled and being played, from the round trips the host measures, raised at once when they grow and
// lowered only after several looks in a row ask for less (so that a brief good spell does not bring a
// stall). What a round trip is, and telling the others, is the session's; this class only decides.
// Main thread only.

#include <chrono>
#include <cstdint>

class DelayControl {
public:
    using Clock = std::chrono::steady_clock;

    /// Input delays allowed, in frames.
    static constexpr int kMaxInputDelay = 40;

    /// The input delay for round trips of up to `worstMs` (a guest's pad state goes to the host and on
    /// to every guest, itself included).
    static int delayFor(uint32_t worstMs);

    /// The game starts: looks are counted from `now`.
    void start(Clock::time_point now);
    /// Whether a look at the round trips is due (once a second); if so, it counts as taken at `now`.
    bool due(Clock::time_point now);
    /// A look: the delay to change to from `current` for round trips of up to `worstMs`, or -1 to keep it.
    int decide(int current, uint32_t worstMs);

private:
    static constexpr auto kLook = std::chrono::milliseconds(1000);
    /// Looks in a row that must ask for a smaller delay before it is lowered.
    static constexpr int kLowerAfterLooks = 3;

    Clock::time_point checked_;
    int lowerLooks_ = 0;
};
