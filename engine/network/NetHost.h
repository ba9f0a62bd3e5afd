#pragma once

// One network endpoint over ENet (reliable, ordered messages on UDP): a host that listens for peers, or a
// client that connects to one host.
//
// Scope: starting ENet, making the endpoint with bounded packet sizes, buffers and peer counts,
// connecting, sending whole messages reliably and in order on one channel or unreliably on another,
// polling connection, message and disconnection events, disconnecting, and counting the bytes that pass.
// Every poll reads whatever waits on the socket (empty, oversize or foreign datagrams included), and a
// host forgets connections left half-open. Left out: what a message means (the caller checks every byte
// it receives), address lookups
// beyond one name or dotted address, encryption. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _ENetHost ENetHost;

namespace cocos2d {
namespace network {

/// What one poll found.
struct NetEvent {
    enum class Type { None, Connected, Received, Disconnected };
    Type type = Type::None;
    /// The peer it concerns: 0 to the host's peer limit - 1; a client's one peer is 0.
    int peer = -1;
    /// For Received: the message's bytes, valid until the next poll.
    const uint8_t* data = nullptr;
    size_t size = 0;
    /// For Disconnected: the number the other side gave with its disconnection (0 when it gave none, or
    /// when the connection timed out).
    uint32_t reason = 0;
};

class NetHost {
public:
    /// Largest message sent or accepted, in bytes; ENet refuses bigger ones before buffering them.
    static constexpr size_t kMaxMessage = 2048;

    /// A host listening on UDP `port` (0: any free port) of every local address for at most `maxPeers`
    /// peers, or null with one line in `error`.
    static NetHost* listen(uint16_t port, int maxPeers, std::string* error);
    /// A client that starts connecting to `address` (a name or dotted address) on `port`; the Connected
    /// event comes from poll(). Null with one line in `error` when the address does not resolve.
    static NetHost* connect(const std::string& address, uint16_t port, std::string* error);
    /// Drops every peer at once and closes the socket.
    ~NetHost();
    NetHost(const NetHost&) = delete;
    NetHost& operator=(const NetHost&) = delete;

    /// Sends what is queued, then waits up to `timeoutMs` milliseconds for the next event. False when
    /// none came.
    bool poll(NetEvent* event, uint32_t timeoutMs);
    /// Queues `size` bytes (at most kMaxMessage) for `peer`, reliable and in order; false when the peer
    /// is not connected or the message is too big.
    bool send(int peer, const void* data, size_t size);
    /// Queues `size` bytes (at most kMaxMessage) for `peer` unreliably: it may be lost, or overtaken by
    /// a later one; never held back by a reliable message. False as for send().
    bool sendUnreliable(int peer, const void* data, size_t size);
    /// Sends what is queued now, without waiting.
    void flush();
    /// Asks `peer` to disconnect once what is queued for it is delivered; a Disconnected event follows.
    /// `reason` reaches the peer with its own Disconnected event.
    void disconnect(int peer, uint32_t reason = 0);
    /// Forgets `peer` at once, telling it so (and `reason`) in one unacknowledged datagram.
    void disconnectNow(int peer, uint32_t reason = 0);
    /// Whether `peer` is connected now.
    bool connected(int peer) const;
    /// The local UDP port.
    uint16_t port() const;
    /// Whether any peer is connected, connecting or still disconnecting.
    bool anyPeer() const;
    /// "address:port" of `peer`.
    std::string peerAddress(int peer) const;
    /// How long an unacknowledged reliable message may wait before ENet gives its peer up, in ms.
    void setPeerTimeout(int peer, uint32_t milliseconds);

    /// UDP payload bytes sent and received so far, ENet's own headers and acknowledgements included.
    uint64_t bytesSent() const { return bytesSent_; }
    uint64_t bytesReceived() const { return bytesReceived_; }
    /// Round-trip time ENet measures to `peer`, in ms.
    uint32_t roundTrip(int peer) const;

    /// A host: a peer that has begun connecting (ENet's connect) and not finished within `milliseconds`
    /// is forgotten (0: never), so that half-open connects cannot fill the peer slots.
    void setHandshakeLimit(uint32_t milliseconds);
    /// Half-open connections forgotten so far.
    uint64_t halfOpenCut() const { return halfOpenCut_; }
    /// Datagrams received from no peer's address (connects among them) so far.
    uint64_t strayDatagrams() const { return stray_; }
    /// Called for each of those; for the counting only.
    void noteStray() { ++stray_; }

    /// How many more times one poll reads the socket while datagrams wait there.
    static constexpr int kDrainRounds = 256;

private:
    explicit NetHost(ENetHost* host);
    bool sendOn(int peer, const void* data, size_t size, bool reliable);
    void cutHalfOpen();
    void countBytes();

    ENetHost* host_;
    std::vector<uint8_t> received_;
    /// ENet's time (ms) each peer slot began its handshake, 0 when it is not in one.
    std::vector<uint32_t> handshakeSince_;
    uint32_t handshakeMs_ = 0;
    uint64_t halfOpenCut_ = 0;
    uint64_t stray_ = 0;
    uint64_t bytesSent_ = 0;
    uint64_t bytesReceived_ = 0;
};

}  // namespace network
}  // namespace cocos2d
