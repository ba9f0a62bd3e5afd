#pragma once

// The host's side of a machine joining a game again: it takes the machine back on its new connection,
// sends it the game so far (every slot's pad changes up to the frames complete) to replay while the others
// play on with its slots released, then the frames played meanwhile each time it says it has replayed what
// it was sent, and once it is within a second of the host names the frame ahead from which its slots play
// again. One that cannot catch up in a minute is named to be dropped. Proving who the machine is
// (Admission), the frames themselves (FrameExchange) and dropping machines are the session's. Main thread
// only.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "net/NetMessage.h"
#include "net/SessionState.h"

class Admission;
class DelayControl;
class FrameExchange;
class PaceWatch;

class Rejoin {
public:
    using Clock = std::chrono::steady_clock;

    /// How long a machine joining again may take to catch up with the game before it is dropped (it still
    /// answers meanwhile, or the silence rule drops it sooner). The others play on meanwhile.
    static constexpr auto kCatchUpLimit = std::chrono::seconds(60);
    /// A machine joining again that has replayed the game to within this many frames of the host's plays
    /// its slots again; further behind, it is sent the frames played meanwhile to replay first.
    static constexpr int64_t kLiveGap = 60;
    /// How far beyond its input delay, ahead of the frames complete, a machine joining again plays its
    /// slots again: room for the frames between to reach it and be played (as fast as it runs).
    static constexpr int64_t kResumeLead = 30;

    Rejoin(SessionState& session, FrameExchange& exchange, Admission& admission, PaceWatch& pace,
           DelayControl& delay)
        : s_(session), exchange_(exchange), admission_(admission), pace_(pace), delay_(delay) {}

    /// Takes `machine` back at `peer` (its old connection already gone): it is sent the game so far to
    /// replay, its slots released, at the input delay it had. `matchPoints`: the game's mode.
    void takeBack(int peer, int machine, uint8_t matchPoints);
    /// Whether `machine` is catching up with the game (not in it yet).
    bool returning(int machine) const { return returning_.count(machine) > 0; }
    /// A message from `machine` while it catches up: it says only that it has replayed what it was sent.
    /// False with `why` for anything else (to be dropped).
    bool received(int machine, const NetMessage& m, std::string* why);
    /// A CaughtUp from `machine` back in the game, sent before it heard so: whether it names the frame it
    /// was last sent up to.
    bool lateCaughtUp(int machine, int64_t frame) const { return frame == replayedTo(machine); }
    /// Why returning `machine` is to be dropped at `now` (it has not caught up in kCatchUpLimit), or empty.
    std::string overdue(int machine, Clock::time_point now) const;
    /// `machine` has gone while catching up, or back in the game: it is forgotten here.
    void forget(int machine) { returning_.erase(machine); }

private:
    /// Returning `machine` has replayed the game up to `frame`: it is sent what was played meanwhile, and
    /// once near enough, named the frame its slots play again from.
    void caughtUp(int machine, int64_t frame);
    /// The frame `machine` was last sent the game up to (excluded), -1 when never.
    int64_t replayedTo(int machine) const {
        const auto it = replayedTo_.find(machine);
        return it == replayedTo_.end() ? -1 : it->second;
    }

    SessionState& s_;
    FrameExchange& exchange_;
    Admission& admission_;
    PaceWatch& pace_;
    DelayControl& delay_;
    /// By machine: those catching up now, since they came back.
    std::map<int, Clock::time_point> returning_;
    /// By machine: the frame it was last sent the game up to (excluded), kept once it is back in the game
    /// for the CaughtUp it may send before it hears so.
    std::map<int, int64_t> replayedTo_;
};
