// The secure channel: keys that agree only with the same password, tags that refuse a changed or replayed
// datagram, and, between a real host and guest on loopback, forged and replayed datagrams that change
// nothing. A tap between the guest and the host (two UDP sockets of its own) forwards every datagram and
// can record them, send them again, or send crafted ones as if from either side, as anyone on the path or
// anyone who knows the guest's printed address could.
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/LockstepSession.h"
#include "net/SecureChannel.h"
#include "net/SessionKeys.h"

namespace {

using Phase = LockstepSession::Phase;

// Plays both ends of the key agreement in one process. Setting up succeeds even when the passwords
// differ; the difference shows only afterwards, in the host's proof and in whether a sealed
// datagram opens.
TEST(SessionKeys, OnlyTheSamePasswordGivesTheHostsProofAndTheSameTags) {
    struct Case {
        const char* host;
        const char* guest;
        bool agree;
    } cases[] = {
        {"", "", true},
        {"open sesame", "open sesame", true},
        {"open sesame", "open sesame!", false},
        {"open sesame", "", false},
    };
    // One salt serves both sides, as both stretch their password with it. With different salts
    // even equal passwords would give different keys.
    SessionKeys::Salt salt;
    SessionKeys::random(salt.data(), salt.size());
    for (const Case& c : cases) {
        SessionKeys::Key hostStretch, guestStretch;
        ASSERT_TRUE(SessionKeys::stretch(c.host, salt, &hostStretch));
        ASSERT_TRUE(SessionKeys::stretch(c.guest, salt, &guestStretch));
        SessionKeys host, guest;
        // Whether the host asks for a password is passed to both sides. In the last case it does
        // and the guest has none, which must fail like a wrong one.
        const bool asked = *c.host != '\0';
        // Each side has its public key from construction on, before the other's is known, so the
        // two calls can take each other's key in either order.
        ASSERT_TRUE(host.asHost(guest.publicKey(), hostStretch, salt, asked));
        ASSERT_TRUE(guest.asGuest(host.publicKey(), guestStretch, salt, asked));
        EXPECT_EQ(guest.checkHostProof(host.hostProof()), c.agree) << c.host << " / " << c.guest;
        std::vector<uint8_t> sealed;
        const uint8_t datagram[] = {1, 2, 3, 4, 5};
        guest.seal(datagram, sizeof datagram, &sealed);
        EXPECT_EQ(sealed.size(), sizeof datagram + SessionKeys::kOverhead);
        size_t inner = 0;
        EXPECT_EQ(host.open(sealed.data(), sealed.size(), &inner) == SessionKeys::Opened::Sealed, c.agree)
            << c.host << " / " << c.guest;
        if (c.agree) {
            EXPECT_EQ(inner, sizeof datagram);
        }
    }
}

TEST(SessionKeys, AChangedDatagramIsForgedAndOneSeenBeforeIsReplayed) {
    SessionKeys::Salt salt{};
    SessionKeys::Key none;
    ASSERT_TRUE(SessionKeys::stretch("", salt, &none));
    SessionKeys host, guest;
    ASSERT_TRUE(host.asHost(guest.publicKey(), none, salt, false));
    ASSERT_TRUE(guest.asGuest(host.publicKey(), none, salt, false));
    // Sealed in order, so sent[i] is datagram number i + 1 by the sender's counter. The steps
    // below hand them to the guest in another order.
    std::vector<std::vector<uint8_t>> sent(80);
    const uint8_t datagram[] = {9, 8, 7};
    for (auto& s : sent)
        host.seal(datagram, sizeof datagram, &s);
    size_t inner = 0;
    using Opened = SessionKeys::Opened;
    struct Step {
        const char* what;
        std::vector<uint8_t> bytes;
        Opened expected;
    };
    std::vector<uint8_t> flipped = sent[1];
    flipped[0] ^= 1;
    std::vector<uint8_t> counterChanged = sent[2];
    // The counter follows the datagram's own bytes, so the first byte after them belongs to it.
    // The tag must cover the counter as well, or a replayed datagram could be given a new number.
    counterChanged[sizeof datagram] ^= 1;
    std::vector<uint8_t> cut(sent[3].begin(), sent[3].begin() + 10);
    // The order matters, since all steps share the guest's record of what it has seen. After the
    // 11th, the 5th is 6 behind and still opens. After the 80th, the 12th is 68 behind and is
    // refused for its age alone, though it was not opened before. The 79th is 1 behind and new, so
    // it opens once.
    const Step steps[] = {
        {"the 11th", sent[10], Opened::Sealed},
        {"the 11th again", sent[10], Opened::Replayed},
        {"the 5th, late but within the window", sent[4], Opened::Sealed},
        {"a datagram with one bit changed", flipped, Opened::Forged},
        {"a counter changed", counterChanged, Opened::Forged},
        {"a datagram shorter than a tag", cut, Opened::Forged},
        {"the 80th", sent[79], Opened::Sealed},
        {"the 12th, more than 64 behind", sent[11], Opened::Replayed},
        {"the 79th", sent[78], Opened::Sealed},
        {"the 79th again", sent[78], Opened::Replayed},
    };
    for (const Step& s : steps)
        EXPECT_EQ(static_cast<int>(guest.open(s.bytes.data(), s.bytes.size(), &inner)),
                  static_cast<int>(s.expected))
            << s.what;
    std::vector<uint8_t> back;
    // Each direction has its own key. With one key for both, a datagram sent back to its sender
    // would open as if it came from the other side.
    guest.seal(datagram, sizeof datagram, &back);
    EXPECT_EQ(static_cast<int>(guest.open(back.data(), back.size(), &inner)),
              static_cast<int>(Opened::Forged))
        << "a machine's own datagram does not open under the key it receives with";
}

/// Two UDP sockets between a guest and the host: the guest sends to `port()`, the host sees the tap's
/// other socket as the guest.
class Tap {
public:
    // Needs the host's port, so the host must be open first; the guest can then be pointed at
    // port().
    explicit Tap(uint16_t hostPort) {
        enet_address_set_host_ip(&host_, "127.0.0.1");
        host_.port = hostPort;
        toGuest_ = open();
        toHost_ = open();
    }
    ~Tap() {
        enet_socket_destroy(toGuest_);
        enet_socket_destroy(toHost_);
    }
    // The socket was bound to port 0, so the system chose the number and it has to be asked for
    // here.
    uint16_t port() const {
        ENetAddress a;
        enet_socket_get_address(toGuest_, &a);
        return a.port;
    }
    /// Forwards whatever waits, both ways; records it while `recording`.
    void pump() {
        // Drains both sockets without waiting. The guest's address is taken from the datagrams it
        // sends, so nothing can go its way before its first one arrives; until then datagrams from
        // the host are recorded but not forwarded.
        std::vector<uint8_t> d;
        ENetAddress from;
        while (receive(toGuest_, &from, &d)) {
            guest_ = from;
            if (recording) fromGuest.push_back(d);
            send(toHost_, host_, d);
        }
        while (receive(toHost_, &from, &d)) {
            if (recording) fromHost.push_back(d);
            if (guest_.port) send(toGuest_, guest_, d);
        }
    }
    // Sent from the socket the host knows as the guest, so the source address is the right one and
    // only the contents can give the datagram away. The next method does the same towards the
    // guest.
    void asGuest(const std::vector<uint8_t>& d) { send(toHost_, host_, d); }
    void asHost(const std::vector<uint8_t>& d) { send(toGuest_, guest_, d); }

