#include "engine/network/NetHost.h"

#include "engine/network/EnetStart.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace cocos2d {
namespace network {

namespace {

// Channel 0 carries the reliable messages, channel 1 the unreliable ones, so that a reliable message
// being sent again never holds an unreliable one back.
constexpr size_t kChannels = 2;

// Bounds what one peer can make this machine buffer.
void bound(ENetHost* host) {
    host->maximumPacketSize = NetHost::kMaxMessage;
    host->maximumWaitingData = 64 * NetHost::kMaxMessage;
}

// Every endpoint alive, to find the one a socket or an ENet host belongs to (main thread only).
std::vector<NetHost*> g_endpoints;

using SocketSend = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);

}  // namespace

// Every datagram ENet sends goes through enet_socket_send, which the endpoint takes over so that its guard
// sees each one. On Linux ENet is Debian's shared library, whose own call goes through the dynamic symbol
// table: the definition at the end of this file takes its place there, and the library's own is found
// past it. Windows links ENet statically with that call renamed to __wrap_enet_socket_send (the linker's
// --wrap, set in CMakeLists.txt), the library's own being __real_enet_socket_send.
#ifdef _WIN32
extern "C" int __real_enet_socket_send(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
static int enetSocketSend(ENetSocket socket, const ENetAddress* to, const ENetBuffer* buffers, size_t count) {
    return __real_enet_socket_send(socket, to, buffers, count);
}
#define GH_ENET_SOCKET_SEND __wrap_enet_socket_send
#else
static int enetSocketSend(ENetSocket socket, const ENetAddress* to, const ENetBuffer* buffers, size_t count) {
    static const SocketSend real = reinterpret_cast<SocketSend>(dlsym(RTLD_NEXT, "enet_socket_send"));
    return real ? real(socket, to, buffers, count) : -1;
}
#define GH_ENET_SOCKET_SEND enet_socket_send
#endif

std::string NetAddress::text() const {
    ENetAddress a;
    a.host = host;
    a.port = port;
    char name[64] = "?";
    enet_address_get_host_ip(&a, name, sizeof name);
    return std::string(name) + ":" + std::to_string(port);
}

// Counts the datagrams that come from no address of a peer (connects, and stray traffic), then lets the
// guard, if any, check the datagram before ENet reads it.
int NetHost::intercept(ENetHost* host, ENetEvent*) {
    NetHost* self = nullptr;
    for (NetHost* e : g_endpoints)
        if (e->host_ == host) self = e;
    if (!self) return 0;
    bool known = false;
    for (size_t i = 0; i < host->peerCount && !known; ++i) {
        const ENetPeer& peer = host->peers[i];
        known = peer.state != ENET_PEER_STATE_DISCONNECTED &&
                peer.address.host == host->receivedAddress.host &&
                peer.address.port == host->receivedAddress.port;
    }
    if (!known) self->noteStray();
    if (!self->guard_) return 0;  // ENet reads it as usual
    size_t size = host->receivedDataLength;
    const NetAddress from{host->receivedAddress.host, host->receivedAddress.port};
    if (!self->guard_->open(from, host->receivedData, &size) || size > host->receivedDataLength) {
        self->noteGuardDropped();
        return 1;  // taken: ENet never reads it
    }
    host->receivedDataLength = size;
    return 0;
}

int NetHost::guardedSend(uintptr_t socket, const void* to, const void* buffers, size_t count) {
    const auto* address = static_cast<const ENetAddress*>(to);
    const auto* list = static_cast<const ENetBuffer*>(buffers);
    if (!guard_ || !address) {
        const int sent = enetSocketSend(static_cast<ENetSocket>(socket), address, list, count);
        if (sent > 0) ++datagramsSent_;
        return sent;
    }
    sendScratch_.clear();
    for (size_t i = 0; i < count; ++i) {
        const auto* bytes = static_cast<const uint8_t*>(list[i].data);
        sendScratch_.insert(sendScratch_.end(), bytes, bytes + list[i].dataLength);
    }
    if (!guard_->seal(NetAddress{address->host, address->port}, sendScratch_.data(), sendScratch_.size(),
                      &sealed_))
        return 0;  // as if lost on the way
    ENetBuffer one;
    one.data = sealed_.data();
    one.dataLength = sealed_.size();
    const int sent = enetSocketSend(static_cast<ENetSocket>(socket), address, &one, 1);
    if (sent > 0) ++datagramsSent_;
    return sent;
}

bool NetHost::owns(uintptr_t socket) const {
    return static_cast<uintptr_t>(host_->socket) == socket;
}

bool NetHost::sendRaw(const NetAddress& to, const void* data, size_t size) {
    ENetAddress address;
    address.host = to.host;
    address.port = to.port;
    ENetBuffer one;
    one.data = const_cast<void*>(data);
    one.dataLength = size;
    const int sent = enetSocketSend(host_->socket, &address, &one, 1);
    if (sent < 0) return false;
    // The guard's own datagrams (its handshake) count with ENet's.
    if (sent > 0) {
        ++datagramsSent_;
        bytesSent_ += static_cast<uint64_t>(sent);
    }
    return true;
}

NetHost::NetHost(ENetHost* host) : host_(host), handshakeSince_(host->peerCount) {
    host_->intercept = intercept;
    g_endpoints.push_back(this);
}

NetHost::~NetHost() {
    g_endpoints.erase(std::remove(g_endpoints.begin(), g_endpoints.end(), this), g_endpoints.end());
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer* peer = &host_->peers[i];
        if (peer->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(peer, 0);
    }
    enet_host_flush(host_);
    enet_host_destroy(host_);
}

NetHost* NetHost::listen(uint16_t port, int maxPeers, std::string* error) {
    if (!startEnet(error)) return nullptr;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    ENetHost* host = enet_host_create(&address, static_cast<size_t>(maxPeers), kChannels, 0, 0);
    if (!host) {
        *error = "cannot listen on UDP port " + std::to_string(port) + " (in use, or not allowed)";
        return nullptr;
    }
    bound(host);
    return new NetHost(host);
}

NetHost* NetHost::connect(const std::string& address, uint16_t port, std::string* error) {
    NetHost* host = client(address, port, error);
    if (host && !host->beginConnect()) {
        *error = "cannot start connecting to " + address;
        delete host;
        return nullptr;
    }
    return host;
}

NetHost* NetHost::client(const std::string& address, uint16_t port, std::string* error,
                         const std::string& localAddress) {
    if (!startEnet(error)) return nullptr;
    ENetAddress remote;
    if (address.empty() || enet_address_set_host(&remote, address.c_str()) != 0) {
        *error = "cannot find the address of '" + address + "'";
        return nullptr;
    }
    remote.port = port;
    ENetAddress local;
    local.host = ENET_HOST_ANY;
    local.port = 0;
    if (!localAddress.empty() && enet_address_set_host_ip(&local, localAddress.c_str()) != 0) {
        *error = "cannot read the local address '" + localAddress + "'";
        return nullptr;
    }
    ENetHost* host = enet_host_create(localAddress.empty() ? nullptr : &local, 1, kChannels, 0, 0);
    if (!host) {
        *error = "cannot open a UDP socket";
        return nullptr;
    }
    bound(host);
    NetHost* out = new NetHost(host);
    out->remote_ = NetAddress{remote.host, remote.port};
    return out;
}

bool NetHost::beginConnect() {
    if (connecting_) return true;
    ENetAddress remote;
    remote.host = remote_.host;
    remote.port = remote_.port;
    connecting_ = enet_host_connect(host_, &remote, kChannels, 0) != nullptr;
    return connecting_;
}

void NetHost::countBytes() {
    bytesSent_ += host_->totalSentData;
    bytesReceived_ += host_->totalReceivedData;
    host_->totalSentData = 0;
    host_->totalReceivedData = 0;
}

bool NetHost::poll(NetEvent* event, uint32_t timeoutMs) {
    *event = NetEvent{};
    ENetEvent e;
    int got = enet_host_service(host_, &e, timeoutMs);
    // ENet stops reading the socket at an empty datagram (it reads as "nothing more") and fails at one
    // too big for its buffer (read and lost): whatever is still there is read now, a bounded number of
    // times, so that no stray datagram holds the others back.
    for (int round = 0; got <= 0 && round < kDrainRounds; ++round) {
        enet_uint32 readable = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(host_->socket, &readable, 0) != 0 || !(readable & ENET_SOCKET_WAIT_RECEIVE))
            break;
        got = enet_host_service(host_, &e, 0);
    }
    countBytes();
    cutHalfOpen();
    if (got <= 0) return false;
    event->peer = static_cast<int>(e.peer - host_->peers);
    switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            event->type = NetEvent::Type::Connected;
            // ENet drops unreliable packets when round trips grow: never, here; the game sends each
            // unreliable message's content again until it is acknowledged, and a drop only delays it.
            enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL,
                                         ENET_PEER_PACKET_THROTTLE_SCALE, 0);
            e.peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            event->type = NetEvent::Type::Disconnected;
            event->reason = e.data;
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            event->type = NetEvent::Type::Received;
            received_.assign(e.packet->data, e.packet->data + e.packet->dataLength);
            enet_packet_destroy(e.packet);
            event->data = received_.data();
            event->size = received_.size();
            break;
        default:
            return false;
    }
    return true;
}

