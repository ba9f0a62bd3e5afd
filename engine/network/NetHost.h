#pragma once

// One network endpoint over ENet (reliable, ordered messages on UDP): a host that listens for peers, or a
// client that connects to one host.
//
// Scope: starting ENet, making the endpoint with bounded packet sizes, buffers and peer counts,
// connecting, sending whole messages reliably and in order on one channel or unreliably on another,
// polling connection, message and disconnection events, disconnecting, and counting the bytes that pass.
// Every poll reads whatever waits on the socket (empty, oversize or foreign datagrams included), and a
// host forgets connections left half-open. A DatagramGuard, when set, sees every datagram both ways
// before the socket or ENet does, and the endpoint sends the guard's own datagrams past ENet. Left out:
// what a message means (the caller checks every byte it receives), address lookups beyond one name or
// dotted address, encryption. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/network/DatagramGuard.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetEvent ENetEvent;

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
    /// A client for `address` on `port` that does not connect yet (beginConnect() does): its guard may
    /// first exchange datagrams of its own with the host. Null with one line in `error` as for connect().
    /// `localAddress`, when given, is the address of this machine's to send from (a machine of several).
    static NetHost* client(const std::string& address, uint16_t port, std::string* error,
                           const std::string& localAddress = std::string());
    /// A client: starts connecting to its host (once). False when ENet cannot start.
    bool beginConnect();
    /// A client: the host's address.
    const NetAddress& remote() const { return remote_; }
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
    /// `peer`'s address.
    NetAddress peerNetAddress(int peer) const;
    /// How long an unacknowledged reliable message may wait before ENet gives its peer up, in ms.
    void setPeerTimeout(int peer, uint32_t milliseconds);

    /// Puts `guard` (not owned; null for none) between ENet and the socket.
    void setGuard(DatagramGuard* guard) { guard_ = guard; }
    DatagramGuard* guard() const { return guard_; }
    /// Sends `size` bytes to `to` as one datagram, past ENet and the guard (the guard's own datagrams).
    bool sendRaw(const NetAddress& to, const void* data, size_t size);
    /// Datagrams the guard dropped on their way in.
    uint64_t guardDropped() const { return guardDropped_; }
    void noteGuardDropped() { ++guardDropped_; }

    /// UDP payload bytes sent and received so far, ENet's own headers and acknowledgements included.
    uint64_t bytesSent() const { return bytesSent_; }
    uint64_t bytesReceived() const { return bytesReceived_; }
    /// Datagrams sent so far (ENet's and the guard's own).
    uint64_t datagramsSent() const { return datagramsSent_; }
    /// Round-trip time ENet measures to `peer`, in ms.
    uint32_t roundTrip(int peer) const;
    /// The share of reliable datagrams to `peer` that ENet has lately found lost (0 to 1).
    double packetLoss(int peer) const;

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

    /// For the socket send every datagram of ENet's goes through: whether `socket` is this endpoint's, and
    /// the send past the guard (ENet's socket, address and buffers).
    bool owns(uintptr_t socket) const;
    int guardedSend(uintptr_t socket, const void* to, const void* buffers, size_t count);

private:
    explicit NetHost(ENetHost* host);
    static int intercept(ENetHost* host, ENetEvent* event);
    bool sendOn(int peer, const void* data, size_t size, bool reliable);
    void cutHalfOpen();
    void countBytes();

    ENetHost* host_;
    DatagramGuard* guard_ = nullptr;
    NetAddress remote_;
    bool connecting_ = false;
    uint64_t guardDropped_ = 0;
    std::vector<uint8_t> received_;
    std::vector<uint8_t> sendScratch_, sealed_;
    /// ENet's time (ms) each peer slot began its handshake, 0 when it is not in one.
    std::vector<uint32_t> handshakeSince_;
    uint32_t handshakeMs_ = 0;
    uint64_t halfOpenCut_ = 0;
    uint64_t stray_ = 0;
    uint64_t bytesSent_ = 0;
    uint64_t bytesReceived_ = 0;
    uint64_t datagramsSent_ = 0;
};

}  // namespace network
}  // namespace cocos2d