    bool recording = false;
    std::vector<std::vector<uint8_t>> fromGuest, fromHost;

private:
    static ENetSocket open() {
        ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress a;
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = 0;
        enet_socket_bind(s, &a);
        // Without this, pump() would hang in its first receive as soon as no datagram was waiting,
        // and the sessions run in the same thread.
        enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
        return s;
    }
    static bool receive(ENetSocket s, ENetAddress* from, std::vector<uint8_t>* d) {
        d->resize(4096);
        ENetBuffer b;
        b.data = d->data();
        b.dataLength = d->size();
        const int got = enet_socket_receive(s, from, &b, 1);
        // Zero means that nothing is waiting and a negative result is an error; both end the
        // caller's loop. Otherwise the buffer shrinks from 4096 bytes to what came.
        if (got <= 0) return false;
        d->resize(static_cast<size_t>(got));
        return true;
    }
    static void send(ENetSocket s, const ENetAddress& to, const std::vector<uint8_t>& d) {
        ENetBuffer b;
        // ENet's buffer has one pointer type for sending and receiving, hence the cast; sending
        // only reads the bytes.
        b.data = const_cast<uint8_t*>(d.data());
        b.dataLength = d.size();
        enet_socket_send(s, &to, &b, 1);
    }
    ENetSocket toGuest_, toHost_;
    ENetAddress host_{}, guest_{};
};

/// ENet's header for peer `peer` of session `session`, without a sent time.
std::vector<uint8_t> enetHeader(uint16_t peer, uint8_t session) {
    // The peer number fills the low bits with the session number above it, high byte first. Peer 3
    // of session 2 gives 0x2003, sent as 0x20 0x03. The top bit stays clear, which tells ENet that
    // no sent time follows.
    const uint16_t id = static_cast<uint16_t>(peer | (session << ENET_PROTOCOL_HEADER_SESSION_SHIFT));
    return {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
}

/// ENet's disconnect command, unacknowledged, as disconnecting at once sends it.
std::vector<uint8_t> forgedDisconnect(uint16_t peer, uint8_t session) {
    std::vector<uint8_t> d = enetHeader(peer, session);
    // The command byte, channel 0xFF for the connection as a whole, a sequence number of two bytes
    // and the disconnect data of four bytes, here 1.
    const uint8_t command[] = {
        ENET_PROTOCOL_COMMAND_DISCONNECT | ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED, 0xFF, 0, 0, 0, 0, 0, 1};
    d.insert(d.end(), command, command + sizeof command);
    return d;
}

/// ENet's unsequenced send of `message` on the game's unreliable channel.
std::vector<uint8_t> forgedMessage(uint16_t peer, uint8_t session, const NetMessage& message,
                                   uint16_t group) {
    std::vector<uint8_t> d = enetHeader(peer, session);
    const std::vector<uint8_t> bytes = encodeNetMessage(message);
    // After the command come channel 1, a sequence number of two bytes, the group and the length,
    // both high byte first. ENet drops an unsequenced group it has already seen, so callers must
    // pass a new one for each datagram.
    const uint8_t command[] = {
        ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED | ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED,
        1,
        0,
        0,
        static_cast<uint8_t>(group >> 8),
        static_cast<uint8_t>(group),
        static_cast<uint8_t>(bytes.size() >> 8),
        static_cast<uint8_t>(bytes.size())};
    d.insert(d.end(), command, command + sizeof command);
    d.insert(d.end(), bytes.begin(), bytes.end());
    return d;
}

// A host and one guest, joined through a tap and already playing when a test body starts. In both
// arrays index 0 is the host and 1 the guest. All of it runs in one thread, so time passes for the
// sessions and the tap only inside pumpFor().
class ForgedDatagramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LockstepConfig hc;
        hc.host = true;
        hc.port = 0;
        hc.name = "host";
        hc.version = "1.0";
        hc.inputDelay = 2;
        std::string error;
        ASSERT_TRUE(host.open(hc, &error)) << error;
        host.setLocalPads(0b0001);
        // The order is fixed by the ports: the host opens on a free one, the tap needs that
        // number, and the guest needs the tap's.
        tap = std::make_unique<Tap>(host.port());
        LockstepConfig gc;
        gc.address = "127.0.0.1";
        gc.port = tap->port();
        gc.name = "a";
        gc.version = "1.0";
        a.setLocalPads(0b0001);
        ASSERT_TRUE(a.open(gc, &error)) << error;
        ASSERT_TRUE(pumpFor(2000, [&] { return host.machineNames().size() == 2; }));
        ASSERT_TRUE(host.start());
        ASSERT_TRUE(pumpFor(2000, [&] { return a.phase() == Phase::Running; }));
        // Takes away the lines about the guest's joining, so that expectUntouched() later sees
        // only what came after.
        host.takeNotices();
    }
    /// Pumps and plays (both machines pressing nothing) until `done`, at most `ms`; false on time-out.
    bool pumpFor(int ms, const std::function<bool()>& done = {}) {
        // Without a condition it runs for the full time and returns true; with one it returns true
        // as soon as that holds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            for (LockstepSession* s : {&host, &a}) {
                s->pump(1);
                if (s->phase() != Phase::Running) continue;
                const NetPad pads[4] = {};
                // Keeps the pads submitted as far ahead as the input delay asks. At frame 0 with a
                // delay of 2 this submits frames 0, 1 and 2, and then one more for each frame
                // played.
                while (submitted[s == &a] <= played[s == &a] + s->inputDelay())
                    s->submit(submitted[s == &a]++, pads);
                while (s->known(played[s == &a])) {
                    // Both machines report the same constant, so their hashes agree on every frame
                    // and a desync could come only from a forged datagram.
                    s->reportHash(played[s == &a], 42);
                    s->played(played[s == &a]++);
                }
            }
            tap->pump();
            if (done && done()) return true;
        }
        return !done;
    }
    /// Whether both machines still play one game with nothing gone.
    void expectUntouched(const std::string& what) {
        EXPECT_EQ(host.phase(), Phase::Running) << what << ": " << host.endLine();
        EXPECT_EQ(a.phase(), Phase::Running) << what << ": " << a.endLine();
        // A line about a ("a no word for...", "a left...") would be one about it going.
        for (const std::string& line : host.takeNotices())
            EXPECT_NE(line.rfind("a ", 0), 0u) << what << ": " << line;
        EXPECT_EQ(a.desyncFrame(), -1) << what;
    }

    LockstepSession host, a;
    std::unique_ptr<Tap> tap;
    int64_t submitted[2] = {0, 0}, played[2] = {0, 0};
};

