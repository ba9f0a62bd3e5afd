#pragma once

// The network side of a game played in lockstep by several machines: the lobby, the slot table, the
// exchange of pad states frame by frame, the hash comparison that finds games gone apart, and the
// dropping of machines that leave or stop answering. The concerns that stand alone have their own
// classes: the choice of input delay (DelayControl), the watch on the pace (PaceWatch), the connections
// not introduced yet (PendingPeers), a returning guest's replay of the game so far (CatchUp), and the
// secure channel every datagram goes through (SecureChannel): a machine is a guest of the game only
// through a channel whose keys it made with the host (and whose password it proved).
//
// A guest whose hash differs from the host's has gone apart and leaves alone; a guest that keeps the game
// below 30 frames a second for 10 s is dropped. A guest that has left may join again, proving it is the
// machine that left with the secret the host gave it at the start (its name counts for nothing; the
// password it proves like any other): the host sends it every slot's pads so far, it
// replays the game up to the first frame not yet complete, and its slots play again from that frame.
//
// The machines form a star: guests talk only to the host. Each machine sends its own pads' states for a
// frame; the host gathers every slot's state for that frame and sends the whole frame to every guest.
// So the host alone decides what a slot holds when its machine has gone (released pads from the frame it
// stopped at), and every machine plays the same frames. A frame is known on the host when every slot's
// state has come in, on a guest when the host's frame has come. What is simulated, and when, is the
// caller's (NetGame): this class never touches the game. Every message received is checked (size,
// version, sender, slot, frame window); a bad one is dropped and counted. Main thread only.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/NetHost.h"
#include "net/CatchUp.h"
#include "net/DelayControl.h"
#include "net/NetMessage.h"
#include "net/PaceWatch.h"
#include "net/PadRecord.h"
#include "net/PendingPeers.h"
#include "net/RejoinTicket.h"
#include "net/SecureChannel.h"

struct LockstepConfig {
    /// Host a game (true) or join one at `address`.
    bool host = false;
    std::string address;
    uint16_t port = kDefaultPort;
    /// Frames between sampling a pad and playing it (the host's value counts for everyone), or
    /// kAutoDelay: the host chooses it from the round trips it measures, and changes it as they change.
    int inputDelay = kAutoDelay;
    /// This machine's name as the others see it.
    std::string name;
    /// The game version; machines of different versions do not play together.
    std::string version;
    /// Host: asked of every joining machine (none when empty); guest: the one to give. Never printed,
    /// logged or sent: the secure channel's keys are bound to it (SessionKeys).
    std::string password;
    /// Guest: the folder where it keeps the secret that takes it back into the game after it has left
    /// (RejoinTicket); none when empty.
    std::string rejoinDir;
    /// Milliseconds without a word from a machine before it counts as gone.
    uint32_t silenceMs = 5000;
    /// The game's mode as the Start message carries it: 0 for the sandbox, else a match to that many
    /// points. The host's value counts for everyone.
    uint8_t matchPoints = 0;

    static constexpr uint16_t kDefaultPort = 27960;
    static constexpr int kAutoDelay = -1;
    /// Input delays allowed, in frames.
    static constexpr int kMaxInputDelay = DelayControl::kMaxInputDelay;
};

/// What went through the network, for the closing figures.
struct LockstepStats {
    /// Messages dropped because they failed a check, by any peer.
    uint64_t malformed = 0;
    /// Why the last one was dropped.
    std::string lastMalformed;
    uint64_t messagesSent = 0;
    uint64_t messagesReceived = 0;
    /// Datagrams the secure channel dropped: no valid tag (forged, or from no machine of the game), and a
    /// counter seen before (replayed).
    uint64_t forged = 0;
    uint64_t replayed = 0;
    /// Messages sent and their bytes (the game's own, without ENet's headers or the channel's tags), by
    /// NetType.
    uint64_t sentByType[16] = {};
    uint64_t bytesByType[16] = {};
    void countSent(const NetMessage& message, size_t bytes) {
        const size_t type = static_cast<size_t>(message.type) & 15;
        ++messagesSent;
        ++sentByType[type];
        bytesByType[type] += bytes;
    }
};

