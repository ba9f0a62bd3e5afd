/*
 * Wraps one non-blocking ENet UDP socket, whose handle is kept as an intptr_t so that the header
 * needs no ENet types. open() starts ENet, then creates, configures and binds the socket; the
 * returned object owns the handle and its destructor closes it. sendTo() and receive() translate
 * between dotted text and ENet's binary addresses, while localAddressTowards() works on a
 * short-lived socket of its own.
 */
#include "engine/network/DatagramSocket.h"

#include "engine/network/EnetStart.h"

#include <enet/enet.h>

namespace cocos2d {
namespace network {

namespace {

ENetSocket raw(intptr_t socket) {
    return static_cast<ENetSocket>(socket);
}

std::string dotted(const ENetAddress& address) {
    char text[64] = {};
    if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return std::string();
    return text;
}

/// Only dotted addresses: a name would be looked up, which may wait on the network.
bool parse(const std::string& text, uint16_t port, ENetAddress* address) {
    if (text.empty() || text.size() > 15) return false;
    int dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    address->port = port;
    return dots == 3 && enet_address_set_host_ip(address, text.c_str()) == 0;
}

}  // namespace

std::unique_ptr<DatagramSocket> DatagramSocket::open(uint16_t port, bool broadcast, bool shared,
                                                     std::string* error) {
    if (!startEnet(error)) return nullptr;
    const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) {
        if (error) *error = "cannot open a UDP socket";
        return nullptr;
    }
    // Owned before the bind, so the early return on a failed bind closes the socket through the
    // destructor.
    std::unique_ptr<DatagramSocket> made(new DatagramSocket(static_cast<intptr_t>(socket)));
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    if (broadcast) enet_socket_set_option(socket, ENET_SOCKOPT_BROADCAST, 1);
    // Port sharing has to be set before the bind, which is where the system checks whether the
    // port is taken.
    if (shared) enet_socket_set_option(socket, ENET_SOCKOPT_REUSEADDR, 1);
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (enet_socket_bind(socket, &address) != 0) {
        if (error) *error = "cannot listen on UDP port " + std::to_string(port) + " (in use, or not allowed)";
        return nullptr;
    }
    return made;
}

DatagramSocket::~DatagramSocket() {
    enet_socket_destroy(raw(socket_));
}

bool DatagramSocket::sendTo(const std::string& address, uint16_t port, const void* data, size_t size) {
    ENetAddress to;
    if (!parse(address, port, &to)) return false;
    ENetBuffer buffer;
    buffer.data = const_cast<void*>(data);
    buffer.dataLength = size;
    // ENet returns 0 when the non-blocking send would have to wait, so a full send buffer also
    // gives false for a non-empty datagram.
    return enet_socket_send(raw(socket_), &to, &buffer, 1) == static_cast<int>(size);
}

int DatagramSocket::receive(void* data, size_t capacity, std::string* fromAddress, uint16_t* fromPort,
                            uint32_t waitMs) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    // A wait of 0 goes straight to the non-blocking receive, making the call a poll. A wait that
    // times out still returns 0 but clears `condition`, hence the second test.
    if (waitMs > 0 &&
        (enet_socket_wait(raw(socket_), &condition, waitMs) != 0 || !(condition & ENET_SOCKET_WAIT_RECEIVE)))
        return -1;
    ENetAddress from;
    ENetBuffer buffer;
    buffer.data = data;
    buffer.dataLength = capacity;
    // ENet: 0 when nothing waits, -1 for an error or a datagram cut short.
    const int got = enet_socket_receive(raw(socket_), &from, &buffer, 1);
    if (got == 0) return -1;
    if (got < 0 || got > static_cast<int>(capacity)) return -2;
    if (fromAddress) *fromAddress = dotted(from);
    if (fromPort) *fromPort = from.port;
    return got;
}

uint16_t DatagramSocket::port() const {
    ENetAddress address;
    // Asks the system rather than remembering open()'s argument, since port 0 there lets the
    // system choose.
    if (enet_socket_get_address(raw(socket_), &address) != 0) return 0;
    return address.port;
}

std::string DatagramSocket::localAddressTowards(const std::string& towards) {
    if (!startEnet(nullptr)) return std::string();
    ENetAddress to;
    if (!parse(towards, 9, &to)) return std::string();
    const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (socket == ENET_SOCKET_NULL) return std::string();
    // Connecting a UDP socket only picks its route and source address; nothing is sent.
    std::string found;
    ENetAddress local;
    if (enet_socket_connect(socket, &to) == 0 && enet_socket_get_address(socket, &local) == 0 &&
        local.host != ENET_HOST_ANY)
        found = dotted(local);
    enet_socket_destroy(socket);
    return found;
}

}  // namespace network
}  // namespace cocos2d
