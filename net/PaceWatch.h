#pragma once

// The host's watch on the game's pace: while the game waits for a frame, the machines it waits for that
// are slow by themselves take the blame for the time; when the game has stayed below kSlowRate frames a
// second for kSlowFor, the guest that held it up longest (for half that time or more) is named to be
// dropped. Which machines are waited for, and the dropping, are the session's. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

class PaceWatch {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kSlowRate = 30;
    static constexpr auto kSlowFor = std::chrono::seconds(10);

    /// The game starts at `now`.
    void start(Clock::time_point now);
    /// The time since the last tick, at most 100 ms: what a machine holding the game now is blamed for.
    Clock::duration tick(Clock::time_point now);
    /// `machine` held the game up for `time`.
    void blame(int machine, Clock::duration time);
    /// Looks at the rate (once a second) with `played` frames played so far: the guest to drop, or -1.
    /// `inGame` says which machines still count.
    int judge(Clock::time_point now, int64_t played, const std::function<bool(int)>& inGame);
    /// A machine has come back: what it was blamed for is forgotten.
    void forget(int machine) { blame_.erase(machine); }

private:
    Clock::time_point tickedAt_, rateLooked_, slowSince_;
    int64_t rateFrames_ = 0;
    std::map<int, Clock::duration> blame_;
};
