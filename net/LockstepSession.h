#pragma once

// The network side of a game played in lockstep by several machines: it runs the session from opening to
// the end, hands each message received to the room it concerns, compares the hashes that find games gone
// apart, and drops machines that leave, stop answering or hold the game up. The rooms: the lobby's door
// and the slot table (Admission, with the connections not introduced yet in PendingPeers), the exchange
// of pad states frame by frame (FrameExchange, with a returning guest's replay in CatchUp), the host's
// side of a machine joining again (Rejoin), the choice of each machine's input delay (DelayControl), the
// watch on the pace (PaceWatch), the secret for coming back (RejoinTicket) and the secure channel every
// datagram goes through (SecureChannel): a machine is a guest of the game only through a channel whose keys
// it made with the host (and whose password it proved). What they share is SessionState.
//
// A guest whose hash differs from the host's has gone apart and leaves alone; a guest that keeps the game
// below 30 frames a second for 10 s is dropped. A guest that has left may join again, proving it is the
// machine that left with the secret the host gave it at the start (its name counts for nothing; the
// password it proves like any other): the host sends it every slot's pads so far and it replays them as
// fast as it runs, while the others play on with its slots released; then the frames played meanwhile,
// until it is within a second of the host; then the host names a frame ahead from which its slots play
// again, and the frames up to it come as to every guest. The others never wait for its replay.
//
// The machines form a star: guests talk only to the host. Each machine sends its own pads' states for a
// frame; the host gathers every slot's state for that frame and sends the whole frame to every guest.
// So the host alone decides what a slot holds when its machine has gone (released pads from the frame it
// stopped at), and every machine plays the same frames. A frame is known on the host when every slot's
// state has come in, on a guest when the host's frame has come. A guest thus plays behind the host by
// half its round trip, and its own pads need about its whole round trip to be at the host in time: with
// the delay chosen automatically each machine samples its pads its own input delay ahead, from its own
// round trip (a near machine never plays a far one's delay), and the host names each change to that
// machine alone, at a frame ahead. What is simulated, and when, is the caller's (NetGame): this class never
// touches the game. Every message received is checked (size, version, sender, slot, frame window); a bad one
// is dropped and counted. Main thread only.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/NetHost.h"
#include "net/Admission.h"
#include "net/DelayControl.h"
#include "net/FrameExchange.h"
#include "net/NetMessage.h"
#include "net/PaceWatch.h"
#include "net/Rejoin.h"
#include "net/RejoinTicket.h"
#include "net/SecureChannel.h"
#include "net/SessionState.h"

class LockstepSession {
public:
    using Phase = LockstepPhase;

    LockstepSession();
    ~LockstepSession();
    LockstepSession(const LockstepSession&) = delete;
    LockstepSession& operator=(const LockstepSession&) = delete;

    /// Listens (host) or starts joining (guest). False with one line in `error`.
    bool open(const LockstepConfig& config, std::string* error);
    /// Handles whatever has arrived, waiting up to `timeoutMs` for the first event; drops silent
    /// machines; sends a keep-alive when nothing else went out for a while.
    void pump(uint32_t timeoutMs);

    Phase phase() const { return s_.phase; }
    /// Host: the UDP port it listens on (the one asked for, or the one given for port 0).
    uint16_t port() const { return net_ ? net_->port() : 0; }
    bool isHost() const { return s_.config.host; }
    /// Why the game ended (one line for the player); empty while it goes on.
    const std::string& endLine() const { return endLine_; }
    /// The frame a desync was found at, or -1.
    int64_t desyncFrame() const { return desyncFrame_; }

