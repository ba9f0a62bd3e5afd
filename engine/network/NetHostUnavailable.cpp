// NetHost for a build made without ENet: there is no endpoint to make, and the caller is told so.
#include "engine/network/NetHost.h"

namespace cocos2d {
namespace network {

namespace {

const char* const kNoNetwork = "network play is not in this build (it was made without ENet)";

}  // namespace

bool NetHost::available() {
    return false;
}

NetHost::NetHost(ENetHost* host) : host_(host) {}

NetHost::~NetHost() = default;

NetHost* NetHost::listen(uint16_t, int, std::string* error) {
    *error = kNoNetwork;
    return nullptr;
}

NetHost* NetHost::connect(const std::string&, uint16_t, std::string* error) {
    *error = kNoNetwork;
    return nullptr;
}

// No NetHost is ever made, so none of these is reached; they answer as a host with no peer would.
bool NetHost::poll(NetEvent* event, uint32_t) {
    *event = NetEvent{};
    return false;
}
bool NetHost::send(int, const void*, size_t) {
    return false;
}
void NetHost::flush() {}
void NetHost::disconnect(int) {}
void NetHost::disconnectNow(int) {}
bool NetHost::connected(int) const {
    return false;
}
uint16_t NetHost::port() const {
    return 0;
}
bool NetHost::anyPeer() const {
    return false;
}
std::string NetHost::peerAddress(int) const {
    return "?";
}
void NetHost::setPeerTimeout(int, uint32_t) {}
uint32_t NetHost::roundTrip(int) const {
    return 0;
}
void NetHost::countBytes() {}

}  // namespace network
}  // namespace cocos2d
