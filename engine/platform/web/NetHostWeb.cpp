// The browser's stand-in for engine/network/NetHost.cpp: a page cannot send or receive UDP, so there is
// no network play in the browser. Every endpoint refuses to start, saying so; the rest is never reached.
#include "engine/network/NetHost.h"

namespace cocos2d {
namespace network {

namespace {
// One text for the three factories, so that whichever way a game is started or joined, the caller
// gets the same reason.
constexpr const char* kNoNetwork = "network play is not available in the browser (a page cannot use UDP)";
}  // namespace

// A null result is the whole failure signal; the reason is written only when the caller passed
// somewhere to put it.
NetHost* NetHost::listen(uint16_t, int, std::string* error) {
    if (error) *error = kNoNetwork;
    return nullptr;
}

NetHost* NetHost::connect(const std::string&, uint16_t, std::string* error) {
    if (error) *error = kNoNetwork;
    return nullptr;
}

NetHost* NetHost::client(const std::string&, uint16_t, std::string* error, const std::string&) {
    if (error) *error = kNoNetwork;
    return nullptr;
}

std::string NetAddress::text() const {
    return std::string();
}

// Only stores the pointer; the factories above return before constructing anything.
NetHost::NetHost(ENetHost* host) : host_(host) {}
bool NetHost::beginConnect() {
    return false;
}
// A value-initialised address, whatever peer number is given.
NetAddress NetHost::peerNetAddress(int) const {
    return {};
}
bool NetHost::sendRaw(const NetAddress&, const void*, size_t) {
    return false;
}
bool NetHost::owns(uintptr_t) const {
    return false;
}
int NetHost::guardedSend(uintptr_t, const void*, const void*, size_t) {
    return -1;
}
// By ENet's intercept convention 0 means the packet was not consumed, whereas -1 would report an
// error.
int NetHost::intercept(ENetHost*, ENetEvent*) {
    return 0;
}
NetHost::~NetHost() = default;
// Returns at once without waiting, and leaves the event unwritten, so it must not be read after
// false.
bool NetHost::poll(NetEvent*, uint32_t) {
    return false;
}
// As in the two sends below, false tells that nothing was queued; the data is not read.
bool NetHost::send(int, const void*, size_t) {
    return false;
}
bool NetHost::sendUnreliable(int, const void*, size_t) {
    return false;
}
bool NetHost::sendOn(int, const void*, size_t, bool) {
    return false;
}
void NetHost::setHandshakeLimit(uint32_t) {}
void NetHost::cutHalfOpen() {}
void NetHost::flush() {}
void NetHost::disconnect(int, uint32_t) {}
void NetHost::disconnectNow(int, uint32_t) {}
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
    return std::string();
}
void NetHost::setPeerTimeout(int, uint32_t) {}
// Zero here is a plain constant, not a measurement.
double NetHost::packetLoss(int) const {
    return 0;
}
uint32_t NetHost::roundTrip(int) const {
    return 0;
}
void NetHost::countBytes() {}

}  // namespace network
}  // namespace cocos2d