class LockstepSession {
public:
    enum class Phase {
        Connecting,  ///< a guest waiting for the host to answer
        Lobby,       ///< machines join; the host starts
        Running,     ///< frames are exchanged
        Ended,       ///< over: endLine() says why
    };

    LockstepSession();
    ~LockstepSession();
    LockstepSession(const LockstepSession&) = delete;
    LockstepSession& operator=(const LockstepSession&) = delete;

    /// Listens (host) or starts joining (guest). False with one line in `error`.
    bool open(const LockstepConfig& config, std::string* error);
    /// Handles whatever has arrived, waiting up to `timeoutMs` for the first event; drops silent
    /// machines; sends a keep-alive when nothing else went out for a while.
    void pump(uint32_t timeoutMs);

    Phase phase() const { return phase_; }
    /// Host: the UDP port it listens on (the one asked for, or the one given for port 0).
    uint16_t port() const { return net_ ? net_->port() : 0; }
    bool isHost() const { return config_.host; }
    /// Why the game ended (one line for the player); empty while it goes on.
    const std::string& endLine() const { return endLine_; }
    /// The frame a desync was found at, or -1.
    int64_t desyncFrame() const { return desyncFrame_; }

    // Lobby ----------------------------------------------------------------------------------------
    /// Which of this machine's pads (bit i for pad i) are connected now.
    void setLocalPads(uint8_t mask);
    /// The machines joined so far, host first, and how many pads each has.
    const std::vector<std::string>& machineNames() const { return names_; }
    const std::vector<uint8_t>& machinePads() const { return padCounts_; }
    /// Each machine's round trip to the host in ms, as the host last measured it (0 for the host).
    const std::vector<uint16_t>& machineRoundTrips() const { return roundTrips_; }
    /// Host: whether start() would start now. With the delay chosen automatically, every guest must
    /// have been in the lobby long enough for its round trip to be measured.
    bool readyToStart() const;
    /// The input delay the host would choose for round trips of up to `worstMs` (a guest's pad state
    /// goes to the host and on to every guest, itself included).
    static int delayFor(uint32_t worstMs) { return DelayControl::delayFor(worstMs); }
    /// Host: fixes the slot table from the pads connected now and starts the game on every machine.
    /// False (nothing happens) before at least one guest has joined.
    bool start();

    // Running --------------------------------------------------------------------------------------
    /// The slot table: slot s is played by slots()[s]; the host's pads first, then each guest's in
    /// joining order, each machine's in ascending pad index; at most four.
    const std::vector<NetSlot>& slots() const { return slots_; }
    /// This machine's number in machineNames().
    int localMachine() const { return localMachine_; }
    /// A guest joining again: frames below this are the host's record of the game, replayed here (known
    /// one after another as they are played); from it on this machine plays its slots again. 0 otherwise.
    int64_t catchUpEnd() const { return catchUp_.end(); }
    bool catchingUp() const { return phase_ == Phase::Running && next_ < catchUp_.end(); }
    /// The input delay of the next frame to play; with the delay chosen automatically it changes at a
    /// frame the host names to every machine ahead of it.
    int inputDelay() const { return inputDelay_; }
    /// The game's mode, as the host sent it (Start's matchPoints).
    uint8_t matchPoints() const { return matchPoints_; }
    bool autoDelay() const { return config_.inputDelay == LockstepConfig::kAutoDelay; }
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
    static constexpr int64_t kWindow = 128;
    /// Frames kept for sending again.
    static constexpr int64_t kHistory = 256;

    /// Keeps answering for up to `milliseconds` so that what was queued last (an end, a desync, the last
    /// frames) reaches the others, returning once every peer has gone.
    void linger(uint32_t milliseconds);
    /// Lines worth telling the player since the last call (who joined, who left, refusals).
    std::vector<std::string> takeNotices();

