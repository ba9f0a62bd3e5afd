#pragma once

// The keys of one secure channel between a guest and the host, and the tag every datagram between them
// carries.
//
// Each side makes a fresh key pair for the exchange (libsodium's crypto_kx, X25519). The two session
// keys it gives are bound to the exchange's whole transcript (both public keys, the game's salt, whether
// a password is asked) and, under a key stretched from the game's password with Argon2id (crypto_pwhash,
// memory-hard, under a salt the host draws once per game), to the password. The host proves it knows the
// password first, bound to the guest's fresh key; the guest checks that proof before anything of its own
// depends on the password, so a fake host learns nothing that tests a guess, and one who overhears the
// exchange holds no private key to test one with. (A fake guest does get the host's proof: each guess
// against it costs a whole Argon2id stretch; the host throttles exchanges per address.)
//
// A sealed datagram is the datagram, a 32-bit counter and a 16-byte keyed BLAKE2b tag of both; opening
// checks the tag and refuses a counter seen before or older than the last 64 (datagrams may come out of
// order, never twice). Nothing here prints, logs or sends the password or a key. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SessionKeys {
public:
    static constexpr size_t kPublicBytes = 32;
    static constexpr size_t kSaltBytes = 16;
    static constexpr size_t kProofBytes = 32;
    static constexpr size_t kKeyBytes = 32;
    static constexpr size_t kTagBytes = 16;
    static constexpr size_t kCounterBytes = 4;
    /// Bytes a sealed datagram has beyond the datagram.
    static constexpr size_t kOverhead = kCounterBytes + kTagBytes;

    using Key = std::array<uint8_t, kKeyBytes>;
    using Salt = std::array<uint8_t, kSaltBytes>;
    using Public = std::array<uint8_t, kPublicBytes>;
    using Proof = std::array<uint8_t, kProofBytes>;

    /// Whether the library has started (false: no channel can be made).
    static bool available();
    /// Random bytes from the system's secure source.
    static void random(uint8_t* out, size_t size);
    /// Whether `a` and `b` hold the same `size` bytes, in a time that does not tell where they differ.
    static bool equal(const uint8_t* a, const uint8_t* b, size_t size);
    /// The password's stretch under `salt`: all zeros for no password. False when the memory for the
    /// stretch cannot be had.
    static bool stretch(const std::string& password, const Salt& salt, Key* out);

    SessionKeys();
    ~SessionKeys();
    SessionKeys(const SessionKeys&) = delete;
    SessionKeys& operator=(const SessionKeys&) = delete;

    /// This side's fresh public key.
    const Public& publicKey() const { return public_; }
    /// The host's side of the exchange with a guest of key `guest`; false for a key that gives no secret.
    bool asHost(const Public& guest, const Key& stretched, const Salt& salt, bool password);
    /// The guest's side with a host of key `host`.
    bool asGuest(const Public& host, const Key& stretched, const Salt& salt, bool password);
    /// The host's proof of the password (and of the exchange), once derived.
    const Proof& hostProof() const { return proof_; }
    /// Whether `proof` is the host's proof (in constant time).
    bool checkHostProof(const Proof& proof) const;

    /// `data` with its counter and tag, for the other side.
    void seal(const uint8_t* data, size_t size, std::vector<uint8_t>* out);
    enum class Opened { Sealed, Forged, Replayed };
    /// Whether `data` is a datagram the other side sealed (tag) that has not come before (counter); if so,
    /// `*inner` is its size without counter and tag.
    Opened open(const uint8_t* data, size_t size, size_t* inner);

private:
    bool derive(const uint8_t rx[kKeyBytes], const uint8_t tx[kKeyBytes], const Public& guest,
                const Public& host, const Key& stretched, const Salt& salt, bool password, bool isHost);

    Public public_{};
    std::array<uint8_t, 32> secret_{};
    Key sendKey_{}, receiveKey_{};
    Proof proof_{};
    bool ready_ = false;
    uint32_t sent_ = 0;
    /// The highest counter opened, and bit i: counter (highest - i) opened.
    uint32_t highest_ = 0;
    uint64_t seen_ = 0;
};
