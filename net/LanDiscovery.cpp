/*
 * Finds games on the local network by a fixed question datagram and a one-line text answer. On the
 * searching side find sends the question, gathers the answers that readAnswer accepts, and choose
 * then settles on one game or explains why not. On the host's side an opened LanBeacon has answer
 * called repeatedly; each call drains waiting datagrams and replies to genuine questions within a
 * per-second budget kept between calls. LanDiscovery::answer and readAnswer are writer and reader
 * of one format, so their limits must change together.
 */
#include "net/LanDiscovery.h"

#include <chrono>
#include <cstring>

#include "engine/network/DatagramSocket.h"
#include "net/NetMessage.h"

using cocos2d::network::DatagramSocket;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kQuestion = "GLIMMERHULL LOOK 1";
// The closing space belongs to the prefix, so the port's digits start right after it.
constexpr const char* kAnswer = "GLIMMERHULL GAME 1 ";
/// The question goes out this many times across the search, against a lost datagram.
constexpr int kQuestions = 3;
constexpr size_t kMaxVersion = 16;

// Bytes above 0x7e fail whether char is signed (they turn negative) or unsigned. Empty text
// passes, so callers test for that themselves.
bool printable(const std::string& text, bool spaces) {
    for (char c : text)
        if (c < 0x20 || c > 0x7e || (!spaces && c == ' ')) return false;
    return true;
}

/// A decimal number of at most `digits` digits from `text` at `*at`, up to the next space.
bool number(const std::string& text, size_t* at, size_t digits, long* value) {
    const size_t space = text.find(' ', *at);
    // The cap on digits also keeps v from overflowing, and a number not followed by a space is
    // refused. `*at` moves only on success.
    if (space == std::string::npos || space == *at || space - *at > digits) return false;
    long v = 0;
    for (size_t i = *at; i < space; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    *value = v;
    *at = space + 1;
    return true;
}

}  // namespace

std::string LanDiscovery::question() {
    std::string q(kQuestion);
    // Padding the question to kDatagram bytes, the cap on an answer, means a reply never carries
    // more bytes than the question that drew it.
    q.resize(kDatagram, '\0');
    return q;
}

bool LanDiscovery::isQuestion(const uint8_t* data, size_t size) {
    // The size is tested first, so the comparison never reads past the data; the zero padding must
    // match too.
    return size == kDatagram &&
           question().compare(0, kDatagram, reinterpret_cast<const char*>(data), size) == 0;
}

std::string LanDiscovery::answer(const LanGame& game) {
    // A space ends the version field, so the version may hold none; the name comes last and may.
    // Guests stop at 99 because readAnswer takes two digits.
    if (game.name.empty() || game.name.size() > kNetMaxName || !printable(game.name, true) ||
        game.version.empty() || game.version.size() > kMaxVersion || !printable(game.version, false) ||
        game.port == 0 || game.guests < 0 || game.guests > 99)
        return std::string();
    // Port 7000, 2 guests, a password, version 1.4 and the name Blue Room give "GLIMMERHULL GAME 1
    // 7000 2 p 1.4 Blue Room".
    const std::string text = kAnswer + std::to_string(game.port) + " " + std::to_string(game.guests) + " " +
                             (game.password ? "p" : "o") + " " + game.version + " " + game.name;
    return text.size() <= kDatagram ? text : std::string();
}

bool LanDiscovery::readAnswer(const uint8_t* data, size_t size, const std::string& address, LanGame* game) {
    const size_t prefix = std::strlen(kAnswer);
    if (size <= prefix || size > kDatagram) return false;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.compare(0, prefix, kAnswer) != 0 || !printable(text, true)) return false;
    size_t at = prefix;
    long port = 0, guests = 0;
    // Five digits reach 99999, so the range is checked before the value is narrowed to 16 bits.
    if (!number(text, &at, 5, &port) || port < 1 || port > 65535) return false;
    if (!number(text, &at, 2, &guests)) return false;
    if (at + 2 > text.size() || (text[at] != 'p' && text[at] != 'o') || text[at + 1] != ' ') return false;
    const bool password = text[at] == 'p';
    at += 2;
    const size_t space = text.find(' ', at);
    if (space == std::string::npos || space == at || space - at > kMaxVersion) return false;
    const std::string version = text.substr(at, space - at);
    const std::string name = text.substr(space + 1);
    if (name.empty() || name.size() > kNetMaxName) return false;
    // `game` is written only once every check has passed, so a refused answer leaves it untouched.
    // The address is the caller's, not part of the text.
    game->address = address;
    game->port = static_cast<uint16_t>(port);
    game->guests = static_cast<int>(guests);
    game->password = password;
    game->version = version;
    game->name = name;
    return true;
}

