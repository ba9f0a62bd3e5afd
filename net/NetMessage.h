#pragma once

// The messages machines of one networked game send each other, and their checked reading.
//
// Every message starts with the four bytes 'G' 'H' PROTOCOL TYPE. Numbers are little-endian; a text is
// one length byte and that many printable ASCII bytes. A Hello (guest to host) and a Refuse (host to
// guest) keep their layout in every protocol, so that machines of different versions can still tell
// each other which versions they are. Reading a message checks its whole size and every field's range
// before anything is used; a message that fails is dropped by the caller and counted, never trusted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xinput/XInput.h"

/// Bumped whenever a message layout (other than Hello and Refuse) changes.
constexpr uint8_t kNetProtocol = 1;
/// Longest machine name, in bytes.
constexpr size_t kNetMaxName = 16;
/// Most machines in one game: the host and four guests.
constexpr int kNetMaxMachines = 5;
/// Player slots of a game.
constexpr int kNetSlots = 4;

enum class NetType : uint8_t {
    Hello = 1,  ///< guest -> host: version, name, pads connected
    Refuse,     ///< host -> guest: the host's version and why the guest cannot join
    Pads,       ///< guest -> host: pads connected now (lobby)
    Lobby,      ///< host -> guests: the machines joined so far (also a keep-alive)
    Start,      ///< host -> guests: input delay, the machines and the slot table
    Input,      ///< guest -> host: its slots' pad states for one frame
    Frame,      ///< host -> guests: every slot's pad state for one frame
    Hash,       ///< both ways: the hash of the simulation after a frame
    Desync,     ///< both ways: the games went apart at a frame
    Left,       ///< host -> guests: a machine left; its slots are released from a frame on
    Finished,   ///< both ways: this machine has run all the frames it meant to
    Ping,       ///< both ways: nothing new, still here
};

/// One slot's pad for one frame: XInput's raw state, so every machine decodes it with the same rules.
struct NetPad {
    bool connected = false;
    XINPUT_GAMEPAD pad = {};

    bool operator==(const NetPad& o) const;
    bool operator!=(const NetPad& o) const { return !(*this == o); }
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
    /// Hello: the joining machine's name.
    std::string name;
    /// Hello, Pads: bit i set when local pad i is connected.
    uint8_t padMask = 0;
    /// Lobby, Start: machine names, host first, in joining order; Lobby: each machine's pad count.
    std::vector<std::string> machines;
    std::vector<uint8_t> padCounts;
    /// Start: the frames between sampling a pad and using it; the receiver's machine number.
    uint8_t inputDelay = 0;
    uint8_t you = 0;
    std::vector<NetSlot> slots;
    /// Input, Frame, Hash, Desync, Left, Finished: the frame concerned.
    uint32_t frame = 0;
    /// Input: (slot, pad) pairs; Frame: one pad per slot of the table.
    std::vector<uint8_t> padSlots;
    std::vector<NetPad> pads;
    /// Hash.
    uint64_t hash = 0;
    /// Desync, Left: the machine concerned.
    uint8_t machine = 0;
};

/// The bytes of `message`.
std::vector<uint8_t> encodeNetMessage(const NetMessage& message);
/// Reads `size` bytes into `out`. False when the bytes are not one whole, well-formed message of a known
/// type, with `why` saying what is wrong. A message of another protocol reads only when it is a Hello or a
/// Refuse.
bool decodeNetMessage(const uint8_t* data, size_t size, NetMessage* out, std::string* why);
/// `text` cut to `limit` bytes with every byte outside printable ASCII shown as '?'.
std::string printableNetText(const std::string& text, size_t limit);