    // Lobby ----------------------------------------------------------------------------------------
    /// Which of this machine's pads (bit i for pad i) are connected now.
    void setLocalPads(uint8_t mask);
    /// The machines joined so far, host first, and how many pads each has.
    const std::vector<std::string>& machineNames() const { return s_.names; }
    const std::vector<uint8_t>& machinePads() const { return s_.padCounts; }
    /// Each machine's round trip to the host in ms, as the host last measured it (0 for the host).
    const std::vector<uint16_t>& machineRoundTrips() const { return s_.roundTrips; }
    /// Host: whether start() would start now. With the delay chosen automatically, every guest must
    /// have been in the lobby long enough for its round trip to be measured.
    bool readyToStart() const;
    /// The input delay the host chooses for a machine whose round trip to it is `roundTripMs` (its pads go
    /// to the host, and the host's whole frame comes back to it).
    static int delayFor(uint32_t roundTripMs) { return DelayControl::delayFor(roundTripMs); }
    /// Host: fixes the slot table from the pads connected now and starts the game on every machine.
    /// False (nothing happens) before at least one guest has joined.
    bool start();

    // Running --------------------------------------------------------------------------------------
    /// The slot table: slot s is played by slots()[s]; the host's pads first, then each guest's in
    /// joining order, each machine's in ascending pad index; at most four.
    const std::vector<NetSlot>& slots() const { return s_.slots; }
    /// This machine's number in machineNames().
    int localMachine() const { return s_.localMachine; }
    /// A guest joining again: frames below this are the host's record of the game, replayed here (known
    /// one after another as they are played); it grows as the host sends the frames the others played
    /// meanwhile. 0 otherwise.
    int64_t catchUpEnd() const { return exchange_.catchUp().end(); }
    /// A guest joining again: the frame from which it plays its slots again, once it has caught up and the
    /// host has named it; -1 until then; 0 when not joining again. The frames between the record's end
    /// and it come as they come to every guest.
    int64_t resumeFrame() const { return resume_; }
    /// Joining again and not yet at the frame it plays its slots again from: frames are to be played as
    /// fast as this machine runs.
    bool catchingUp() const {
        return s_.phase == Phase::Running && (resume_ < 0 || exchange_.next() < resume_);
    }
    /// This machine's input delay for the next frame to play: it samples its pads that many frames
    /// ahead. With the delay chosen automatically each machine has its own, from its own round trip to
    /// the host, and it changes at a frame the host names to that machine ahead of it; the frames every
    /// machine plays are the host's all the same.
    int inputDelay() const { return s_.inputDelay; }
    /// Host, in a game: each machine's input delay now (machine 0 is the host), 0 for one gone; empty
    /// elsewhere.
    std::vector<int> machineDelays() const;
    /// The game's mode, as the host sent it (Start's matchPoints).
    uint8_t matchPoints() const { return matchPoints_; }
    bool autoDelay() const { return s_.config.inputDelay == LockstepConfig::kAutoDelay; }
    /// The states of this machine's pads (by local index) for `frame`; each frame is given once, in
    /// increasing order, never more than the input delay ahead of the next frame to play. A guest with no
    /// slot still sends an empty message, so the host knows how far it has played and never sends it
    /// frames beyond its window.
    void submit(int64_t frame, const NetPad local[4]);
    /// Whether every slot's state for `frame` is known here.
    bool known(int64_t frame) const;
    /// Slot `slot`'s state for a known `frame`.
    const NetPad& state(int64_t frame, int slot) const;
    /// The game has played `frame`: what came before it is forgotten.
    void played(int64_t frame);
    /// The hash of the simulation after `frame` (sent and compared when frame is a multiple of 60).
    void reportHash(int64_t frame, uint64_t hash);
    /// The names of the machines whose states for `frame` are still missing, joined by ", ".
    std::string waitingFor(int64_t frame) const;
    /// This machine has run all the frames it meant to; the host waits for every guest to say so.
    void finish(int64_t frame);
    /// Host: every guest still in the game has finished. Guest: the host has.
    bool everyoneFinished() const;
    /// Ends the game here and tells the others; `line` becomes endLine().
    void leave(const std::string& line);

