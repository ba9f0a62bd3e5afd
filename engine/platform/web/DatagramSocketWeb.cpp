// The browser's stand-in for engine/network/DatagramSocket.cpp: a page has no UDP, so no socket opens and
// this machine has no address to tell.
#include "engine/network/DatagramSocket.h"

namespace cocos2d {
namespace network {

std::unique_ptr<DatagramSocket> DatagramSocket::open(uint16_t, bool, bool, std::string* error) {
    if (error) *error = "network play is not available in the browser (a page cannot use UDP)";
    return nullptr;
}
DatagramSocket::~DatagramSocket() = default;
bool DatagramSocket::sendTo(const std::string&, uint16_t, const void*, size_t) {
    return false;
}
int DatagramSocket::receive(void*, size_t, std::string*, uint16_t*, uint32_t) {
    return -1;
}
uint16_t DatagramSocket::port() const {
    return 0;
}
std::string DatagramSocket::localAddressTowards(const std::string&) {
    return std::string();
}

}  // namespace network
}  // namespace cocos2d
