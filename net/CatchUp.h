#pragma once

// A guest joining a game again: the host's record of every slot's pad changes so far, gathered from its
// Record messages, checked against the Rejoin (or, for the frames the others played meanwhile, the More)
// that ends them, and replayed frame by frame up to the end of what has come. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/NetMessage.h"

class CatchUp {
public:
    /// Adds one Record's changes; false (nothing added) with `why` when they would make the record too
    /// long or out of frame order.
    bool add(const std::vector<NetPadChange>& changes, std::string* why);
    /// Whether the Rejoin that names `count` changes, `slots` slots and the frame `from` matches what came;
    /// false with `why` otherwise.
    bool matches(uint32_t count, size_t slots, int64_t from, std::string* why) const;
    /// Replays from frame 0 up to `end` (excluded).
    void begin(int64_t end);
    /// More of the game has come: replays on up to `end` (excluded, not before the end so far).
    void extend(int64_t end) { end_ = end; }
    /// The pads of `frame`, the next frame to play: every change up to it applied.
    void apply(int64_t frame);
    /// The first frame not replayed, 0 when not joining again.
    int64_t end() const { return end_; }
    /// Slot `slot`'s pad in the frame last applied.
    const NetPad& pad(int slot) const { return pads_[slot]; }

private:
    std::vector<NetPadChange> changes_;
    size_t at_ = 0;
    int64_t end_ = 0;
    NetPad pads_[kNetSlots];
};
