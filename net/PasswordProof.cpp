/*
 * Makes and checks answers to a password challenge with libsodium. answer() and check() derive the
 * same key from the password through keyOf(), use it once and wipe it; each public function first
 * makes sure the library has started.
 */
#include "net/PasswordProof.h"

#include <sodium.h>

#include <array>

#include "net/NetMessage.h"

static_assert(crypto_auth_BYTES == kNetTokenBytes, "an answer fills one token");

namespace PasswordProof {

namespace {

bool started() {
    // The static makes sodium_init run once; it returns 1 when already initialised, so only a
    // negative result is a failure.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::array<unsigned char, crypto_auth_KEYBYTES> keyOf(const std::string& password) {
    std::array<unsigned char, crypto_auth_KEYBYTES> key{};
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(password.data()),
                       password.size(), nullptr, 0);
    return key;
}

}  // namespace

std::vector<uint8_t> challenge() {
    if (!started()) return {};
    std::vector<uint8_t> bytes(kNetTokenBytes);
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

std::vector<uint8_t> answer(const std::string& password, const std::vector<uint8_t>& challenge) {
    std::vector<uint8_t> out(crypto_auth_BYTES);
    if (!started()) return out;
    auto key = keyOf(password);
    crypto_auth(out.data(), challenge.data(), challenge.size(), key.data());
    sodium_memzero(key.data(), key.size());
    return out;
}

bool check(const std::string& password, const std::vector<uint8_t>& challenge,
           const std::vector<uint8_t>& answer) {
    // crypto_auth_verify is given no answer length and reads crypto_auth_BYTES, so a shorter
    // answer must be refused before it. An empty challenge is refused too.
    if (!started() || answer.size() != crypto_auth_BYTES || challenge.size() != kNetTokenBytes) return false;
    auto key = keyOf(password);
    const bool ok = crypto_auth_verify(answer.data(), challenge.data(), challenge.size(), key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    return ok;
}

}  // namespace PasswordProof
