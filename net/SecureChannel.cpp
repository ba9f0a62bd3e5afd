/*
 * Exchanges keys with the other end in datagrams sent raw, then tags and checks the datagrams
 * handed to seal() and open(). A guest calls guest(), whose hello tick() repeats until
 * guestHandshake() ends in Ready or Failed; a host calls host() first and then answers hellos from
 * within open(). Both find a channel by address in channels_, where the host holds one for each
 * guest and the guest a single one. Counters record what is refused, and tick() turns a host's
 * counts into notices, so it has to be called regularly.
 */
#include "net/SecureChannel.h"

#include <algorithm>
#include <cstring>

#include "net/NetMessage.h"

using cocos2d::network::NetAddress;
using cocos2d::network::NetHost;

namespace {

constexpr uint8_t kHello = 1, kAnswer = 2, kOtherProtocol = 3;
constexpr auto kHelloAgain = std::chrono::milliseconds(250);
/// An exchange answered but never used is forgotten after this; a channel in use after this much silence
/// (a machine that has gone, its ENet peer long given up) may be replaced by a new exchange.
constexpr auto kUnusedFor = std::chrono::seconds(10);
constexpr auto kInUse = std::chrono::seconds(3);
constexpr auto kReportEvery = std::chrono::seconds(5);

// Five bytes are the least that hold the mark, the type and the protocol, so data[3] and data[4]
// may be read once this returns true. `type` is left alone otherwise.
bool handshake(const uint8_t* data, size_t size, uint8_t* type) {
    if (size < 5 || data[0] != 'G' || data[1] != 'H' || data[2] != 'K') return false;
    *type = data[3];
    return true;
}

/// Whether `data` looks like an ENet connect sent in the clear: the peer id of no peer yet and the
/// connect command (a machine of an older protocol joining).
bool plainConnect(const uint8_t* data, size_t size) {
    if (size < 8) return false;
    // The header is big-endian: its low 12 bits are the peer id, and the top bit says that two
    // bytes of sent time follow. So 0x8FFF puts the command at byte 4 and 0x0FFF at byte 2; the
    // low four bits of that byte are the command's number, 2 for a connect.
    const unsigned header = (unsigned{data[0]} << 8) | data[1];
    const bool sentTime = header & 0x8000;
    const size_t at = sentTime ? 4 : 2;
    return (header & 0x0FFF) == 0x0FFF && size > at && (data[at] & 0x0F) == 2;
}

// Cut at the last ':' to leave the port out: the throttle counts by IP, so its notice names the IP
// alone.
std::string ipText(uint32_t ip) {
    NetAddress a;
    a.host = ip;
    const std::string text = a.text();
    return text.substr(0, text.rfind(':'));
}

}  // namespace

SecureChannel::SecureChannel(NetHost* net, uint8_t protocol, const std::string& version)
    : net_(net), protocol_(protocol), version_(printableNetText(version, kNetMaxName)) {
    reported_ = Clock::now();
}

SecureChannel::~SecureChannel() {
    std::fill(password_.begin(), password_.end(), '\0');
    std::fill(stretched_.begin(), stretched_.end(), 0);
}

bool SecureChannel::host(const std::string& password, std::string* error) {
    isHost_ = true;
    // Checked first because SessionKeys::random writes nothing when libsodium did not start.
    if (!SessionKeys::available()) {
        *error = "cannot start the network's cryptography (libsodium)";
        return false;
    }
    SessionKeys::random(salt_.data(), salt_.size());
    password_ = password;
    // Stretched once here and used for every answer, so a hello costs the host a key exchange and
    // some hashing, not a stretch.
    if (!SessionKeys::stretch(password, salt_, &stretched_)) {
        *error = "cannot stretch the password (not enough memory)";
        return false;
    }
    state_ = State::Ready;
    return true;
}

bool SecureChannel::guest(const std::string& password, std::string* error) {
    isHost_ = false;
    if (!SessionKeys::available()) {
        *error = "cannot start the network's cryptography (libsodium)";
        return false;
    }
    password_ = password;
    // The key pair is made once for the whole exchange: each hello repeats the same public key, by
    // which the host knows a retry and the guest knows its answer. The remote address of `net` has
    // to be set before this, since the channel is filed under it and sendHello() looks it up with
    // at().
    Channel c;
    c.keys = std::make_unique<SessionKeys>();
    c.since = c.lastHeard = Clock::now();
    channels_[net_->remote().key()] = std::move(c);
    state_ = State::Exchanging;
    sendHello();
    return true;
}

