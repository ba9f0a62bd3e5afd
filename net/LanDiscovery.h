#pragma once

// Finding the games hosted on this machine's own network: a joining machine with no address broadcasts a
// question on the discovery port, and every host still waiting for guests answers with its game's port,
// name and how many have joined. A host answers a question no bigger than itself and at most
// kAnswersPerSecond times a second, so it cannot be used to flood a third machine.
//
// Scope: the question and answer datagrams (built and checked byte for byte), the host's beacon that
// answers, the guest's search bounded in time, and the words that list what was found. Left out: games
// beyond the local network (the host's address is given then), joining itself (LockstepSession).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {
namespace network {
class DatagramSocket;
}
}  // namespace cocos2d

/// One game that answered.
struct LanGame {
    /// Where the answer came from (dotted IPv4), and the game's UDP port there.
    std::string address;
    uint16_t port = 0;
    std::string name;
    int guests = 0;
    bool password = false;
    std::string version;
};

class LanDiscovery {
public:
    /// The UDP port hosts listen on for questions (the game's default port + 1).
    static constexpr uint16_t kPort = 27961;
    /// Every datagram of the search is this long: a question is padded to it, an answer fits in it.
    static constexpr size_t kDatagram = 64;
    static constexpr uint32_t kSearchMs = 1000;

    /// The question, padded to kDatagram bytes.
    static std::string question();
    static bool isQuestion(const uint8_t* data, size_t size);
    /// The answer of a host; empty when its fields cannot make one (a name or version too long).
    static std::string answer(const LanGame& game);
    /// Reads an answer from `address`; false for anything but a well-formed one.
    static bool readAnswer(const uint8_t* data, size_t size, const std::string& address, LanGame* game);

    /// Asks the network at broadcast (or plain) IPv4 `target` on `port` for up to `waitMs` ms; the
    /// games that answered, each once. False with one line in `error` when no question could be sent.
    static bool find(const std::string& target, uint16_t port, uint32_t waitMs, std::vector<LanGame>* games,
                     std::string* error);
    /// Picks the game to join among `games` for a machine of `version`: true with it in `chosen` when
    /// there is exactly one that can be joined; else false with the line that says why (none, or which
    /// to name with --join).
    static bool choose(const std::vector<LanGame>& games, const std::string& version, LanGame* chosen,
                       std::string* line);
    /// "NAME at ADDRESS:PORT (N guests, password)" for the player's lines.
    static std::string describe(const LanGame& game);
};

/// A host's side: answers the questions that arrive while it waits for guests.
class LanBeacon {
public:
    static constexpr int kAnswersPerSecond = 20;

    LanBeacon();
    ~LanBeacon();
    LanBeacon(const LanBeacon&) = delete;
    LanBeacon& operator=(const LanBeacon&) = delete;

    /// Listens on UDP `port` (shared with other hosts of this machine); false with one line in `error`.
    bool open(uint16_t port, std::string* error);
    /// Answers, with `game` (its address unused), the questions waiting now; never waits. Returns how
    /// many were answered.
    int answer(const LanGame& game);
    /// Datagrams read that were no question, and questions left unanswered for the rate's sake.
    uint64_t dropped() const { return dropped_; }
    uint16_t port() const;

private:
    std::unique_ptr<cocos2d::network::DatagramSocket> socket_;
    uint64_t dropped_ = 0;
    /// The second the answers are counted in (steady clock, ms / 1000), and how many so far.
    int64_t second_ = -1;
    int answered_ = 0;
};