    const LockstepStats& stats() const { return stats_; }
    uint64_t bytesSent() const;
    uint64_t bytesReceived() const;
    /// Datagrams sent, ENet's own (acknowledgements, pings) included.
    uint64_t datagramsSent() const;
    /// Round trip to the host (guest) or the slowest guest (host), in ms.
    uint32_t roundTrip() const;

private:
    struct Machine {
        int peer = -1;
        std::string name;
        /// The secret it proves itself with when it joins again (given at the start, anew at each return).
        std::vector<uint8_t> secret;
        uint8_t padMask = 0;
        bool inGame = false;
        bool finished = false;
        std::chrono::steady_clock::time_point lastHeard;
        /// The latest frame it sent pad states for (an empty Input from a machine with no slot): it has
        /// played up to that frame less the input delay.
        int64_t submittedUpTo = -1;
        /// Frames below this: its pad states have come (inputNext), it has the host's (acked).
        int64_t inputNext = 0;
        int64_t acked = 0;
        /// Its latest pad states came later than its own round trip explains, as the host saw them come:
        /// it is slow by itself (what it says of its acknowledgements counts for nothing here).
        bool late = false;
        /// The player has been told that its link loses many packets.
        bool lossyTold = false;
        /// Its pad states came since the host last told it how far it has them; frames completed since the
        /// host last sent it any.
        bool ackDue = false;
        bool framesDue = false;
        std::chrono::steady_clock::time_point lastBatch;
        std::chrono::steady_clock::time_point joinedAt;
        /// Joined again and replaying the game up to this frame, which it has sent no pads for yet: the
        /// game waits for it, for at most kCatchUpLimit, without counting it as stuck. -1 otherwise.
        int64_t catchingUpTo = -1;
    };
    /// A frame's pads kept to be sent again until acknowledged: the host's complete frames, a
    /// guest's own slots.
    struct History {
        int64_t frame = -1;
        NetPad pads[kNetSlots];
    };
    struct FrameSlots {
        int64_t frame = -1;
        uint8_t have = 0;  // bit s: slot s known
        NetPad pads[kNetSlots];
    };

    void send(int peer, const NetMessage& message);
    void sendToGuests(const NetMessage& message);
    void received(int peer, const uint8_t* data, size_t size);
    void drop(int peer, const std::string& why);
    void hostReceived(int machine, int peer, const NetMessage& m);
    void guestReceived(const NetMessage& m);
    void hello(int peer, const NetMessage& m);
    /// Host: takes the machine of `hello` into the lobby (its password, if asked, checked).
    void admit(int peer, const NetMessage& hello);
    /// Host, in a game: the machine that left under the name of `hello`, or -1 with `refusal` saying why
    /// it cannot join.
    int returning(const NetMessage& hello, std::string* refusal) const;
    /// Host: gives `machine`'s slots back to it at `peer` and sends it the game so far.
    void rejoin(int peer, int machine);
    void refuse(int peer, const std::string& name, const std::string& reason, const std::string& why = {});
    void sendLobby();
    void machineGone(int machine, const std::string& why);
    void end(const std::string& line);
    FrameSlots& slotsOf(int64_t frame);
    const FrameSlots* findFrame(int64_t frame) const;
    void completeFrames();
    /// Host: the slowest guest's round trip in ms, and the delay it asks for.
    uint32_t worstRoundTrip() const;
    /// Host: tells the player what was refused (half-open and silent connections cut, stray datagrams).
    void reportRefusals(std::chrono::steady_clock::time_point now);
    /// Tells the player of a link (`name`'s, at `peer`) that loses many packets, once until it is better.
    void reportLoss(int peer, const std::string& name, bool* told);
    bool hostLossyTold_ = false;
    std::chrono::steady_clock::time_point lossLooked_;
    /// Host: drops the guest that keeps the game below 30 frames a second for 10 s.
    void checkPace(std::chrono::steady_clock::time_point now);
    /// Host: changes the input delay when the round trips have changed enough.
    void checkDelay(std::chrono::steady_clock::time_point now);
    /// Host: sends `machine` the frames it lacks (at least the last, for the acknowledgement).
    void sendFrames(int machine);
    /// Guest: sends the host this machine's pad states it lacks.
    void sendInputs();
    bool hasSlot(int machine) const;
    /// Host: frames below this may be sent to `machine`, whose ring holds kWindow frames from the next
    /// frame it plays.
    int64_t sendLimit(int machine) const;
    /// Host: frames below this may be completed and sent to every machine still in the game.
    int64_t completeLimit() const;
    void compareHash(int64_t frame, uint64_t theirs, int machine);
    void desync(int64_t frame, int machine);
    int machineOfPeer(int peer) const;
    /// "the host" and its name, for the player's lines.
    std::string theHost() const;
    bool inWindow(int64_t frame) const { return frame >= next_ && frame < next_ + kWindow; }

