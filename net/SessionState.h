#pragma once

// What the rooms of a lockstep session share: the settings it was opened with, the host's table of
// machines, the slot table, the current input delay, the figures and the lines for the player, and the
// one way to send a message. LockstepSession owns it and the network host it points at; the frame
// exchange (FrameExchange), the lobby's door (Admission), the input delays (DelayControl) and the return of
// a machine that left (Rejoin) read and change it. Main thread only.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/NetHost.h"
#include "net/DelayControl.h"
#include "net/NetMessage.h"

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

enum class LockstepPhase {
    Connecting,  ///< a guest waiting for the host to answer
    Lobby,       ///< machines join; the host starts
    Running,     ///< frames are exchanged
    Ended,       ///< over: LockstepSession::endLine() says why
};

/// One machine of the game as the host sees it (the host itself is machine 0).
struct SessionMachine {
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
    /// Host: the input delay of its pads (frames between sampling and playing), and a change it has been
    /// told of: from frame delayFrom on (-1: none to come) it is nextDelay. A machine plays frame n with
    /// its pads for n + delay sampled, so a raised delay leaves frames it samples all at once and a lowered
    /// one frames it has sampled already: never a gap or a frame twice. The delay before the last change,
    /// and the frame it changed at, say how the pads that come late were sampled.
    int delay = 3;
    int64_t delayFrom = -1;
    int nextDelay = 0;
    int previousDelay = 3;
    int64_t delayChangedAt = 0;
};

struct SessionState {
    /// ENet gives a peer up this long (ms) after the game's own silence limit, so that the game's drop,
    /// which tells the dropped machine why, comes first.
    static constexpr uint32_t kEnetGraceMs = 1000;

    LockstepConfig config;
    /// Owned by LockstepSession; null before open() and after a failed one.
    cocos2d::network::NetHost* net = nullptr;
    LockstepPhase phase = LockstepPhase::Connecting;

    std::vector<SessionMachine> machines;  // host: every machine, 0 is the host itself; guest: unused
    std::vector<std::string> names;
    std::vector<uint8_t> padCounts;
    std::vector<uint16_t> roundTrips;
    /// The slot table: slot s is played by slots[s].
    std::vector<NetSlot> slots;
    int localMachine = 0;
    /// This machine's input delay for the next frame to play, in frames (on the host, machine 0's delay).
    int inputDelay = 3;

    LockstepStats stats;
    std::vector<std::string> notices;
    std::chrono::steady_clock::time_point lastSent;

    /// Sends `message` reliably to `peer`.
    void send(int peer, const NetMessage& message);
    /// Host: sends `message` to every guest still in the game.
    void sendToGuests(const NetMessage& message);
    /// Counts a message dropped for failing a check, and says why.
    void dropped(const std::string& why);
    bool hasSlot(int machine) const;
    /// Host: the input delay `machine` sampled its pads for `frame` with.
    int delayOfPad(int machine, int64_t frame) const;
    /// Host: the largest input delay of a machine in the game, now or to come.
    int mostDelay() const;
    /// The host machine of `peer`, or -1.
    int machineOfPeer(int peer) const;
};
