// The browser's stand-in for net/SessionKeys.cpp: with no network play in the browser (see NetHostWeb.cpp)
// no channel is ever made, so the browser build goes without libsodium. Should it be reached, the library
// counts as missing: no key is made and nothing opens.
#include "net/SessionKeys.h"

bool SessionKeys::available() {
    return false;
}
void SessionKeys::random(uint8_t*, size_t) {}
bool SessionKeys::equal(const uint8_t*, const uint8_t*, size_t) {
    return false;
}
bool SessionKeys::stretch(const std::string&, const Salt&, Key* out) {
    out->fill(0);
    return false;
}
SessionKeys::SessionKeys() = default;
SessionKeys::~SessionKeys() = default;
bool SessionKeys::asHost(const Public&, const Key&, const Salt&, bool) {
    return false;
}
bool SessionKeys::asGuest(const Public&, const Key&, const Salt&, bool) {
    return false;
}
bool SessionKeys::checkHostProof(const Proof&) const {
    return false;
}
void SessionKeys::seal(const uint8_t*, size_t, std::vector<uint8_t>* out) {
    out->clear();
}
SessionKeys::Opened SessionKeys::open(const uint8_t*, size_t, size_t*) {
    return Opened::Forged;
}