bool LanDiscovery::find(const std::string& target, uint16_t port, uint32_t waitMs,
                        std::vector<LanGame>* games, std::string* error) {
    games->clear();
    std::unique_ptr<DatagramSocket> socket = DatagramSocket::open(0, true, false, error);
    if (!socket) return false;
    const std::string q = question();
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::milliseconds(waitMs);
    int sent = 0, sentOk = 0;
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) break;
        // The questions spread over the first half of the search; answers are read throughout.
        if (sent < kQuestions && now >= started + std::chrono::milliseconds(waitMs / 2 / kQuestions * sent)) {
            // With waitMs 1500 the step is 1500 / 2 / 3 = 250, so the questions fall due at 0, 250
            // and 500 ms.
            if (socket->sendTo(target, port, q.data(), q.size())) ++sentOk;
            // Counts attempts, so a failed send uses up its turn and the search gives up only when
            // all of them failed.
            ++sent;
        }
        if (sent == kQuestions && sentOk == 0) {
            *error = "cannot send the search for games to " + target + " (no network?)";
            return false;
        }
        uint8_t buffer[DatagramSocket::kMaxDatagram];
        std::string from;
        uint16_t fromPort = 0;
        const int got = socket->receive(buffer, sizeof buffer, &from, &fromPort, 20);
        LanGame game;
        if (got <= 0 || !readAnswer(buffer, static_cast<size_t>(got), from, &game)) continue;
        bool known = false;
        // A host may answer each question, so an address and port already listed is not added
        // again; the first answer stays.
        for (const LanGame& g : *games)
            known = known || (g.address == game.address && g.port == game.port);
        if (!known) games->push_back(game);
    }
    // True means the search ran its course, even with no game found.
    return true;
}

std::string LanDiscovery::describe(const LanGame& game) {
    return game.name + " at " + game.address + ":" + std::to_string(game.port) + " (" +
           std::to_string(game.guests) + (game.guests == 1 ? " guest" : " guests") +
           (game.password ? ", password" : "") + ")";
}

bool LanDiscovery::choose(const std::vector<LanGame>& games, const std::string& version, LanGame* chosen,
                          std::string* line) {
    std::vector<const LanGame*> joinable;
    std::string others;
    for (const LanGame& game : games) {
        if (game.version == version)
            joinable.push_back(&game);
        else
            others += (others.empty() ? "" : ", ") + describe(game) + " is version " + game.version;
    }
    // Joins without asking only when exactly one game has this version; games of other versions
    // neither compete with it nor get mentioned.
    if (joinable.size() == 1) {
        *chosen = *joinable[0];
        *line = "found " + describe(*chosen) + " on this network; joining";
        return true;
    }
    if (joinable.empty()) {
        *line =
            "no game found on this network within " + std::to_string(kSearchMs / 1000) +
            " s (a host answers while it waits for guests); give the host's address with --join HOST[:PORT]";
        if (!others.empty()) *line += "; found only other versions than " + version + ": " + others;
        return false;
    }
    std::string list;
    for (const LanGame* game : joinable)
        list += (list.empty() ? "" : "; ") + describe(*game);
    *line = std::to_string(joinable.size()) + " games on this network: " + list +
            "; pick one with --join ADDRESS:PORT";
    return false;
}

LanBeacon::LanBeacon() = default;
LanBeacon::~LanBeacon() = default;

bool LanBeacon::open(uint16_t port, std::string* error) {
    // On failure socket_ is left null, which port and answer take as closed and return 0 for.
    socket_ = DatagramSocket::open(port, false, true, error);
    return socket_ != nullptr;
}

uint16_t LanBeacon::port() const {
    return socket_ ? socket_->port() : 0;
}

int LanBeacon::answer(const LanGame& game) {
    if (!socket_) return 0;
    // Empty when the game cannot be described within the format; the questions are then still
    // read, but counted as dropped.
    const std::string reply = LanDiscovery::answer(game);
    const int64_t second =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() / 1000;
    // The budget belongs to a whole clock second and is shared by all calls within it; `answered`
    // below counts this call alone.
    if (second != second_) {
        second_ = second;
        answered_ = 0;
    }
    int answered = 0;
    // Bounded: a flood of datagrams costs one frame at most this many reads.
    for (int read = 0; read < 64; ++read) {
        uint8_t buffer[cocos2d::network::DatagramSocket::kMaxDatagram];
        std::string from;
        uint16_t fromPort = 0;
        const int got = socket_->receive(buffer, sizeof buffer, &from, &fromPort, 0);
        if (got == -1) break;
        // A negative result is ruled out before the cast to size_t. Questions beyond the budget
        // are read and discarded, so they do not wait for the next second.
        if (got < 0 || !LanDiscovery::isQuestion(buffer, static_cast<size_t>(got)) || reply.empty() ||
            answered_ >= LanBeacon::kAnswersPerSecond) {
            ++dropped_;
            continue;
        }
        if (socket_->sendTo(from, fromPort, reply.data(), reply.size())) {
            ++answered_;
            ++answered;
        }
    }
    return answered;
}
