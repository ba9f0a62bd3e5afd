/*
 * Moves datagrams between a guest and a host through two sockets and one shared queue. service()
 * first drains both sockets into the queue, marking what it takes with a due time and a direction,
 * then sends on and removes what is due. The guest's address comes from the datagrams it sends, so
 * nothing can go back to it before it has sent one.
 */
#include "net/DelayedLink.h"

#include <algorithm>

namespace testsupport {

using cocos2d::network::DatagramSocket;

DelayedLink::DelayedLink(uint16_t hostPort, uint32_t oneWayMs)
    : hostPort_(hostPort), delay_(std::chrono::milliseconds(oneWayMs)) {
    std::string error;
    guestSide_ = DatagramSocket::open(0, false, false, &error);
    hostSide_ = DatagramSocket::open(0, false, false, &error);
}

uint16_t DelayedLink::port() const {
    return guestSide_ ? guestSide_->port() : 0;
}

void DelayedLink::service() {
    if (!ok()) return;
    // Larger than any datagram ENet sends.
    uint8_t buffer[4096];
    std::string from;
    uint16_t fromPort = 0;
    const auto now = Clock::now();
    for (int got; (got = guestSide_->receive(buffer, sizeof buffer, &from, &fromPort, 0)) != -1;) {
        // Only -1 ends the draining; another negative result is passed over without being queued.
        if (got < 0) continue;
        guestAddress_ = from;
        guestPort_ = fromPort;
        held_.push_back(Held{now + delay_, true, std::vector<uint8_t>(buffer, buffer + got)});
    }
    for (int got; (got = hostSide_->receive(buffer, sizeof buffer, &from, &fromPort, 0)) != -1;)
        if (got >= 0) held_.push_back(Held{now + delay_, false, std::vector<uint8_t>(buffer, buffer + got)});
    // A delay that has changed leaves the held ones out of time order: each goes when due.
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        if (it->toHost)
            hostSide_->sendTo("127.0.0.1", hostPort_, it->bytes.data(), it->bytes.size());
        else if (guestPort_ != 0)
            guestSide_->sendTo(guestAddress_, guestPort_, it->bytes.data(), it->bytes.size());
        // erase() returns the next element, so this path must not advance the iterator as well.
        it = held_.erase(it);
    }
}

}  // namespace testsupport
