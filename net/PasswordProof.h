#pragma once

// Proving that a joining machine knows the game's password without sending it: the host sends random
// bytes (a challenge), the guest answers with their keyed hash (HMAC-SHA-512/256, libsodium's
// crypto_auth) under a key derived from the password (BLAKE2b, crypto_generichash), and the host checks
// the answer against its own. A fresh challenge each time, so an answer overheard is worth nothing to
// the next joiner. The password itself never leaves this class, and nothing here prints or logs it.

#include <cstdint>
#include <string>
#include <vector>

namespace PasswordProof {

/// kNetTokenBytes random bytes from the system's secure source; empty when the library cannot start.
std::vector<uint8_t> challenge();
/// The answer to `challenge` for `password`.
std::vector<uint8_t> answer(const std::string& password, const std::vector<uint8_t>& challenge);
/// Whether `answer` is the answer to `challenge` for `password` (compared in constant time).
bool check(const std::string& password, const std::vector<uint8_t>& challenge,
           const std::vector<uint8_t>& answer);

}  // namespace PasswordProof
