#pragma once

// The host's door to a lockstep game: connections that have not said their hello yet (PendingPeers), the
// hello itself (protocol, version, a full game, a returning machine's secret), the lobby's list of
// machines and the slot table fixed at the start, the secrets that take a machine back in and the game so
// far sent to it, and the lines telling the player what was refused. A machine's return once it is
// proved (Rejoin), and dropping machines, are the session's. Main thread only.

#include <chrono>
#include <cstdint>
#include <string>

#include "net/NetMessage.h"
#include "net/PadRecord.h"
#include "net/PendingPeers.h"
#include "net/SessionState.h"

class Admission {
public:
    using Clock = std::chrono::steady_clock;

    explicit Admission(SessionState& session) : s_(session) {}

    /// The host starts listening at `now`.
    void open(Clock::time_point now) { refusalsReported_ = now; }
    /// ENet has connected `peer`: it is pending until its hello, unless its address has too many pending.
    void connected(int peer);
    bool pending(int peer) const { return pendingPeers_.has(peer); }
    /// `peer` has gone (pending or not).
    void forget(int peer) { pendingPeers_.erase(peer); }
    /// Cuts the pending connections older than `limit`.
    void expire(Clock::time_point now, Clock::duration limit);
    /// Cuts every pending connection (the game is over).
    void disconnectPending();
    /// The hello of pending `peer`: refused, or taken into the lobby (0 returned), or the machine of the
    /// game it proves it is, to take back in (returned; the session does it).
    int hello(int peer, const NetMessage& m, const PadRecord& record);
    /// Sends every guest the lobby's list of machines and their round trips.
    void sendLobby();
    /// What is due at `now`: the lobby's list again, the lines on what was refused.
    void tick(Clock::time_point now);
    /// Whether the game may start now; with the delay chosen automatically every guest must have been in
    /// the lobby long enough for its round trip to be measured.
    bool readyToStart(bool autoDelay) const;
    /// Fixes the slot table from the pads connected now (`localPads`, the host's).
    void fixSlots(uint8_t localPads);
    /// Gives every guest its secret and starts the game there at its own input delay.
    void sendStart(uint8_t matchPoints);
    /// Sends returning `machine` at `peer` the game so far (`record`, the frames before `from`) with a new
    /// secret, at its input delay `delay`.
    void sendRejoin(int peer, int machine, int64_t from, const PadRecord& record, int delay,
                    uint8_t matchPoints);
    /// Sends a machine catching up at `peer` the frames from `from` to `to` (excluded) of `record`, played
    /// meanwhile.
    void sendMore(int peer, int64_t from, int64_t to, const PadRecord& record);

    /// With the delay chosen automatically: how long a guest is in the lobby before its round trip counts.
    static constexpr auto kMeasureTime = std::chrono::milliseconds(1200);

private:
    /// The machine that left under the secret of `hello`, or -1 with `refusal` saying why it cannot join.
    int returning(const NetMessage& hello, const PadRecord& record, std::string* refusal) const;
    void admit(int peer, const NetMessage& hello);
    void refuse(int peer, const std::string& name, const std::string& reason, const std::string& why = {});
    void reportRefusals(Clock::time_point now);
    /// Sends `peer` the changes of `record` in frames from..to (excluded); `count`: how many changes the
    /// record holds before `to`.
    void sendRecord(int peer, int64_t from, int64_t to, const PadRecord& record, uint32_t* count);

    SessionState& s_;
    /// Peers connected but not introduced yet.
    PendingPeers pendingPeers_;
    Clock::time_point lobbySent_;
    /// Connections cut for saying no hello in time, and what was told of the refusals.
    uint64_t silentCut_ = 0;
    uint64_t reportedHalfOpen_ = 0, reportedSilent_ = 0, reportedStray_ = 0;
    Clock::time_point refusalsReported_;
};
