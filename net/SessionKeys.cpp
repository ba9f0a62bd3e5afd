/*
 * Makes the keys of one session and tags datagrams with them. Each side creates an object, which
 * draws its key pair, then calls asHost() or asGuest() with the other's public key; both end in
 * derive(), which has to hash the same bytes on the two sides. After that seal() appends a counter
 * and a tag, and open() checks the tag before it looks at the counter. The payload itself is
 * authenticated, not encrypted.
 */
#include "net/SessionKeys.h"

#include <sodium.h>

#include <cstring>

// libsodium takes these arrays as bare pointers, so a differing size would make it read or write
// past their ends; the build stops instead.
static_assert(crypto_kx_PUBLICKEYBYTES == SessionKeys::kPublicBytes, "a public key fills its field");
static_assert(crypto_kx_SESSIONKEYBYTES == SessionKeys::kKeyBytes, "a session key fills a key");
static_assert(crypto_pwhash_SALTBYTES == SessionKeys::kSaltBytes, "the salt fills its field");

namespace {

void keyed(uint8_t* out, size_t outSize, const uint8_t key[SessionKeys::kKeyBytes], const void* data,
           size_t size) {
    crypto_generichash(out, outSize, static_cast<const unsigned char*>(data), size, key,
                       SessionKeys::kKeyBytes);
}

}  // namespace