TEST_F(ForgedDatagramsTest, DisconnectsHashesAndDesyncsWithAGuestsAddressChangeNothing) {
    struct Case {
        const char* what;
        bool toHost;  // else to the guest, as from the host
        std::function<std::vector<uint8_t>(uint16_t peer, uint8_t session)> datagram;
    };
    NetMessage hash;
    hash.type = NetType::Hash;
    hash.hash = 7;  // not 42: a hash every machine would find different
    NetMessage desync;
    desync.type = NetType::Desync;
    desync.machine = 1;
    uint16_t group = 1;
    const Case cases[] = {
        {"a disconnect to the host", true, forgedDisconnect},
        {"a disconnect to the guest", false, forgedDisconnect},
        {"a hash to the host", true,
         [&](uint16_t p, uint8_t s) {
             // The next multiple of 60 ahead of the host's game: at frame 130 it is (2 + 1) * 60 =
             // 180. It is worked out anew for each datagram, because the game moves on between
             // cases and a frame already played would test something else.
             hash.frame = static_cast<uint32_t>((played[0] / 60 + 1) * 60);
             return forgedMessage(p, s, hash, group++);
         }},
        {"a desync to the host", true,
         [&](uint16_t p, uint8_t s) {
             desync.frame = static_cast<uint32_t>((played[0] / 60 + 1) * 60);
             return forgedMessage(p, s, desync, group++);
         }},
        {"a desync to the guest", false,
         [&](uint16_t p, uint8_t s) {
             desync.frame = static_cast<uint32_t>((played[1] / 60 + 1) * 60);
             return forgedMessage(p, s, desync, group++);
         }},
    };
    ASSERT_TRUE(pumpFor(200));
    for (const Case& c : cases) {
        // The counter runs on through all cases, so each one compares with its own start. The 8
        // peers times 4 sessions make the 32 datagrams that must all be counted as forged.
        const uint64_t forgedBefore = (c.toHost ? host : a).stats().forged;
        // Every peer id of a small game and every session id: one of them is the guest's.
        for (uint16_t peer = 0; peer < 8; ++peer)
            for (uint8_t session = 0; session < 4; ++session) {
                const std::vector<uint8_t> d = c.datagram(peer, session);
                if (c.toHost)
                    tap->asGuest(d);
                else
                    tap->asHost(d);
            }
        // Gives the side under test time to read the datagrams and the game time to go on, so a
        // late effect such as a lost connection or a desync would show in the checks below.
        ASSERT_TRUE(pumpFor(1500));
        EXPECT_EQ((c.toHost ? host : a).stats().forged - forgedBefore, 32u) << c.what;
        expectUntouched(c.what);
    }
    EXPECT_GT(played[0], 60 * 5) << "the game went on throughout";
}

