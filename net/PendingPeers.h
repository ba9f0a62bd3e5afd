#pragma once

// The host's connections that have not introduced themselves yet (no hello): how many there are, from
// which address, since when, and which have been silent too long and are to be cut. So that no one
// address can fill the lobby's door, each address (IP, any port) holds only a few at once. Main thread
// only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class PendingPeers {
public:
    using Clock = std::chrono::steady_clock;

    /// Connections pending at once, at most, and from one address.
    static constexpr size_t kMax = 32;
    static constexpr size_t kPerAddress = 4;

    /// Whether one more from `ip` would be one too many.
    bool full(uint32_t ip) const;
    bool has(int peer) const { return since_.count(peer) != 0; }
    void add(int peer, uint32_t ip, Clock::time_point now) { since_[peer] = Pending{now, ip}; }
    void erase(int peer) { since_.erase(peer); }
    /// The peers pending for longer than `limit` at `now`, forgotten here.
    std::vector<int> expired(Clock::time_point now, Clock::duration limit);
    /// Every pending peer.
    std::vector<int> peers() const;

private:
    struct Pending {
        Clock::time_point since;
        uint32_t ip = 0;
    };
    std::map<int, Pending> since_;
};
