#pragma once

// One plain UDP socket for IPv4, beside ENet's endpoints: small datagrams sent to an address (a broadcast
// address among them) and read back with the address they came from.
//
// Scope: opening a socket on a port (0: any free one), optionally allowed to broadcast and to share its
// port with other sockets of this machine, sending one datagram, waiting a bounded time for one, and
// finding the local address this machine's outgoing traffic would leave from. Left out: what a datagram
// means (the caller checks every byte), name lookups, IPv6. Main thread, or one thread per socket.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace cocos2d {
namespace network {

class DatagramSocket {
public:
    /// Largest datagram read; longer ones are cut to this (and so fail the caller's checks).
    static constexpr size_t kMaxDatagram = 512;

    /// A socket bound to UDP `port` (0: any free one) of every local address, or null with one line in
    /// `error`. `broadcast`: it may send to broadcast addresses. `shared`: other sockets of this machine
    /// may bind the same port (each gets the broadcasts).
    static std::unique_ptr<DatagramSocket> open(uint16_t port, bool broadcast, bool shared,
                                                std::string* error);
    ~DatagramSocket();
    DatagramSocket(const DatagramSocket&) = delete;
    DatagramSocket& operator=(const DatagramSocket&) = delete;

    /// Sends `size` bytes to dotted IPv4 `address` on `port`; false when the address is no dotted address
    /// or the system refuses (no route, say).
    bool sendTo(const std::string& address, uint16_t port, const void* data, size_t size);
    /// Waits up to `waitMs` ms for a datagram; its length (at most `capacity`), with the sender's dotted
    /// address and port; -1 when none came; -2 when one came that could not be read whole (longer than
    /// `capacity`, or an error the system reports in its place), which is gone then.
    int receive(void* data, size_t capacity, std::string* fromAddress, uint16_t* fromPort, uint32_t waitMs);
    /// The local UDP port.
    uint16_t port() const;

    /// The local IPv4 address traffic to `towards` would leave from (no datagram is sent), or empty when
    /// there is no route.
    static std::string localAddressTowards(const std::string& towards);

private:
    explicit DatagramSocket(intptr_t socket) : socket_(socket) {}
    intptr_t socket_;
};

}  // namespace network
}  // namespace cocos2d