bool SessionKeys::available() {
    // sodium_init gives 1 when the library was already started, so only a negative result is a
    // failure. The static runs it once.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

void SessionKeys::random(uint8_t* out, size_t size) {
    if (available()) randombytes_buf(out, size);
}

// The time taken does not depend on where the bytes differ, so it does not tell how many matched.
bool SessionKeys::equal(const uint8_t* a, const uint8_t* b, size_t size) {
    return available() && sodium_memcmp(a, b, size) == 0;
}

bool SessionKeys::stretch(const std::string& password, const Salt& salt, Key* out) {
    out->fill(0);
    if (!available()) return false;
    if (password.empty()) return true;
    // Both sides have to use the same limits and algorithm, or the same password gives them
    // different keys. This fails when the memory cannot be had.
    return crypto_pwhash(out->data(), out->size(), password.data(), password.size(), salt.data(),
                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                         crypto_pwhash_ALG_ARGON2ID13) == 0;
}

SessionKeys::SessionKeys() {
    if (available()) crypto_kx_keypair(public_.data(), secret_.data());
}

SessionKeys::~SessionKeys() {
    sodium_memzero(secret_.data(), secret_.size());
    sodium_memzero(sendKey_.data(), sendKey_.size());
    sodium_memzero(receiveKey_.data(), receiveKey_.size());
}

// A public key that libsodium refuses returns before derive(), so no keys are set from it.
bool SessionKeys::asHost(const Public& guest, const Key& stretched, const Salt& salt, bool password) {
    uint8_t rx[kKeyBytes], tx[kKeyBytes];
    if (!available() ||
        crypto_kx_server_session_keys(rx, tx, public_.data(), secret_.data(), guest.data()) != 0)
        return false;
    const bool ok = derive(rx, tx, guest, public_, stretched, salt, password, true);
    sodium_memzero(rx, sizeof rx);
    sodium_memzero(tx, sizeof tx);
    return ok;
}

bool SessionKeys::asGuest(const Public& host, const Key& stretched, const Salt& salt, bool password) {
    uint8_t rx[kKeyBytes], tx[kKeyBytes];
    if (!available() ||
        crypto_kx_client_session_keys(rx, tx, public_.data(), secret_.data(), host.data()) != 0)
        return false;
    const bool ok = derive(rx, tx, public_, host, stretched, salt, password, false);
    sodium_memzero(rx, sizeof rx);
    sodium_memzero(tx, sizeof tx);
    return ok;
}

bool SessionKeys::derive(const uint8_t rx[kKeyBytes], const uint8_t tx[kKeyBytes], const Public& guest,
                         const Public& host, const Key& stretched, const Salt& salt, bool password,
                         bool isHost) {
    // The guest's sending key is the host's receiving key: order them as the guest sees them, so that
    // both sides hash the same bytes.
    const uint8_t* guestToHost = isHost ? rx : tx;
    const uint8_t* hostToGuest = isHost ? tx : rx;
    // Holds everything the two sides must agree on: if a public key, the salt or the password flag
    // were changed on the way, their master keys would differ and the host's proof would not
    // match. `sizeof label` counts the closing zero, which is hashed too.
    std::vector<uint8_t> transcript;
    const char label[] = "glimmerhull channel 1";
    transcript.insert(transcript.end(), label, label + sizeof label);
    transcript.insert(transcript.end(), guestToHost, guestToHost + kKeyBytes);
    transcript.insert(transcript.end(), hostToGuest, hostToGuest + kKeyBytes);
    transcript.insert(transcript.end(), guest.begin(), guest.end());
    transcript.insert(transcript.end(), host.begin(), host.end());
    transcript.insert(transcript.end(), salt.begin(), salt.end());
    transcript.push_back(password ? 1 : 0);
    Key master;
    // The stretched password is the hash key, so the master depends on both the key exchange and
    // the password.
    keyed(master.data(), master.size(), stretched.data(), transcript.data(), transcript.size());
    sodium_memzero(transcript.data(), transcript.size());
    // Different labels under one master give unrelated values, so sending the proof shows neither
    // session key. 13 and 27 are the labels' lengths without the closing zero and have to follow
    // their text.
    Key g2h, h2g;
    keyed(g2h.data(), g2h.size(), master.data(), "guest to host", 13);
    keyed(h2g.data(), h2g.size(), master.data(), "host to guest", 13);
    keyed(proof_.data(), proof_.size(), master.data(), "the host knows the password", 27);
    sodium_memzero(master.data(), master.size());
    // With a key for each direction, a datagram sent back to its own sender fails the tag check.
    sendKey_ = isHost ? h2g : g2h;
    receiveKey_ = isHost ? g2h : h2g;
    sodium_memzero(g2h.data(), g2h.size());
    sodium_memzero(h2g.data(), h2g.size());
    ready_ = true;
    return true;
}

bool SessionKeys::checkHostProof(const Proof& proof) const {
    return ready_ && sodium_memcmp(proof.data(), proof_.data(), proof_.size()) == 0;
}

void SessionKeys::seal(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    out->assign(data, data + size);
    // Raised before use, as open() refuses 0. It goes out low byte first, so 258 begins with 2, 1,
    // and the tag covers it along with the payload.
    const uint32_t counter = ++sent_;
    for (size_t i = 0; i < kCounterBytes; ++i)
        out->push_back(static_cast<uint8_t>(counter >> (8 * i)));
    uint8_t tag[kTagBytes];
    keyed(tag, sizeof tag, sendKey_.data(), out->data(), out->size());
    out->insert(out->end(), tag, tag + sizeof tag);
}

SessionKeys::Opened SessionKeys::open(const uint8_t* data, size_t size, size_t* inner) {
    if (!ready_ || size < kOverhead) return Opened::Forged;
    // From the end backwards come the tag, the counter and the payload; the tag covers all that
    // precedes it.
    const size_t signedSize = size - kTagBytes;
    uint8_t tag[kTagBytes];
    keyed(tag, sizeof tag, receiveKey_.data(), data, signedSize);
    // Nothing below runs for a wrong tag, so a made-up counter cannot move the window and shut out
    // real datagrams.
    if (sodium_memcmp(tag, data + signedSize, kTagBytes) != 0) return Opened::Forged;
    uint32_t counter = 0;
    for (size_t i = 0; i < kCounterBytes; ++i)
        counter |= static_cast<uint32_t>(data[size - kOverhead + i]) << (8 * i);
    if (counter == 0) return Opened::Forged;
    // Bit n of seen_ stands for the counter highest_ - n. With highest_ at 10, counter 12 shifts
    // the bits by 2 and sets bit 0, leaving 10 at bit 2. A late 11 then finds bit 1 clear and is
    // accepted once; a second 11 is Replayed. Shifting 64 bits by 64 or more is undefined in C++,
    // hence the test.
    if (counter > highest_) {
        const uint32_t shift = counter - highest_;
        seen_ = shift >= 64 ? 0 : seen_ << shift;
        seen_ |= 1;
        highest_ = counter;
    } else {
        const uint32_t back = highest_ - counter;
        // A counter 64 or more behind has left the window: whether it was seen can no longer be
        // told, so it is refused.
        if (back >= 64 || (seen_ & (uint64_t{1} << back))) return Opened::Replayed;
        seen_ |= uint64_t{1} << back;
    }
    *inner = size - kOverhead;
    return Opened::Sealed;
}