    LockstepConfig config_;
    /// Declared before net_, which calls it to the last datagram it sends.
    std::unique_ptr<SecureChannel> channel_;
    std::unique_ptr<cocos2d::network::NetHost> net_;
    /// Guest: ENet has been asked to connect (once the channel has its keys).
    bool connectStarted_ = false;
    /// Guest: where the secret for joining again is kept.
    std::unique_ptr<RejoinTicket> ticket_;
    Phase phase_ = Phase::Connecting;
    std::string endLine_;
    int64_t desyncFrame_ = -1;

    std::vector<Machine> machines_;  // host: every machine, 0 is the host itself; guest: unused
    std::vector<std::string> names_;
    std::vector<uint8_t> padCounts_;
    std::vector<uint16_t> roundTrips_;
    /// The input delay from a frame on, once the host has named it; -1 when none is coming.
    int64_t delayFrom_ = -1;
    int nextDelay_ = 0;
    /// Host: the automatic input delay's looks, and the watch on the pace.
    DelayControl delayControl_;
    PaceWatch pace_;
    std::chrono::steady_clock::time_point lobbySent_;
    uint8_t localPads_ = 0;
    std::vector<NetSlot> slots_;
    int localMachine_ = 0;
    int inputDelay_ = 3;
    uint8_t matchPoints_ = 0;
    /// Host: from which frame each slot is released because its machine has gone; -1 while it plays.
    int64_t releasedFrom_[kNetSlots] = {-1, -1, -1, -1};

    /// Host: every frame completed so far, for a machine joining again.
    PadRecord completed_;
    /// Guest joining again: the host's record, replayed.
    CatchUp catchUp_;

    std::vector<FrameSlots> frames_;  // a ring of kWindow frames
    int64_t next_ = 0;                // the next frame the game will play
    int64_t completeUpTo_ = 0;        // host: frames below this are complete and sent; guest: have come
    std::vector<History> history_ = std::vector<History>(static_cast<size_t>(kHistory));
    /// Guest: the latest frame of its own pads, the first the host lacks, and whether frames came
    /// since the host was last told how far this machine has them.
    int64_t ownUpTo_ = -1;
    int64_t hostNeeds_ = 0;
    bool ackDue_ = false;
    /// How long messages of frames or pad states to `peer` wait to go together.
    std::chrono::steady_clock::duration batchTime(int peer) const;
    std::chrono::steady_clock::time_point lastBatch_;
    std::map<int64_t, uint64_t> ownHashes_;
    /// Hashes from others not yet compared (frame, machine) -> hash; bounded.
    std::map<std::pair<int64_t, int>, uint64_t> theirHashes_;
    bool hostFinished_ = false;
    bool localFinished_ = false;
    std::chrono::steady_clock::time_point lastSent_;
    std::chrono::steady_clock::time_point hostLastHeard_;
    /// Host: when each frame kept for sending again was completed (and first sent), for judging how late
    /// a machine's pads come.
    std::vector<std::chrono::steady_clock::time_point> completedAt_ =
        std::vector<std::chrono::steady_clock::time_point>(static_cast<size_t>(kHistory));
    /// Host: notes whether `machine`'s pad states for frame `frame`, come now, are late.
    void judgeLateness(int machine, int64_t frame);
    /// Host: waiting for the next frame to play since then.
    bool stalled_ = false;
    std::chrono::steady_clock::time_point stalledSince_;
    LockstepStats stats_;
    /// Host: peers connected but not introduced yet.
    PendingPeers pendingPeers_;
    /// Host: connections cut for saying no hello in time, and what was told of the refusals.
    uint64_t silentCut_ = 0;
    uint64_t reportedHalfOpen_ = 0, reportedSilent_ = 0, reportedStray_ = 0;
    std::chrono::steady_clock::time_point refusalsReported_;
    std::vector<std::string> notices_;
};
