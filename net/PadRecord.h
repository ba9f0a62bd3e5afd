#pragma once

// What every slot's pad held, frame by frame, in a networked game, kept so that a game that went apart
// can be played again by the simulator: written as a pad script (one line per change, `FRAME PAD
// TOKEN...`, slot s as pad s), the format `glimmerhull-sim --pads` reads. Only changes are stored, at
// most kMaxChanges of them (some hours of hard play; a peer feeding changing pads cannot grow it without
// bound): past that the record ends, and its script says so.

#include <cstdint>
#include <string>
#include <vector>

#include "net/NetMessage.h"

class PadRecord {
public:
    static constexpr size_t kMaxChanges = 1u << 20;

    /// The states `pads[0..slots)` the game played at `frame` (0: set-up); frames in increasing order.
    void record(int64_t frame, const NetPad* pads, int slots);
    /// The frames recorded so far.
    int64_t lastFrame() const { return last_; }
    /// The frame the record stopped at because it was full, or -1.
    int64_t fullAt() const { return fullAt_; }
    /// Every change recorded, in frame order: a slot's pad from that frame on (each slot starts released).
    std::vector<NetPadChange> changes() const;
    /// The pad script of everything recorded, after `header` (comment lines, each starting with '#', and
    /// the game's mode line).
    std::string script(const std::string& header) const;
    /// Writes script(header) to `path`; false with one line in `error`.
    bool write(const std::string& path, const std::string& header, std::string* error) const;

private:
    struct Change {
        int64_t frame;
        int slot;
        NetPad from;
        NetPad to;
    };
    std::vector<Change> changes_;
    NetPad held_[kNetSlots];
    int64_t last_ = -1;
    int64_t fullAt_ = -1;
};
