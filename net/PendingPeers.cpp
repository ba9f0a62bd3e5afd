#include "net/PendingPeers.h"

std::vector<int> PendingPeers::expired(Clock::time_point now, Clock::duration limit) {
    std::vector<int> out;
    for (auto it = since_.begin(); it != since_.end();) {
        if (now - it->second > limit) {
            out.push_back(it->first);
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
