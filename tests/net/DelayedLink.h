#pragma once

// A far machine's path on loopback, for tests of network play: a UDP relay between one guest and a host
// that holds every datagram for a set time each way. The guest joins the relay's port; the host sees the
// relay as the guest. The test pumps it (service()) with its sessions: no thread, and a datagram goes on
// at the first service() after its time, so the delay is as fine as the test's loop.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/DatagramSocket.h"

namespace testsupport {

class DelayedLink {
public:
    /// A relay to the host on loopback port `hostPort`, holding datagrams `oneWayMs` each way. False from
    /// ok() when its sockets could not be opened.
    DelayedLink(uint16_t hostPort, uint32_t oneWayMs);
    bool ok() const { return guestSide_ && hostSide_; }
    /// The loopback port the guest joins.
    uint16_t port() const;
    /// From now on datagrams are held `oneWayMs` (those held already keep their time).
    void setDelay(uint32_t oneWayMs) { delay_ = std::chrono::milliseconds(oneWayMs); }
    /// Takes in what has come from either side and sends on what is due.
    void service();

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        Clock::time_point due;
        bool toHost = false;
        std::vector<uint8_t> bytes;
    };

    uint16_t hostPort_;
    Clock::duration delay_;
    std::unique_ptr<cocos2d::network::DatagramSocket> guestSide_, hostSide_;
    std::string guestAddress_;
    uint16_t guestPort_ = 0;
    std::deque<Held> held_;
};

}  // namespace testsupport
