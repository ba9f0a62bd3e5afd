#pragma once

// The messages machines of one networked game send each other, and their checked reading.
//
// Every message starts with the four bytes 'G' 'H' PROTOCOL TYPE. Numbers are little-endian (an Input's or
// a Frame's frame number and acknowledgement take seven bits a byte, as few bytes as they need); a text is
// one length byte and that many printable ASCII bytes. A Hello (guest to host) and a Refuse (host to
// guest) keep their layout in every protocol, so that machines of different versions can still tell
// each other which versions they are. Reading a message checks its whole size and every field's range
// before anything is used; a message that fails is dropped by the caller and counted, never trusted.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xinput/XInput.h"

/// Bumped whenever a message layout (other than Hello and Refuse) changes.
constexpr uint8_t kNetProtocol = 5;
/// Longest machine name, in bytes.
constexpr size_t kNetMaxName = 16;
/// Most machines in one game: the host and four guests.
constexpr int kNetMaxMachines = 5;
/// Player slots of a game.
constexpr int kNetSlots = 4;
/// Most frames one Input or Frame message carries.
constexpr int kNetMaxBatch = 64;
/// Most pad changes one Record message carries (it stays within one message's bytes).
constexpr int kNetMaxRecordBatch = 100;
/// Bytes of the secret a machine proves it is the one that left with, when it joins a game again.
constexpr size_t kNetTokenBytes = 32;

enum class NetType : uint8_t {
    Hello = 1,  ///< guest -> host: version, name, pads connected
    Refuse,     ///< host -> guest: the host's version and why the guest cannot join
    Pads,       ///< guest -> host: pads connected now (lobby)
    Lobby,      ///< host -> guests: the machines joined so far (also a keep-alive)
    Start,      ///< host -> guests: input delay, the machines and the slot table
    Input,      ///< guest -> host, unreliable: its slots' pad states for the frames the host lacks
    Frame,      ///< host -> guests, unreliable: every slot's pad state for the frames the guest lacks
    Hash,       ///< both ways: the hash of the simulation after a frame
    Desync,     ///< both ways: the games went apart at a frame
    Left,       ///< host -> guests: a machine left; its slots are released from a frame on
    Finished,   ///< both ways: this machine has run all the frames it meant to
    Ping,       ///< both ways: nothing new, still here
    Delay,      ///< host -> guests: the input delay from a frame on
    Record,     ///< host -> a guest joining again: some of the game's pad changes so far, in order
    Rejoin,     ///< host -> a guest joining again, after every Record: the start's fields, the frame
    CaughtUp,   ///< guest joining again -> host: it has replayed the game up to a frame
    More,       ///< host -> a guest joining again, after more Records: the game so far up to a frame
    Resume,     ///< host -> a guest joining again: the frame it plays its slots in again
};

/// One slot's pad for one frame: XInput's raw state, so every machine decodes it with the same rules.
struct NetPad {
    bool connected = false;
    XINPUT_GAMEPAD pad = {};

    bool operator==(const NetPad& o) const;
    bool operator!=(const NetPad& o) const { return !(*this == o); }
};

/// A slot's pad as it is from a frame on, until its next change: how a game's pads so far travel to a
/// machine joining again.
struct NetPadChange {
    uint32_t frame = 0;
    uint8_t slot = 0;
    NetPad pad;
};

/// Which machine's which local pad plays a slot.
struct NetSlot {
    uint8_t machine = 0;
    uint8_t localPad = 0;
};

/// A message in its fields; which fields count depends on `type`.
struct NetMessage {
    NetType type = NetType::Ping;
    uint8_t protocol = kNetProtocol;
    /// Hello, Refuse: the game version; Refuse also `reason`.
    std::string version;
    std::string reason;
    /// Hello: the joining machine's name, and the secret it was given when it first joined this game
    /// (all zeros for a machine joining for the first time).
    std::string name;
    /// Hello, Pads: bit i set when local pad i is connected.
    uint8_t padMask = 0;
    /// Lobby, Start: machine names, host first, in joining order; Lobby: each machine's pad count and
    /// round trip to the host in ms (0 for the host itself).
    std::vector<std::string> machines;
    std::vector<uint8_t> padCounts;
    std::vector<uint16_t> roundTrips;
    /// Start, Rejoin, Delay: the frames between sampling a pad and using it; Start, Rejoin: the
    /// receiver's machine number.
    uint8_t inputDelay = 0;
    uint8_t you = 0;
    std::vector<NetSlot> slots;
    /// Start, Rejoin: the game's mode, 0 for the sandbox, else a match to that many points (1..99).
    uint8_t matchPoints = 0;
    /// Input, Frame: the first of `frames` frames carried; Hash, Desync, Left, Finished: the frame
    /// concerned; Delay: the first frame played with the new delay; Rejoin, More: the end of the game so
    /// far, which the receiver replays (the frames before it are in the Records); CaughtUp: the end the
    /// sender has replayed to; Resume: the first frame the receiver plays its slots in again.
    uint32_t frame = 0;
    /// Input, Frame: how many frames follow `frame` (1 to kNetMaxBatch), and the first frame the sender
    /// still lacks from the receiver (Input: of the host's frames; Frame: of that guest's pad states).
    uint8_t frames = 1;
    uint32_t ack = 0;
    /// Input: the slots its pads are for; pads holds `frames` times as many, frame after frame. Frame:
    /// `frames` times one pad per slot of the table. On the wire each frame sends only the pads that
    /// differ from the frame before it, and of those only the fields that differ; runs of unchanged
    /// frames take one byte. The first frame is written against `base` when it is not empty: the same
    /// slots' pads in the frame before `frame`, which the receiver has (the sender starts at the first
    /// frame the receiver lacks); otherwise against released pads.
    std::vector<uint8_t> padSlots;
    std::vector<NetPad> pads;
    std::vector<NetPad> base;
    /// Frame: the slots of the table (pads.size() / frames).
    uint8_t slotCount = 0;
    /// Hash.
    uint64_t hash = 0;
    /// Desync, Left: the machine concerned.
    uint8_t machine = 0;
    /// Hello: as above; Start, Rejoin: the secret the receiver proves itself with if it joins again.
    /// kNetTokenBytes on the wire.
    std::vector<uint8_t> token;
    /// Record: changes of the slots' pads (a slot starts released), in frame order; Rejoin, More: how
    /// many changes all the Records so far carried, all of them before `frame`.
    std::vector<NetPadChange> changes;
    uint32_t changeCount = 0;
};

/// For reading an Input or a Frame message written against the frame before its first: given the message
/// read so far (its type, `frame`, and `padSlots` or `slotCount`), fills `base` with that frame's pads
/// (one a slot of the message, in its order; see NetMessage::base), or returns false when this machine
/// does not have that frame.
using NetBaseLookup = std::function<bool(const NetMessage& header, std::vector<NetPad>* base)>;

/// The bytes of `message`.
std::vector<uint8_t> encodeNetMessage(const NetMessage& message);
/// Reads `size` bytes into `out`. False when the bytes are not one whole, well-formed message of a known
/// type, with `why` saying what is wrong. A message of another protocol reads only when it is a Hello or a
/// Refuse. An Input or Frame message written against the frame before its first reads against the base
/// `baseOf` gives (it is refused without one), kept in `out->base`.
bool decodeNetMessage(const uint8_t* data, size_t size, NetMessage* out, std::string* why,
                      const NetBaseLookup& baseOf = nullptr);
/// `text` cut to `limit` bytes with every byte outside printable ASCII shown as '?'.
std::string printableNetText(const std::string& text, size_t limit);
