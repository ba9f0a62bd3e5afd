/*
 * Both limits are worked out by scanning the one map of pending peers, so no separate tally per
 * address has to be kept in step when entries go.
 */
#include "net/PendingPeers.h"

bool PendingPeers::full(uint32_t ip) const {
    if (since_.size() >= kMax) return true;
    size_t fromIp = 0;
    for (const auto& [peer, p] : since_)
        fromIp += p.ip == ip ? 1 : 0;
    // Three pending from this address still admit a fourth; four refuse a fifth.
    return fromIp >= kPerAddress;
}

std::vector<int> PendingPeers::expired(Clock::time_point now, Clock::duration limit) {
    std::vector<int> out;
    for (auto it = since_.begin(); it != since_.end();) {
        if (now - it->second.since > limit) {
            out.push_back(it->first);
            // Erasing invalidates the iterator, so the walk goes on from the one returned.
            it = since_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::vector<int> PendingPeers::peers() const {
    std::vector<int> out;
    for (const auto& [peer, since] : since_)
        out.push_back(peer);
    return out;
}
