#pragma once

// The secure channel of a networked game: every datagram between a guest and the host, ENet's own
// commands (connects, acknowledgements, disconnects) included, carries a tag under a key of that guest's
// session and a counter against replays, and is checked before ENet or the game reads it. Anything else
// is dropped and counted.
//
// Before ENet connects, the guest and the host exchange keys in two datagrams of their own (SessionKeys
// says how the keys and the password's proof are made):
//   guest -> host  'G' 'H' 'K' 1, protocol, the guest's public key, zeros up to the answer's size (so that
//                  a forged sender gets no bigger answer than it sent)
//   host -> guest  'G' 'H' 'K' 2, protocol, the guest's public key again, the host's, the game's salt,
//                  whether a password is asked, the host's proof
//   host -> guest  'G' 'H' 'K' 3, protocol, the host's version: the protocols differ
// The guest sends its datagram again every 250 ms until the answer comes; the host answers each address
// at most a few times in a burst and then one every few seconds (each answer of a game with a password
// lets a fake guest test guesses offline, each at the cost of a whole stretch), and keeps at most a bounded
// number of exchanges. An address whose channel is in use cannot be given a new one by a datagram that
// claims to come from it. Main thread only.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/DatagramGuard.h"
#include "engine/network/NetHost.h"
#include "net/SessionKeys.h"

class SecureChannel : public cocos2d::network::DatagramGuard {
public:
    using Clock = std::chrono::steady_clock;
    using NetAddress = cocos2d::network::NetAddress;

    enum class State {
        Exchanging,  ///< a guest waiting for the host's answer
        Ready,       ///< the host, or a guest with its keys: ENet may connect
        Failed,      ///< a guest that cannot join: failure() says why
    };

    /// Channels (exchanges under way or done) a host keeps at most.
    static constexpr size_t kMaxChannels = 128;
    /// Answers one address (IP, any port) gets at once, and then one per kRefill.
    static constexpr double kBurst = 6;
    static constexpr auto kRefill = std::chrono::seconds(3);

    /// `net` (not owned) is the endpoint whose datagrams are guarded; `protocol` and `version` are this
    /// game's.
    SecureChannel(cocos2d::network::NetHost* net, uint8_t protocol, const std::string& version);
    ~SecureChannel() override;

    /// Host: draws the game's salt and stretches `password` under it. False with one line in `error`.
    bool host(const std::string& password, std::string* error);
    /// Guest: starts the exchange with the host at `net`'s remote address.
    bool guest(const std::string& password, std::string* error);
    /// Sends the guest's datagram again when due; forgets a host's stale exchanges.
    void tick(Clock::time_point now);

    State state() const { return state_; }
    const std::string& failure() const { return failure_; }

    /// Datagrams dropped for a wrong or missing tag (or from an address with no channel), and for a counter
    /// seen before.
    uint64_t forged() const { return forged_; }
    uint64_t replayed() const { return replayed_; }
    /// Host: answers refused by the throttle.
    uint64_t throttled() const { return throttled_; }
    /// Lines worth telling the player (at most one a few seconds).
    std::vector<std::string> takeNotices();

    bool seal(const NetAddress& to, const uint8_t* data, size_t size, std::vector<uint8_t>* out) override;
    bool open(const NetAddress& from, uint8_t* data, size_t* size) override;

    /// Bytes of the guest's and the host's handshake datagrams.
    static constexpr size_t kAnswerBytes =
        4 + 1 + 2 * SessionKeys::kPublicBytes + SessionKeys::kSaltBytes + 1 + SessionKeys::kProofBytes;

private:
    struct Channel {
        std::unique_ptr<SessionKeys> keys;
        SessionKeys::Public guestKey{};
        std::vector<uint8_t> answer;  // host: the answer sent, sent again for the same key
        bool confirmed = false;       // a sealed datagram has come through it
        Clock::time_point since, lastHeard;
    };
    struct Bucket {
        double tokens = kBurst;
        Clock::time_point filled;
    };

    void hostHandshake(const NetAddress& from, const uint8_t* data, size_t size);
    void guestHandshake(const uint8_t* data, size_t size);
    void sendHello();
    bool takeToken(uint32_t ip, Clock::time_point now);
    void fail(const std::string& line);
    void report(Clock::time_point now);

    cocos2d::network::NetHost* net_;
    uint8_t protocol_;
    std::string version_;
    bool isHost_ = false;
    State state_ = State::Exchanging;
    std::string failure_;
    std::string password_;
    SessionKeys::Key stretched_{};
    SessionKeys::Salt salt_{};

    std::map<uint64_t, Channel> channels_;  // host: by address; guest: the host's alone
    std::map<uint32_t, Bucket> buckets_;    // host: by IP
    Clock::time_point helloSent_;

    uint64_t forged_ = 0, replayed_ = 0, throttled_ = 0, full_ = 0, oldConnects_ = 0;
    uint64_t reportedForged_ = 0, reportedThrottled_ = 0, reportedFull_ = 0, reportedOld_ = 0;
    std::string lastOld_, lastThrottled_;
    Clock::time_point reported_;
    std::vector<std::string> notices_;
};
