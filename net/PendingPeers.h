#pragma once

// The host's connections that have not introduced themselves yet (no hello, or a password not proved):
// how many there are, since when, and which have been silent too long and are to be cut. Main thread
// only.

#include <chrono>
#include <cstddef>
#include <map>
#include <vector>

class PendingPeers {
public:
    using Clock = std::chrono::steady_clock;

    /// Connections pending at once, at most.
    static constexpr size_t kMax = 32;

    bool full() const { return since_.size() >= kMax; }
    bool has(int peer) const { return since_.count(peer) != 0; }
    void add(int peer, Clock::time_point now) { since_[peer] = now; }
    void erase(int peer) { since_.erase(peer); }
    /// The peers pending for longer than `limit` at `now`, forgotten here.
    std::vector<int> expired(Clock::time_point now, Clock::duration limit);
    /// Every pending peer.
    std::vector<int> peers() const;

private:
    std::map<int, Clock::time_point> since_;
};