TEST_F(ForgedDatagramsTest, ReplayedDatagramsChangeNothing) {
    tap->recording = true;
    ASSERT_TRUE(pumpFor(1000));
    // Must stop before the replay: the game goes on in pumpFor(), and newly recorded datagrams
    // would raise the sizes compared below above the number sent again.
    tap->recording = false;
    ASSERT_FALSE(tap->fromGuest.empty());
    ASSERT_FALSE(tap->fromHost.empty());
    const uint64_t hostBefore = host.stats().replayed + host.stats().forged;
    const uint64_t guestBefore = a.stats().replayed + a.stats().forged;
    for (const auto& d : tap->fromGuest)
        tap->asGuest(d);
    for (const auto& d : tap->fromHost)
        tap->asHost(d);
    ASSERT_TRUE(pumpFor(1000));
    // The two refusals are added up because the test asks only that each old datagram is turned
    // away, not for which of the two reasons.
    EXPECT_EQ(host.stats().replayed + host.stats().forged - hostBefore, tap->fromGuest.size());
    EXPECT_EQ(a.stats().replayed + a.stats().forged - guestBefore, tap->fromHost.size());
    expectUntouched("replayed datagrams");
}

TEST(FakeHost, LearnsNothingOfTheGuestsPasswordAndTheGuestSaysSo) {
    // A host that does not know the password (it asks another) stands where the guest's host should be.
    LockstepSession fake, guest;
    LockstepConfig hc;
    hc.host = true;
    hc.port = 0;
    hc.version = "1.0";
    hc.password = "not the one";
    std::string error;
    ASSERT_TRUE(fake.open(hc, &error)) << error;
    Tap tap(fake.port());
    // On before either session is pumped, so the record holds the guest's datagrams from the first
    // one on.
    tap.recording = true;
    LockstepConfig gc;
    gc.address = "127.0.0.1";
    gc.port = tap.port();
    gc.version = "1.0";
    gc.password = "open sesame";
    ASSERT_TRUE(guest.open(gc, &error)) << error;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends as soon as the guest gives up; the five seconds only keep a guest that does not from
    // hanging the test.
    while (guest.phase() != Phase::Ended && std::chrono::steady_clock::now() < until) {
        fake.pump(1);
        guest.pump(1);
        tap.pump();
    }
    EXPECT_EQ(guest.endLine(),
              "cannot join 127.0.0.1:" + std::to_string(tap.port()) + ": the password is wrong");
    // The one name is the host's own. In the fixture above the same list has two once a guest is
    // in.
    EXPECT_EQ(fake.machineNames().size(), 1u) << "no one joined the fake host";
    // All the guest sent: its key exchange's first datagram, a fresh public key and zeros, which no
    // password went into; nothing sealed under a key bound to its password.
    ASSERT_FALSE(tap.fromGuest.empty());
    for (const auto& d : tap.fromGuest) {
        ASSERT_EQ(d.size(), SecureChannel::kAnswerBytes);
        EXPECT_EQ(std::string(d.begin(), d.begin() + 4), std::string("GHK\x01"));
        EXPECT_EQ(d[4], kNetProtocol);
        // Four bytes of tag, one of protocol and then the public key. As many zeros as there are
        // bytes left means that everything after the key is zero, so nothing made from the
        // password can be in there.
        const size_t keyEnd = 5 + SessionKeys::kPublicBytes;
        EXPECT_EQ(std::count(d.begin() + keyEnd, d.end(), 0), static_cast<long>(d.size() - keyEnd));
        EXPECT_TRUE(d == tap.fromGuest.front()) << "the same datagram again until an answer comes";
    }
}

}  // namespace
