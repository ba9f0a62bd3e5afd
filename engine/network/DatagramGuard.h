#pragma once

// A guard an endpoint (NetHost) puts between ENet and the socket: every datagram ENet sends passes through
// seal() on its way out, and every datagram that comes in passes through open() before ENet reads a byte of
// it. What the guard does with them (tags, keys, handshakes of its own) is the caller's; the endpoint only
// calls it, and drops what it refuses. Main thread only, from within the endpoint's calls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {
namespace network {

/// An IPv4 address and UDP port as ENet holds them (the address in network byte order, the port in the
/// machine's).
struct NetAddress {
    uint32_t host = 0;
    uint16_t port = 0;

    uint64_t key() const { return (uint64_t{host} << 16) | port; }
    bool operator==(const NetAddress& o) const { return host == o.host && port == o.port; }
    /// "a.b.c.d:port".
    std::string text() const;
};

class DatagramGuard {
public:
    virtual ~DatagramGuard() = default;
    /// A datagram ENet sends to `to`: the bytes that go on the wire in its place, in `out`; false sends
    /// nothing (as if lost on the way).
    virtual bool seal(const NetAddress& to, const uint8_t* data, size_t size, std::vector<uint8_t>* out) = 0;
    /// A datagram from `from`: true when ENet is to read the first `*size` bytes of `data` (the guard may
    /// change them and lower `*size`), false when it is dropped unread.
    virtual bool open(const NetAddress& from, uint8_t* data, size_t* size) = 0;
};

}  // namespace network
}  // namespace cocos2d
