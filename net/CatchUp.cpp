/*
 * Gathers pad changes batch by batch into one list, then plays it through a cursor that only moves
 * forward, keeping each slot's latest pad.
 */
#include "net/CatchUp.h"

#include "net/PadRecord.h"

bool CatchUp::add(const std::vector<NetPadChange>& changes, std::string* why) {
    if (changes_.size() + changes.size() > PadRecord::kMaxChanges) {
        *why = "a game's record of more than " + std::to_string(PadRecord::kMaxChanges) + " changes";
        return false;
    }
    // Equal frames pass, since the sender splits batches by count and may cut within a frame.
    if (!changes_.empty() && !changes.empty() && changes.front().frame < changes_.back().frame) {
        *why = "a game's record out of frame order";
        return false;
    }
    changes_.insert(changes_.end(), changes.begin(), changes.end());
    return true;
}

bool CatchUp::matches(uint32_t count, size_t slots, int64_t from, std::string* why) const {
    // The count runs from the record's start, not this batch: 500 changes held plus 3 new must
    // match 503.
    if (count != changes_.size()) {
        *why = "a game to join again of " + std::to_string(count) + " pad changes, " +
               std::to_string(changes_.size()) + " received";
        return false;
    }
    for (const NetPadChange& c : changes_)
        if (c.slot >= slots || c.frame >= from) {
            *why = "a pad change of slot " + std::to_string(c.slot) + " at frame " + std::to_string(c.frame) +
                   " in a game joined at frame " + std::to_string(from);
            return false;
        }
    return true;
}

void CatchUp::begin(int64_t end) {
    end_ = end;
    // FrameExchange::advance() applies only frames after one played, so frame 0 is loaded here.
    apply(0);
}

void CatchUp::apply(int64_t frame) {
    // With changes at frames 0, 5 and 5, apply(5) takes both fives; apply(6) takes none and the
    // pads hold.
    for (; at_ < changes_.size() && changes_[at_].frame <= frame; ++at_)
        pads_[changes_[at_].slot] = changes_[at_].pad;
}