void SecureChannel::sendHello() {
    const Channel& c = channels_.at(net_->remote().key());
    std::vector<uint8_t> d = {'G', 'H', 'K', kHello, protocol_};
    d.insert(d.end(), c.keys->publicKey().begin(), c.keys->publicKey().end());
    // hostHandshake() takes no other size than this one.
    d.resize(kAnswerBytes, 0);
    net_->sendRaw(net_->remote(), d.data(), d.size());
    helloSent_ = Clock::now();
}

void SecureChannel::tick(Clock::time_point now) {
    if (!isHost_) {
        if (state_ == State::Exchanging && now - helloSent_ >= kHelloAgain) sendHello();
        return;
    }
    // After the exchange only a valid sealed datagram moves lastHeard, so an answer the guest
    // never used is forgotten after 10 s and a confirmed channel after 60 s of silence.
    for (auto it = channels_.begin(); it != channels_.end();) {
        const Channel& c = it->second;
        if (now - c.lastHeard > (c.confirmed ? kUnusedFor * 6 : kUnusedFor))
            it = channels_.erase(it);
        else
            ++it;
    }
    // After kRefill * kBurst, 18 s, a bucket left alone is full again, so forgetting it changes
    // nothing for that IP and makes room under the limit in takeToken().
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        if (now - it->second.filled > kRefill * kBurst)
            it = buckets_.erase(it);
        else
            ++it;
    }
    if (now - reported_ >= kReportEvery) report(now);
}

// The totals only grow, and each report takes the difference from those noted last time: with
// forged_ 30, replayed_ 5 and reportedForged_ 10, the notice says 25. The marks move even when
// fewer than 20 keep it silent, so 15 in each of two spans give no notice.
void SecureChannel::report(Clock::time_point now) {
    reported_ = now;
    const uint64_t forged = forged_ + replayed_ - reportedForged_;
    const uint64_t throttled = throttled_ - reportedThrottled_;
    const uint64_t full = full_ - reportedFull_;
    const uint64_t old = oldConnects_ - reportedOld_;
    reportedForged_ = forged_ + replayed_;
    reportedThrottled_ = throttled_;
    reportedFull_ = full_;
    reportedOld_ = oldConnects_;
    if (old)
        notices_.push_back("a machine at " + lastOld_ +
                           " tried to join with an older network protocol, which this game no longer speaks "
                           "(ignored " +
                           std::to_string(old) + " datagrams)");
    if (throttled)
        notices_.push_back(
            "refused " + std::to_string(throttled) + " key exchanges in the last " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kReportEvery).count()) +
            " s: too many from " + lastThrottled_);
    if (full)
        notices_.push_back("refused " + std::to_string(full) + " key exchanges: too many under way at once");
    // A few unsealed datagrams are the retries of those joining.
    if (forged >= 20)
        notices_.push_back(
            "dropped " + std::to_string(forged) +
            " datagrams with no valid tag (forged, replayed or stray) in the last " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kReportEvery).count()) + " s");
}

std::vector<std::string> SecureChannel::takeNotices() {
    std::vector<std::string> out;
    out.swap(notices_);
    return out;
}

// The first failure stands: a later one does not replace the line that failure() gives.
void SecureChannel::fail(const std::string& line) {
    if (state_ == State::Failed) return;
    state_ = State::Failed;
    failure_ = line;
}

