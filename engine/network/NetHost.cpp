#include "engine/network/NetHost.h"

#include <enet/enet.h>

#include <cstring>

namespace cocos2d {
namespace network {

namespace {

// ENet is started once for the process and stays up; enet_initialize is cheap to ask again.
bool startEnet(std::string* error) {
    static bool started = false;
    if (started) return true;
    if (enet_initialize() != 0) {
        *error = "cannot start the network library";
        return false;
    }
    started = true;
    return true;
}

// Channel 0 carries the reliable messages, channel 1 the unreliable ones, so that a reliable message
// being sent again never holds an unreliable one back.
constexpr size_t kChannels = 2;

// Bounds what one peer can make this machine buffer.
void bound(ENetHost* host) {
    host->maximumPacketSize = NetHost::kMaxMessage;
    host->maximumWaitingData = 64 * NetHost::kMaxMessage;
}

// The endpoint being polled (ENet calls countStray from within its service, on the main thread).
NetHost* g_polling = nullptr;

// Counts the datagrams that come from no address of a peer: connects, and stray traffic.
int ENET_CALLBACK countStray(ENetHost* host, ENetEvent*) {
    if (!g_polling) return 0;
    bool known = false;
    for (size_t i = 0; i < host->peerCount && !known; ++i) {
        const ENetPeer& peer = host->peers[i];
        known = peer.state != ENET_PEER_STATE_DISCONNECTED &&
                peer.address.host == host->receivedAddress.host &&
                peer.address.port == host->receivedAddress.port;
    }
    if (!known) g_polling->noteStray();
    return 0;  // ENet reads it as usual
}

}  // namespace

NetHost::NetHost(ENetHost* host) : host_(host), handshakeSince_(host->peerCount) {
    host_->intercept = countStray;
}

NetHost::~NetHost() {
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
    if (!startEnet(error)) return nullptr;
    ENetAddress remote;
    if (address.empty() || enet_address_set_host(&remote, address.c_str()) != 0) {
        *error = "cannot find the address of '" + address + "'";
        return nullptr;
    }
    remote.port = port;
    ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!host) {
        *error = "cannot open a UDP socket";
        return nullptr;
    }
    bound(host);
    if (!enet_host_connect(host, &remote, kChannels, 0)) {
        enet_host_destroy(host);
        *error = "cannot start connecting to " + address;
        return nullptr;
    }
    return new NetHost(host);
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
    g_polling = this;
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
    g_polling = nullptr;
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

void NetHost::setPeerTimeout(int peer, uint32_t milliseconds) {
    if (peer >= 0 && static_cast<size_t>(peer) < host_->peerCount)
        enet_peer_timeout(&host_->peers[peer], 0, milliseconds, milliseconds);
}

uint32_t NetHost::roundTrip(int peer) const {
    if (peer < 0 || static_cast<size_t>(peer) >= host_->peerCount) return 0;
    return host_->peers[peer].roundTripTime;
}

}  // namespace network
}  // namespace cocos2d