bool NetHost::send(int peer, const void* data, size_t size) {
    return sendOn(peer, data, size, true);
}

bool NetHost::sendUnreliable(int peer, const void* data, size_t size) {
    return sendOn(peer, data, size, false);
}

bool NetHost::sendOn(int peer, const void* data, size_t size, bool reliable) {
    if (size > kMaxMessage || !connected(peer)) return false;
    // An unreliable message bigger than a datagram is cut into unreliable fragments too (ENet would
    // otherwise send its fragments reliably).
    ENetPacket* packet = enet_packet_create(
        data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
    if (!packet) return false;
    if (enet_peer_send(&host_->peers[peer], reliable ? 0 : 1, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void NetHost::cutHalfOpen() {
    if (handshakeMs_ == 0) return;
    const uint32_t now = enet_time_get();
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& peer = host_->peers[i];
        const bool handshaking = peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT ||
                                 peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
                                 peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
        if (!handshaking) {
            handshakeSince_[i] = 0;
            continue;
        }
        // 0 is "not handshaking": a start at time 0 counts from 1.
        if (handshakeSince_[i] == 0) {
            handshakeSince_[i] = now ? now : 1;
        } else if (now - handshakeSince_[i] > handshakeMs_) {
            enet_peer_reset(&peer);
            handshakeSince_[i] = 0;
            ++halfOpenCut_;
        }
    }
}

void NetHost::setHandshakeLimit(uint32_t milliseconds) {
    handshakeMs_ = milliseconds;
}

void NetHost::flush() {
    enet_host_flush(host_);
    countBytes();
}

void NetHost::disconnect(int peer, uint32_t reason) {
    if (peer >= 0 && static_cast<size_t>(peer) < host_->peerCount)
        enet_peer_disconnect_later(&host_->peers[peer], reason);
}

void NetHost::disconnectNow(int peer, uint32_t reason) {
    if (peer >= 0 && static_cast<size_t>(peer) < host_->peerCount)
        enet_peer_disconnect_now(&host_->peers[peer], reason);
}

bool NetHost::connected(int peer) const {
    return peer >= 0 && static_cast<size_t>(peer) < host_->peerCount &&
           host_->peers[peer].state == ENET_PEER_STATE_CONNECTED;
}

uint16_t NetHost::port() const {
    return host_->address.port;
}

bool NetHost::anyPeer() const {
    for (size_t i = 0; i < host_->peerCount; ++i)
        if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return true;
    return false;
}

std::string NetHost::peerAddress(int peer) const {
    if (peer < 0 || static_cast<size_t>(peer) >= host_->peerCount) return "?";
    char name[64] = "?";
    enet_address_get_host_ip(&host_->peers[peer].address, name, sizeof name);
    return std::string(name) + ":" + std::to_string(host_->peers[peer].address.port);
}

NetAddress NetHost::peerNetAddress(int peer) const {
    if (peer < 0 || static_cast<size_t>(peer) >= host_->peerCount) return {};
    return NetAddress{host_->peers[peer].address.host, host_->peers[peer].address.port};
}

void NetHost::setPeerTimeout(int peer, uint32_t milliseconds) {
    if (peer >= 0 && static_cast<size_t>(peer) < host_->peerCount)
        enet_peer_timeout(&host_->peers[peer], 0, milliseconds, milliseconds);
}

double NetHost::packetLoss(int peer) const {
    if (peer < 0 || static_cast<size_t>(peer) >= host_->peerCount) return 0;
    return static_cast<double>(host_->peers[peer].packetLoss) / ENET_PEER_PACKET_LOSS_SCALE;
}

uint32_t NetHost::roundTrip(int peer) const {
    if (peer < 0 || static_cast<size_t>(peer) >= host_->peerCount) return 0;
    return host_->peers[peer].roundTripTime;
}

}  // namespace network
}  // namespace cocos2d

extern "C" int GH_ENET_SOCKET_SEND(ENetSocket socket, const ENetAddress* to, const ENetBuffer* buffers,
                                   size_t count) {
    using cocos2d::network::NetHost;
    for (NetHost* e : cocos2d::network::g_endpoints)
        if (e->owns(static_cast<uintptr_t>(socket)))
            return e->guardedSend(static_cast<uintptr_t>(socket), to, buffers, count);
    return cocos2d::network::enetSocketSend(socket, to, buffers, count);
}