    /// Frames between hash comparisons.
    static constexpr int64_t kHashInterval = 60;
    /// Frames ahead of the next frame to play that are accepted.
    static constexpr int64_t kWindow = FrameExchange::kWindow;
    /// Frames kept for sending again.
    static constexpr int64_t kHistory = FrameExchange::kHistory;

    /// Keeps answering for up to `milliseconds` so that what was queued last (an end, a desync, the last
    /// frames) reaches the others, returning once every peer has gone.
    void linger(uint32_t milliseconds);
    /// Lines worth telling the player since the last call (who joined, who left, refusals).
    std::vector<std::string> takeNotices();

    const LockstepStats& stats() const { return s_.stats; }
    uint64_t bytesSent() const;
    uint64_t bytesReceived() const;
    /// Datagrams sent, ENet's own (acknowledgements, pings) included.
    uint64_t datagramsSent() const;
    /// Round trip to the host (guest) or the slowest guest (host), in ms.
    uint32_t roundTrip() const;

private:
    void received(int peer, const uint8_t* data, size_t size);
    void hostReceived(int machine, int peer, const NetMessage& m);
    void guestReceived(const NetMessage& m);
    /// Host: takes `machine` back at `peer`, its old connection dropped if the host had not seen it go.
    void rejoin(int peer, int machine);
    /// Guest joining again: tells the host once it has replayed all it was sent.
    void sayIfCaughtUp();
    void machineGone(int machine, const std::string& why);
    void end(const std::string& line);
    /// Tells the player of a link (`name`'s, at `peer`) that loses many packets, once until it is better.
    void reportLoss(int peer, const std::string& name, bool* told);
    bool hostLossyTold_ = false;
    std::chrono::steady_clock::time_point lossLooked_;
    /// Host: drops the guest that keeps the game below 30 frames a second for 10 s.
    void checkPace(std::chrono::steady_clock::time_point now);
    void compareHash(int64_t frame, uint64_t theirs, int machine);
    void desync(int64_t frame, int machine);
    /// Whether a hash or desync for `frame` falls in the frames compared now.
    bool hashInWindow(int64_t frame) const;
    /// "the host" and its name, for the player's lines.
    std::string theHost() const;

    /// What the rooms share; declared before them.
    SessionState s_;
    /// Declared before net_, which calls it to the last datagram it sends.
    std::unique_ptr<SecureChannel> channel_;
    std::unique_ptr<cocos2d::network::NetHost> net_;
    FrameExchange exchange_{s_};
    /// Host: the lobby's door.
    Admission admission_{s_};
    /// Guest: ENet has been asked to connect (once the channel has its keys).
    bool connectStarted_ = false;
    /// Guest: where the secret for joining again is kept.
    std::unique_ptr<RejoinTicket> ticket_;
    std::string endLine_;
    int64_t desyncFrame_ = -1;

    /// Guest: this machine's input delay from a frame on, once the host has named it; -1 when none is
    /// coming. (The host keeps each machine's in its table.)
    int64_t delayFrom_ = -1;
    int nextDelay_ = 0;
    /// Guest: resumeFrame(); and the end of the replay it last told the host it has reached.
    int64_t resume_ = 0;
    int64_t caughtUpTo_ = -1;
    /// Host: each machine's input delay, the watch on the pace, and the rejoin of a machine that left.
    DelayControl delayControl_{s_};
    PaceWatch pace_;
    Rejoin rejoin_{s_, exchange_, admission_, pace_, delayControl_};
    uint8_t localPads_ = 0;
    uint8_t matchPoints_ = 0;

    std::map<int64_t, uint64_t> ownHashes_;
    /// Hashes from others not yet compared (frame, machine) -> hash; bounded.
    std::map<std::pair<int64_t, int>, uint64_t> theirHashes_;
    bool hostFinished_ = false;
    bool localFinished_ = false;
    std::chrono::steady_clock::time_point hostLastHeard_;
    /// Host: waiting for the next frame to play since then.
    bool stalled_ = false;
    std::chrono::steady_clock::time_point stalledSince_;
};