// Each IP has a bucket of kBurst tokens that refills at one per kRefill. Seven requests at one
// moment get six grants; 1.5 s later the bucket holds 0.5 and still refuses, and at 3 s it holds 1
// and grants again.
bool SecureChannel::takeToken(uint32_t ip, Clock::time_point now) {
    auto found = buckets_.find(ip);
    if (found == buckets_.end()) {
        // At most 512 IPs are tracked. Beyond that a new one is refused until tick() frees a
        // bucket, which bounds the memory that made-up addresses can take.
        if (buckets_.size() >= 4 * kMaxChannels) return false;
        found = buckets_.emplace(ip, Bucket{kBurst, now}).first;
    }
    Bucket& b = found->second;
    const double refilled = std::chrono::duration<double>(now - b.filled) / kRefill;
    b.tokens = std::min(kBurst, b.tokens + refilled);
    b.filled = now;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

bool SecureChannel::seal(const NetAddress& to, const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    auto it = channels_.find(to.key());
    // Nothing goes out in the clear: a datagram for an address with no keys is not sent.
    if (it == channels_.end() || state_ != State::Ready) return false;
    if (isHost_ && it->second.answer.empty()) return false;
    it->second.keys->seal(data, size, out);
    return true;
}

// True leaves the payload at the start of `data` and its length in `size`. Handshake datagrams are
// used up here, so they return false like those refused.
bool SecureChannel::open(const NetAddress& from, uint8_t* data, size_t* size) {
    const auto now = Clock::now();
    auto it = channels_.find(from.key());
    // A host is Ready before any guest has keys, so there it is the kept answer that shows a
    // channel has them; for a guest its state does.
    const bool keyed =
        it != channels_.end() && (isHost_ ? !it->second.answer.empty() : state_ == State::Ready);
    if (keyed) {
        size_t inner = 0;
        switch (it->second.keys->open(data, *size, &inner)) {
            // Only a valid tag confirms a channel and renews lastHeard, so stray or repeated
            // datagrams cannot make it look in use.
            case SessionKeys::Opened::Sealed:
                it->second.confirmed = true;
                it->second.lastHeard = now;
                *size = inner;
                return true;
            case SessionKeys::Opened::Replayed:
                ++replayed_;
                return false;
            // It may still be a handshake, such as a hello sent again because the answer was lost,
            // so the checks below go on.
            case SessionKeys::Opened::Forged:
                break;
        }
    }
    uint8_t type = 0;
    // Each side takes only the types meant for it, and a guest only from the address it joins.
    if (handshake(data, *size, &type)) {
        if (isHost_ && type == kHello)
            hostHandshake(from, data, *size);
        else if (!isHost_ && from == net_->remote() && (type == kAnswer || type == kOtherProtocol))
            guestHandshake(data, *size);
        else
            ++forged_;
        return false;
    }
    if (isHost_ && !keyed && plainConnect(data, *size)) {
        // Counted apart from forged_ so that report() can tell the player why that machine does
        // not get in.
        ++oldConnects_;
        lastOld_ = from.text();
        return false;
    }
    ++forged_;
    return false;
}

// The order matters: the cheap checks and the repeated answer come before takeToken(), and the key
// exchange after it, so a guest's retries use up no tokens and a throttled hello costs no key
// exchange.
void SecureChannel::hostHandshake(const NetAddress& from, const uint8_t* data, size_t size) {
    const auto now = Clock::now();
    if (size != kAnswerBytes) {
        ++forged_;
        return;
    }
    // Another protocol is answered with this one's number and version, at the price of a token; no
    // channel is kept for it.
    if (data[4] != protocol_) {
        if (!takeToken(from.host, now)) {
            ++throttled_;
            lastThrottled_ = ipText(from.host);
            return;
        }
        std::vector<uint8_t> d = {
            'G', 'H', 'K', kOtherProtocol, protocol_, static_cast<uint8_t>(version_.size())};
        d.insert(d.end(), version_.begin(), version_.end());
        net_->sendRaw(from, d.data(), d.size());
        return;
    }
    SessionKeys::Public guestKey;
    std::memcpy(guestKey.data(), data + 5, guestKey.size());
    auto it = channels_.find(from.key());
    if (it != channels_.end()) {
        // A guest started anew at the same address brings another key. It gets through once the
        // old channel has been silent for kInUse or, if never confirmed, is that old; its repeated
        // hellos bridge the wait.
        Channel& c = it->second;
        // The same exchange again (the answer was lost): the same answer.
        if (c.guestKey == guestKey && !c.confirmed) {
            net_->sendRaw(from, c.answer.data(), c.answer.size());
            return;
        }
        // A channel in use keeps its keys: a datagram claiming its address cannot replace them.
        if (c.confirmed ? now - c.lastHeard < kInUse : now - c.since < kInUse) {
            ++forged_;
            return;
        }
    } else if (channels_.size() >= kMaxChannels) {
        // Only a new address is turned away: one that has a channel replaces it and adds none.
        ++full_;
        return;
    }
    if (!takeToken(from.host, now)) {
        ++throttled_;
        lastThrottled_ = ipText(from.host);
        return;
    }
    // Built aside and put in the map at the end, so a public key that asHost() rejects leaves the
    // address's earlier channel as it was.
    Channel c;
    c.keys = std::make_unique<SessionKeys>();
    c.guestKey = guestKey;
    c.since = c.lastHeard = now;
    if (!c.keys->asHost(guestKey, stretched_, salt_, !password_.empty())) {
        ++forged_;
        return;
    }
    // This is the channel's own copy, so a retry gets the very bytes sent here. The order of the
    // fields has to match the offsets read in guestHandshake().
    std::vector<uint8_t>& d = c.answer;
    d = {'G', 'H', 'K', kAnswer, protocol_};
    d.insert(d.end(), guestKey.begin(), guestKey.end());
    d.insert(d.end(), c.keys->publicKey().begin(), c.keys->publicKey().end());
    d.insert(d.end(), salt_.begin(), salt_.end());
    d.push_back(password_.empty() ? 0 : 1);
    d.insert(d.end(), c.keys->hostProof().begin(), c.keys->hostProof().end());
    net_->sendRaw(from, d.data(), d.size());
    channels_[from.key()] = std::move(c);
}

void SecureChannel::guestHandshake(const uint8_t* data, size_t size) {
    // Further copies of the answer may arrive after the first was used; they are passed over
    // uncounted.
    if (state_ != State::Exchanging) return;
    Channel& c = channels_.at(net_->remote().key());
    if (data[3] == kOtherProtocol) {
        // With only 5 bytes there is no length to read: it is taken as 0, and the size check,
        // which then wants 6, refuses the datagram. A version of 7 bytes needs exactly 13.
        const size_t length = size > 5 ? data[5] : 0;
        if (size != 6 + length) {
            ++forged_;
            return;
        }
        const std::string version = printableNetText(std::string(data + 6, data + 6 + length), kNetMaxName);
        fail("the network protocols differ (the host: version " + version + ", protocol " +
             std::to_string(data[4]) + "; this machine: version " + version_ + ", protocol " +
             std::to_string(protocol_) + ")");
        return;
    }
    // The echoed public key ties the answer to this exchange: one made for an earlier hello with
    // another key is dropped while the guest keeps asking. The exact size also keeps every read
    // below within the datagram.
    if (size != kAnswerBytes || data[4] != protocol_ ||
        std::memcmp(data + 5, c.keys->publicKey().data(), SessionKeys::kPublicBytes) != 0) {
        ++forged_;
        return;
    }
    const uint8_t* at = data + 5 + SessionKeys::kPublicBytes;
    SessionKeys::Public hostKey;
    std::memcpy(hostKey.data(), at, hostKey.size());
    at += hostKey.size();
    SessionKeys::Salt salt;
    std::memcpy(salt.data(), at, salt.size());
    at += salt.size();
    const uint8_t asks = *at++;
    SessionKeys::Proof proof;
    std::memcpy(proof.data(), at, proof.size());
    if (asks > 1) {
        ++forged_;
        return;
    }
    // Told before the costly stretch, and apart from a wrong password.
    if (asks && password_.empty()) return fail("the game asks for a password (give it with --password)");
    SessionKeys::Key stretched;
    if (!SessionKeys::stretch(asks ? password_ : std::string(), salt, &stretched))
        return fail("cannot stretch the password (not enough memory)");
    const bool derived = c.keys->asGuest(hostKey, stretched, salt, asks != 0);
    std::fill(stretched.begin(), stretched.end(), 0);
    // Nothing of this machine's that depends on the password has gone out yet: a host that cannot prove
    // it knows the password learns nothing here.
    if (!derived || !c.keys->checkHostProof(proof)) {
        if (asks) return fail("the password is wrong");
        ++forged_;  // an answer not made for this exchange: the real one may still come
        return;
    }
    // From here tick() sends no more hellos, and seal() and open() use the keys.
    state_ = State::Ready;
}
