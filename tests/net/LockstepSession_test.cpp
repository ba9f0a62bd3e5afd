// Lockstep sessions of a host and guests in one process, over ENet on loopback: the slot table, frames
// known only when every slot is in, refusals, hostile messages, dropped machines, a host leaving and
// hashes that differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "engine/network/NetHost.h"
#include "net/LockstepSession.h"

namespace {

using cocos2d::network::NetEvent;
using cocos2d::network::NetHost;
using Phase = LockstepSession::Phase;

NetPad pressed(WORD buttons) {
    NetPad p;
    p.connected = true;
    p.pad.wButtons = buttons;
    return p;
}

class LockstepSessionTest : public ::testing::Test {
protected:
    LockstepConfig hostConfig() {
        LockstepConfig c;
        c.host = true;
        c.port = 0;
        c.name = "host";
        c.version = "1.0";
        c.silenceMs = silenceMs;
        c.inputDelay = inputDelay;
        return c;
    }
    LockstepConfig guestConfig(const std::string& name, const std::string& version = "1.0") {
        LockstepConfig c;
        c.address = "127.0.0.1";
        c.port = host.port();
        c.name = name;
        c.version = version;
        c.silenceMs = silenceMs;
        c.rejoinDir = rejoinDir;
        return c;
    }
    /// A host that is not one, for guest `a` to join: it sends only what a test makes it send.
    struct FakeHost {
        /// Its channel: a fake host still makes keys with the guest, or nothing it sends would be read.
        std::unique_ptr<SecureChannel> channel;
        std::unique_ptr<NetHost> net;
        int peer = -1;
        /// A start for `a`: machine 1 of "fake" and "a", one slot each, input delay 2.
        NetMessage start;
        void service() {
            NetEvent event;
            while (net->poll(&event, 0))
                if (event.type == NetEvent::Type::Connected) peer = event.peer;
        }
        void send(const NetMessage& m) {
            const std::vector<uint8_t> bytes = encodeNetMessage(m);
            net->send(peer, bytes.data(), bytes.size());
        }
    };
    /// Opens `fake` and has guest `a` connect to it.
    void joinFakeHost(FakeHost* fake) {
        std::string error;
        fake->net.reset(NetHost::listen(0, 2, &error));
        ASSERT_TRUE(fake->net) << error;
        fake->channel = std::make_unique<SecureChannel>(fake->net.get(), kNetProtocol, "1.0");
        ASSERT_TRUE(fake->channel->host("", &error)) << error;
        fake->net->setGuard(fake->channel.get());
        LockstepConfig config;
        config.address = "127.0.0.1";
        config.port = fake->net->port();
        config.name = "a";
        config.version = "1.0";
        ASSERT_TRUE(a.open(config, &error)) << error;
        ASSERT_TRUE(pumpUntil(
            {&a}, [&] { return fake->peer >= 0; }, [&] { fake->service(); }));
        fake->start.type = NetType::Start;
        fake->start.you = 1;
        fake->start.inputDelay = 2;
        fake->start.machines = {"fake", "a"};
        fake->start.slots = {{0, 0}, {1, 0}};
    }
    /// A bare endpoint that makes its keys with `host` (pumped meanwhile) and starts connecting: a guest
    /// that sends only what a test makes it send.
    void keyedGuest(std::unique_ptr<NetHost>* net, std::unique_ptr<SecureChannel>* channel) {
        std::string error;
        net->reset(NetHost::client("127.0.0.1", host.port(), &error));
        ASSERT_TRUE(*net) << error;
        *channel = std::make_unique<SecureChannel>(net->get(), kNetProtocol, "1.0");
        (*net)->setGuard(channel->get());
        ASSERT_TRUE((*channel)->guest("", &error)) << error;
        NetEvent event;
        ASSERT_TRUE(pumpUntil({&host}, [&] {
            (*channel)->tick(std::chrono::steady_clock::now());
            (*net)->poll(&event, 0);
            return (*channel)->state() == SecureChannel::State::Ready;
        }));
        ASSERT_TRUE((*net)->beginConnect());
    }
    /// Pumps `sessions` (and `extra`) until `done`, at most `ms` milliseconds; false on time-out.
    bool pumpUntil(std::vector<LockstepSession*> sessions, const std::function<bool()>& done,
                   const std::function<void()>& extra = {}, int ms = 2000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            for (LockstepSession* s : sessions)
                s->pump(1);
            if (extra) extra();
        }
        return true;
    }
    /// Opens the host and joins `guests` one by one, each with its pads.
    void lobby(const std::vector<std::pair<LockstepSession*, uint8_t>>& guests, uint8_t hostPads) {
        std::string error;
        ASSERT_TRUE(host.open(hostConfig(), &error)) << error;
        host.setLocalPads(hostPads);
        std::vector<LockstepSession*> all = {&host};
        const char* names[] = {"a", "b", "c", "d"};
        size_t n = 0;
        for (auto [guest, pads] : guests) {
            guest->setLocalPads(pads);
            ASSERT_TRUE(guest->open(guestConfig(names[n]), &error)) << error;
            all.push_back(guest);
            ++n;
            ASSERT_TRUE(pumpUntil(all, [&] { return host.machineNames().size() == n + 1; }));
        }
        everyone = all;
    }
    void startAll() {
        ASSERT_TRUE(host.start());
        ASSERT_TRUE(pumpUntil(everyone, [&] {
            for (LockstepSession* s : everyone)
                if (s->phase() != Phase::Running) return false;
            return true;
        }));
    }
    bool knownEverywhere(int64_t frame) {
        for (LockstepSession* s : everyone)
            if (!s->known(frame)) return false;
        return true;
    }
    /// Every machine submits `pads` for frames 0..last.
    void submitAll(int64_t last, const NetPad pads[4]) {
        for (int64_t f = 0; f <= last; ++f)
            for (LockstepSession* s : everyone)
                s->submit(f, pads);
    }

    uint32_t silenceMs = 5000;
    /// Where guests keep their secrets for joining again: none unless a test gives one.
    std::string rejoinDir;
    int inputDelay = 3;
    LockstepSession host, a, b;
    std::vector<LockstepSession*> everyone;
};

TEST_F(LockstepSessionTest, SlotsGoInJoiningOrderHostFirstAndEveryMachineKnowsTheTable) {
    lobby({{&a, 0b0010}, {&b, 0b0011}}, 0b0101);
    EXPECT_EQ(host.machineNames(), (std::vector<std::string>{"host", "a", "b"}));
    EXPECT_EQ(host.machinePads(), (std::vector<uint8_t>{2, 1, 2}));
    startAll();
    // Host pads 0 and 2, then a's pad 1, then b's pad 0; b's pad 1 finds no fifth slot.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 2}, {1, 1}, {2, 0}};
    for (LockstepSession* s : everyone) {
        ASSERT_EQ(s->slots().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(s->slots()[i].machine, expected[i].first) << i;
            EXPECT_EQ(s->slots()[i].localPad, expected[i].second) << i;
        }
        EXPECT_EQ(s->machineNames(), (std::vector<std::string>{"host", "a", "b"}));
        EXPECT_EQ(s->inputDelay(), 3);
    }
    EXPECT_EQ(host.localMachine(), 0);
    EXPECT_EQ(a.localMachine(), 1);
    EXPECT_EQ(b.localMachine(), 2);
}

TEST(AutoDelay, CoversTheWorstPathWithATenthMoreAndTwoFramesAndAFrameMoreWhereFramesGoTwoAtATime) {
    struct Case {
        uint32_t worstMs;
        int frames;
    };
    // 16.7 ms a frame: 212 ms and a tenth is 233 ms, 14 frames, two more, and one for frames sent two at a
    // time (from 100 ms). 250 ms each way with a tenth of jitter (about 525 ms) fits under the cap.
    for (const Case& c : {Case{0, 2}, Case{1, 3}, Case{15, 3}, Case{55, 6}, Case{99, 9}, Case{100, 10},
                          Case{212, 17}, Case{525, 38}, Case{550, 40}, Case{1000, 40}})
        EXPECT_EQ(LockstepSession::delayFor(c.worstMs), c.frames) << c.worstMs << " ms";
    // Frames go two at a time only where the delay spares the frame they may wait.
    EXPECT_TRUE(DelayControl::sparesAFrame(17, 212)) << "the automatic delay at 212 ms";
    EXPECT_FALSE(DelayControl::sparesAFrame(16, 212)) << "16 frames only just cover 212 ms";
    EXPECT_FALSE(DelayControl::sparesAFrame(9, 99)) << "the automatic delay below 100 ms";
}

TEST_F(LockstepSessionTest, AnAutomaticDelayWaitsForTheRoundTripsAndFitsThem) {
    inputDelay = LockstepConfig::kAutoDelay;
    lobby({{&a, 0b0001}}, 0b0001);
    EXPECT_FALSE(host.readyToStart()) << "a guest that has just joined has no measured round trip yet";
    EXPECT_FALSE(host.start());
    ASSERT_TRUE(pumpUntil(
        everyone, [&] { return host.readyToStart(); }, {}, 3000));
    // The lobby shows each guest's round trip to the host.
    ASSERT_TRUE(pumpUntil(everyone, [&] { return a.machineRoundTrips().size() == 2; }));
    const int shown = LockstepSession::delayFor(host.machineRoundTrips()[1]);
    startAll();
    // The delay fits the round trip measured, which on a busy machine (or under Wine) is not always the
    // millisecond or two of an idle loopback: within a frame of what the lobby's figure gives, as the
    // measurement may move a little between the lobby's figure and the start.
    EXPECT_EQ(host.inputDelay(), LockstepSession::delayFor(0))
        << "the host's own pads are at hand: sampling and playing take a frame each";
    EXPECT_NEAR(a.inputDelay(), shown, 1) << "the lobby showed " << host.machineRoundTrips()[1] << " ms";
    EXPECT_EQ(host.machineDelays(), (std::vector<int>{host.inputDelay(), a.inputDelay()}))
        << "the host knows the delay it gave the guest";
}

TEST_F(LockstepSessionTest, AFrameIsKnownOnlyOnceEverySlotIsInAndIsTheSameEverywhere) {
    lobby({{&a, 0b0001}, {&b, 0b0001}}, 0b0001);
    startAll();
    const NetPad hostPads[4] = {pressed(XINPUT_GAMEPAD_A)};
    const NetPad aPads[4] = {pressed(XINPUT_GAMEPAD_B)};
    const NetPad bPads[4] = {pressed(XINPUT_GAMEPAD_X)};
    host.submit(0, hostPads);
    a.submit(0, aPads);
    pumpUntil(
        everyone, [] { return false; }, {}, 300);  // time for anything wrong to show
    EXPECT_FALSE(host.known(0));
    EXPECT_FALSE(a.known(0));
    EXPECT_EQ(host.waitingFor(0), "b");
    EXPECT_EQ(a.waitingFor(0), "host");
    b.submit(0, bPads);
    ASSERT_TRUE(pumpUntil(everyone, [&] { return knownEverywhere(0); }));
    for (LockstepSession* s : everyone) {
        EXPECT_TRUE(s->state(0, 0) == hostPads[0]);
        EXPECT_TRUE(s->state(0, 1) == aPads[0]);
        EXPECT_TRUE(s->state(0, 2) == bPads[0]);
        EXPECT_FALSE(s->known(1));
    }
}

TEST_F(LockstepSessionTest, AGuestOfAnotherVersionIsRefusedWithBothVersions) {
    std::string error;
    ASSERT_TRUE(host.open(hostConfig(), &error)) << error;
    ASSERT_TRUE(a.open(guestConfig("a", "2.0"), &error)) << error;
    ASSERT_TRUE(pumpUntil({&host, &a}, [&] { return a.phase() == Phase::Ended; }));
    EXPECT_EQ(a.endLine(), "cannot join 127.0.0.1:" + std::to_string(host.port()) +
                               ": the versions differ (this machine: version 2.0, the host: version 1.0)");
    EXPECT_EQ(host.machineNames().size(), 1u);
    bool told = false;
    for (const std::string& line : host.takeNotices())
        told = told || (line.find("refused a") != std::string::npos &&
                        line.find("it is version 2.0, this game version 1.0") != std::string::npos);
    EXPECT_TRUE(told);
}

TEST_F(LockstepSessionTest, APasswordIsProvedByTheChannelsKeysAndNeverShown) {
    struct Case {
        const char* host;
        const char* guest;
        const char* endLine;  // the guest's, empty when it joins
    } cases[] = {
        {"open sesame", "open sesame", ""},
        {"open sesame", "open sesame!", "the password is wrong"},
        {"open sesame", "", "the game asks for a password (give it with --password)"},
        {"", "anything", ""},
    };
    for (const Case& c : cases) {
        LockstepSession h, g;
        LockstepConfig hc = hostConfig();
        hc.password = c.host;
        std::string error;
        ASSERT_TRUE(h.open(hc, &error)) << error;
        LockstepConfig gc = guestConfig("g");
        gc.port = h.port();
        gc.password = c.guest;
        ASSERT_TRUE(g.open(gc, &error)) << error;
        const bool joins = *c.endLine == '\0';
        ASSERT_TRUE(pumpUntil({&h, &g},
                              [&] {
                                  return joins ? h.machineNames().size() == 2 && g.machineNames().size() == 2
                                               : g.phase() == Phase::Ended;
                              }))
            << c.host << " / " << c.guest;
        if (!joins) {
            EXPECT_EQ(g.endLine(), "cannot join 127.0.0.1:" + std::to_string(h.port()) + ": " + c.endLine)
                << c.host << " / " << c.guest;
            EXPECT_EQ(h.machineNames().size(), 1u);
        }
        for (const std::string& line : h.takeNotices()) {
            EXPECT_EQ(line.find("sesame"), std::string::npos) << line;
            EXPECT_EQ(line.find("anything"), std::string::npos) << line;
        }
        EXPECT_EQ(g.endLine().find("sesame"), std::string::npos) << g.endLine();
    }
}

TEST_F(LockstepSessionTest, AMachineJoiningAStartedGameIsToldSo) {
    lobby({{&a, 0b0001}}, 0b0001);
    startAll();
    std::string error;
    ASSERT_TRUE(b.open(guestConfig("late"), &error)) << error;
    ASSERT_TRUE(pumpUntil({&host, &a, &b}, [&] { return b.phase() == Phase::Ended; }));
    EXPECT_EQ(b.endLine(),
              "cannot join 127.0.0.1:" + std::to_string(host.port()) + ": the game has already started");
    EXPECT_EQ(host.phase(), Phase::Running);
    EXPECT_EQ(host.machineNames().size(), 2u);
}

TEST_F(LockstepSessionTest, HostileMessagesAreDroppedCountedAndChangeNothing) {
    lobby({{&a, 0b0001}}, 0b0001);
    // A third machine that speaks the protocol's framing but lies.
    // It is a guest as far as the channel goes: it made its keys with the host.
    std::unique_ptr<SecureChannel> channel;
    std::unique_ptr<NetHost> liar;
    ASSERT_NO_FATAL_FAILURE(keyedGuest(&liar, &channel));
    NetEvent event;
    auto sendRaw = [&](const std::vector<uint8_t>& bytes) { liar->send(0, bytes.data(), bytes.size()); };
    auto serviceLiar = [&] {
        while (liar->poll(&event, 0)) {
        }
    };
    ASSERT_TRUE(pumpUntil(
        {&host, &a}, [&] { return liar->connected(0); }, serviceLiar));
    NetMessage hello;
    hello.type = NetType::Hello;
    hello.version = "1.0";
    hello.name = "liar";
    hello.padMask = 0b0001;
    sendRaw(encodeNetMessage(hello));
    ASSERT_TRUE(pumpUntil(
        {&host, &a}, [&] { return host.machineNames().size() == 3; }, serviceLiar));
    everyone = {&host, &a};
    startAll();
    const NetPad none[4] = {pressed(0)};
    host.submit(0, none);
    a.submit(0, none);

    std::vector<std::vector<uint8_t>> hostile;
    NetMessage input;
    input.type = NetType::Input;
    input.frame = 0;
    input.padSlots = {0};  // the host's slot
    input.pads = {pressed(XINPUT_GAMEPAD_START)};
    hostile.push_back(encodeNetMessage(input));
    input.padSlots = {2};
    input.frame = 100000;  // far beyond the window
    hostile.push_back(encodeNetMessage(input));
    NetMessage frame;  // only the host sends frames
    frame.type = NetType::Frame;
    frame.pads = {pressed(0), pressed(0), pressed(0)};
    hostile.push_back(encodeNetMessage(frame));
    NetMessage hash;
    hash.type = NetType::Hash;
    hash.frame = 59;  // hashes come every 60 frames
    hostile.push_back(encodeNetMessage(hash));
    hostile.push_back({'G', 'H', kNetProtocol, 77});
    hostile.push_back({1, 2, 3});
    hostile.push_back(encodeNetMessage(hello));  // a second hello
    for (const auto& bytes : hostile)
        sendRaw(bytes);
    ASSERT_TRUE(pumpUntil(
        {&host, &a}, [&] { return host.stats().malformed == hostile.size(); }, serviceLiar))
        << host.stats().malformed << " of " << hostile.size() << "; last: " << host.stats().lastMalformed;

    // The liar's own slot is still missing, and the host's slot kept the host's pads.
    EXPECT_FALSE(host.known(0));
    EXPECT_EQ(host.waitingFor(0), "liar");
    input.frame = 0;
    input.padSlots = {2};
    input.pads = {pressed(XINPUT_GAMEPAD_Y)};
    sendRaw(encodeNetMessage(input));
    ASSERT_TRUE(pumpUntil(
        {&host, &a}, [&] { return knownEverywhere(0); }, serviceLiar));
    EXPECT_TRUE(host.state(0, 0) == pressed(0));
    EXPECT_TRUE(a.state(0, 2) == pressed(XINPUT_GAMEPAD_Y));
    EXPECT_EQ(host.stats().malformed, hostile.size());
}

TEST_F(LockstepSessionTest, AGuestHearsOnlyWellFormedFramesInOrder) {
    // A host that is not one: it sends a start, then frames out of order and of the wrong size.
    FakeHost fake;
    ASSERT_NO_FATAL_FAILURE(joinFakeHost(&fake));
    const auto serviceFake = [&] { fake.service(); };
    const auto sendRaw = [&](const NetMessage& m) { fake.send(m); };
    const NetMessage start = fake.start;
    sendRaw(start);
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.phase() == Phase::Running; }, serviceFake));
    NetMessage frame;
    frame.type = NetType::Frame;
    frame.frame = 1;  // 0 comes first
    frame.slotCount = 2;
    frame.pads = {pressed(0), pressed(0)};
    sendRaw(frame);
    frame.frame = 0;
    frame.slotCount = 1;  // two slots in the table
    frame.pads = {pressed(0)};
    sendRaw(frame);
    sendRaw(start);  // a second start
    NetMessage desync;
    desync.type = NetType::Desync;
    desync.frame = 61;  // hashes, and so desyncs, come every 60 frames
    sendRaw(desync);
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.stats().malformed == 4; }, serviceFake))
        << a.stats().lastMalformed;
    EXPECT_EQ(a.phase(), Phase::Running);
    EXPECT_FALSE(a.known(0));
    frame.slotCount = 2;
    frame.pads = {pressed(XINPUT_GAMEPAD_A), pressed(0)};
    sendRaw(frame);
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.known(0); }, serviceFake));
    EXPECT_TRUE(a.state(0, 0) == pressed(XINPUT_GAMEPAD_A));
    EXPECT_EQ(a.inputDelay(), 2);
}

TEST_F(LockstepSessionTest, AGuestReadsFramesAgainstTheFramesItHasAndDropsOnesAgainstFramesItLacks) {
    FakeHost fake;
    ASSERT_NO_FATAL_FAILURE(joinFakeHost(&fake));
    const auto serviceFake = [&] { fake.service(); };
    fake.send(fake.start);
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.phase() == Phase::Running; }, serviceFake));
    NetMessage frame;
    frame.type = NetType::Frame;
    frame.slotCount = 2;
    frame.pads = {pressed(XINPUT_GAMEPAD_A), pressed(XINPUT_GAMEPAD_B)};
    fake.send(frame);
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.known(0); }, serviceFake));
    a.played(0);  // played and forgotten: frame 0 still counts as the base of frame 1
    // Frame 1 against frame 0: slot 0 unchanged, slot 1 let go of B.
    frame.frame = 1;
    frame.base = frame.pads;
    frame.pads = {pressed(XINPUT_GAMEPAD_A), pressed(0)};
    const NetMessage second = frame;
    // Frame 3 against frame 2, which never came: dropped, whatever it says.
    frame.frame = 3;
    frame.pads = {pressed(XINPUT_GAMEPAD_Y), pressed(0)};
    fake.send(frame);
    fake.send(second);
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.known(1) && a.stats().malformed == 1; }, serviceFake))
        << a.stats().lastMalformed;
    EXPECT_TRUE(a.state(1, 0) == pressed(XINPUT_GAMEPAD_A)) << "unchanged from frame 0";
    EXPECT_TRUE(a.state(1, 1) == pressed(0));
    EXPECT_NE(a.stats().lastMalformed.find("pads written against frame 2, which this machine does not have"),
              std::string::npos)
        << a.stats().lastMalformed;
    EXPECT_FALSE(a.known(2));
}

TEST_F(LockstepSessionTest, AGuestTakesMoreOfTheGameAndTheFrameToPlayAgainFromOnlyWhileJoiningAgain) {
    // A host that is not one: it takes `a` back into a game, sends it what a machine joining again is sent
    // but out of turn, then in turn, then again once it is back.
    FakeHost fake;
    ASSERT_NO_FATAL_FAILURE(joinFakeHost(&fake));
    const auto serviceFake = [&] { fake.service(); };
    struct Case {
        const char* what;
        NetType type;
        uint32_t frame;
        uint32_t changeCount;
    };
    auto sendAll = [&](const std::vector<Case>& cases) {
        const uint64_t before = a.stats().malformed;
        for (const Case& c : cases) {
            NetMessage m;
            m.type = c.type;
            m.frame = c.frame;
            m.changeCount = c.changeCount;
            fake.send(m);
        }
        EXPECT_TRUE(pumpUntil(
            {&a}, [&] { return a.stats().malformed == before + cases.size(); }, serviceFake))
            << a.stats().malformed - before << " of " << cases.size()
            << " dropped; the last: " << a.stats().lastMalformed;
        EXPECT_EQ(a.phase(), Phase::Running);
    };
    NetMessage rejoin = fake.start;
    rejoin.type = NetType::Rejoin;
    rejoin.frame = 10;  // the game so far: 10 frames, no pad changes
    rejoin.changeCount = 0;
    fake.send(rejoin);
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.phase() == Phase::Running; }, serviceFake));
    EXPECT_EQ(a.resumeFrame(), -1) << "not known until it has caught up";
    EXPECT_TRUE(a.catchingUp());
    sendAll({
        {"more that ends before what came", NetType::More, 5, 0},
        {"more that names changes that never came", NetType::More, 20, 3},
        {"a frame before the end of the replay", NetType::Resume, 9, 0},
        {"a frame beyond the window", NetType::Resume, 10 + static_cast<uint32_t>(LockstepSession::kWindow),
         0},
        {"a caught-up only guests send", NetType::CaughtUp, 10, 0},
    });
    EXPECT_EQ(a.resumeFrame(), -1);
    EXPECT_EQ(a.catchUpEnd(), 10);
    NetMessage more;
    more.type = NetType::More;
    more.frame = 25;
    fake.send(more);
    NetMessage resume;
    resume.type = NetType::Resume;
    resume.frame = 40;
    fake.send(resume);
    ASSERT_TRUE(pumpUntil(
        {&a}, [&] { return a.resumeFrame() == 40; }, serviceFake))
        << a.stats().lastMalformed;
    EXPECT_EQ(a.catchUpEnd(), 25) << "the frames played meanwhile are replayed too";
    EXPECT_TRUE(a.catchingUp()) << "until frame 40";
    // Once back in the game, none of it counts any more.
    sendAll({{"more after the return", NetType::More, 60, 0}, {"a second return", NetType::Resume, 60, 0}});
    EXPECT_EQ(a.resumeFrame(), 40);
    EXPECT_EQ(a.catchUpEnd(), 25);
}

TEST_F(LockstepSessionTest, ANewInputDelayTakesEffectAtTheFrameTheHostNames) {
    // A host that is not one sends a start at delay 2, then a delay of 5 from frame 10.
    FakeHost fake;
    ASSERT_NO_FATAL_FAILURE(joinFakeHost(&fake));
    const auto serviceFake = [&] { fake.service(); };
    const auto sendRaw = [&](const NetMessage& m) { fake.send(m); };
    const NetMessage start = fake.start;
    sendRaw(start);
    NetMessage delay;
    delay.type = NetType::Delay;
    delay.inputDelay = LockstepConfig::kMaxInputDelay + 1;  // beyond the most allowed
    delay.frame = 10;
    sendRaw(delay);
    delay.inputDelay = 5;
    sendRaw(delay);
    bool toldOfTheChange = false;
    ASSERT_TRUE(pumpUntil(
        {&a},
        [&] {
            for (const std::string& line : a.takeNotices())
                toldOfTheChange = toldOfTheChange || line == "input delay 5 frames from frame 10";
            return toldOfTheChange;
        },
        serviceFake));
    EXPECT_EQ(a.stats().malformed, 1u);
    EXPECT_NE(a.stats().lastMalformed.find("an input delay of " +
                                           std::to_string(LockstepConfig::kMaxInputDelay + 1) + " frames"),
              std::string::npos)
        << a.stats().lastMalformed;
    struct Step {
        int64_t played;
        int delay;  // for the next frame to play
    };
    for (const Step& step : {Step{0, 2}, Step{8, 2}, Step{9, 5}, Step{20, 5}}) {
        a.played(step.played);
        EXPECT_EQ(a.inputDelay(), step.delay) << "after frame " << step.played;
    }
}

TEST_F(LockstepSessionTest, ASilentGuestIsDroppedAndItsSlotsPlayOnReleased) {
    silenceMs = 300;
    lobby({{&a, 0b0001}, {&b, 0b0001}}, 0b0001);
    startAll();
    const NetPad held[4] = {pressed(XINPUT_GAMEPAD_A)};
    submitAll(3, held);
    ASSERT_TRUE(pumpUntil(everyone, [&] { return knownEverywhere(3); }));
    for (LockstepSession* s : everyone)
        s->played(0);
    // b falls silent: not pumped any more.
    for (int64_t f = 4; f <= 6; ++f) {
        host.submit(f, held);
        a.submit(f, held);
    }
    ASSERT_TRUE(pumpUntil({&host, &a}, [&] { return a.known(6); }));
    for (int64_t f = 4; f <= 6; ++f) {
        EXPECT_TRUE(a.state(f, 0) == held[0]) << f;
        EXPECT_TRUE(a.state(f, 2) == NetPad{}) << "b's slot is released at frame " << f;
        EXPECT_TRUE(host.state(f, 2) == NetPad{}) << f;
    }
    EXPECT_TRUE(a.state(3, 2) == held[0]) << "what b sent before it went still counts";
    EXPECT_EQ(host.phase(), Phase::Running);
    EXPECT_EQ(a.phase(), Phase::Running);
    bool told = false;
    for (const std::string& line : a.takeNotices())
        told = told || line.find("b left at frame 4") != std::string::npos;
    EXPECT_TRUE(told);
}

/// host and a (one pad each) play frames as soon as they are known; b has no pad, so no slot.
class ASlotlessMachineTest : public LockstepSessionTest {
protected:
    void begin() {
        lobby({{&a, 0b0001}, {&b, 0b0000}}, 0b0001);
        startAll();
        delay = host.inputDelay();
        submitAll(delay, none);  // the pads of the start, as every game gives them before its level
    }
    /// Plays on `players` each frame they know, until every one of them has played `last` or `ms` pass
    /// (pumping every machine meanwhile); false on time-out.
    bool playUpTo(const std::vector<LockstepSession*>& players, int64_t last, int ms) {
        return pumpUntil(
            everyone,
            [&] {
                bool all = true;
                for (LockstepSession* s : players) {
                    int64_t& f = next[s];
                    while (f <= last && s->known(f)) {
                        s->played(f);
                        s->submit(f + 1 + delay, none);
                        ++f;
                    }
                    all = all && f > last;
                }
                return all;
            },
            {}, ms);
    }
    const NetPad none[4] = {pressed(0), pressed(0), pressed(0), pressed(0)};
    int delay = 0;
    std::map<LockstepSession*, int64_t> next;
};

/// host, a and b (one pad each) play frames as soon as they are known, each pad changing now and then.
class PadsThatChangeTest : public ASlotlessMachineTest {
protected:
    /// Machine `machine`'s pad for frame `frame`: buttons, a trigger and a stick that each hold for a
    /// while, at a pace of its own; let go for a stretch now and then.
    static NetPad padOf(int machine, int64_t frame) {
        const int64_t phase = frame / (5 + 3 * machine);
        if (phase % 11 == 10) return NetPad{};
        NetPad p = pressed(
            static_cast<WORD>(phase % 3 == 0 ? XINPUT_GAMEPAD_A : XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_DPAD_UP));
        p.pad.bRightTrigger = static_cast<BYTE>(phase % 4 == 1 ? 255 : 0);
        p.pad.sThumbLX = static_cast<SHORT>((frame / (7 + machine)) % 5 * 8000 - 16000);
        return p;
    }
};

TEST_F(PadsThatChangeTest, ReachEveryMachineFrameForFrameAcrossTheKeptHistory) {
    lobby({{&a, 0b0001}, {&b, 0b0001}}, 0b0001);
    startAll();
    delay = host.inputDelay();
    const std::vector<LockstepSession*> machines = {&host, &a, &b};
    auto submit = [&](LockstepSession* s, int64_t frame) {
        const int machine =
            static_cast<int>(std::find(machines.begin(), machines.end(), s) - machines.begin());
        const NetPad pads[4] = {padOf(machine, frame)};
        s->submit(frame, pads);
    };
    for (LockstepSession* s : machines)
        for (int64_t f = 0; f <= delay; ++f)
            submit(s, f);
    // More frames than the history kept for sending again, so every ring wraps.
    const int64_t last = 2 * LockstepSession::kHistory + 40;
    std::string wrong;
    ASSERT_TRUE(pumpUntil(
        everyone,
        [&] {
            bool all = true;
            for (LockstepSession* s : machines) {
                int64_t& f = next[s];
                while (f <= last && s->known(f)) {
                    for (int slot = 0; slot < 3 && wrong.empty(); ++slot)
                        if (s->state(f, slot) != padOf(slot, f))
                            wrong = "slot " + std::to_string(slot) + " at frame " + std::to_string(f);
                    s->played(f);
                    submit(s, f + 1 + delay);
                    ++f;
                }
                all = all && f > last;
            }
            return all;
        },
        {}, 60000))
        << next[&host] << " " << next[&a] << " " << next[&b];
    EXPECT_EQ(wrong, "") << "every machine plays each slot's pads as its machine gave them";
    for (LockstepSession* s : machines)
        EXPECT_EQ(s->stats().malformed, 0u) << s->stats().lastMalformed;
}

TEST_F(ASlotlessMachineTest, IsNeverSentMoreFramesThanItHoldsAndCatchesUp) {
    begin();
    // b plays nothing: host and a get as far as b's window of frames reaches, and wait for b there.
    // However slow the machine, they reach the window's end; once there, they go no further.
    ASSERT_TRUE(playUpTo({&host, &a}, LockstepSession::kWindow - 1, 20000)) << next[&host] << " " << next[&a];
    EXPECT_FALSE(playUpTo({&host, &a}, 400, 500));
    EXPECT_EQ(next[&host], LockstepSession::kWindow) << "frames b can hold from its frame 0";
    EXPECT_EQ(next[&a], next[&host]);
    EXPECT_EQ(host.waitingFor(next[&host]), "b");
    // b takes every frame it was sent, then plays on with the others.
    ASSERT_TRUE(playUpTo({&host, &a, &b}, 400, 20000))
        << next[&host] << " " << next[&a] << " " << next[&b] << "; " << b.stats().lastMalformed;
    for (LockstepSession* s : everyone) {
        EXPECT_EQ(s->stats().malformed, 0u) << s->stats().lastMalformed;
        EXPECT_EQ(s->phase(), Phase::Running);
    }
}

TEST_F(ASlotlessMachineTest, ThatStopsPlayingIsDroppedAndTheGameGoesOn) {
    silenceMs = 300;
    begin();
    // b keeps answering but plays nothing: once the host has waited the silence limit for it, it goes.
    ASSERT_TRUE(playUpTo({&host, &a}, 400, 20000)) << next[&host] << " " << next[&a];
    auto told = [](LockstepSession& s, const std::string& text) {
        bool found = false;
        for (const std::string& line : s.takeNotices())
            found = found || line.find(text) != std::string::npos;
        return found;
    };
    EXPECT_TRUE(told(host, "b played no frame"));
    EXPECT_TRUE(told(a, "b left at frame 128"));
    EXPECT_EQ(host.stats().malformed + a.stats().malformed, 0u);
    // b, still there, is told why its game is over.
    ASSERT_TRUE(pumpUntil({&b}, [&] { return b.phase() == Phase::Ended; }));
    EXPECT_NE(b.endLine().find("the host dropped this machine from the game"), std::string::npos)
        << b.endLine();
}

TEST_F(LockstepSessionTest, TheHostLeavingEndsTheGameForEveryGuest) {
    lobby({{&a, 0b0001}, {&b, 0b0001}}, 0b0001);
    startAll();
    host.leave("");
    host.linger(500);
    ASSERT_TRUE(pumpUntil({&a, &b}, [&] { return a.phase() == Phase::Ended && b.phase() == Phase::Ended; }));
    EXPECT_EQ(a.endLine(), "the host has left the game");
    EXPECT_EQ(b.endLine(), a.endLine());
}

TEST_F(LockstepSessionTest, AGuestWhoseHashDiffersFromTheHostsLeavesAloneAndTheOthersPlayOn) {
    lobby({{&a, 0b0001}, {&b, 0b0001}}, 0b0001);
    startAll();
    for (LockstepSession* s : everyone)
        s->played(60);
    host.reportHash(60, 1111);
    b.reportHash(60, 1111);
    a.reportHash(60, 2222);
    ASSERT_TRUE(pumpUntil(everyone, [&] { return a.phase() == Phase::Ended; }));
    EXPECT_EQ(a.desyncFrame(), 60);
    EXPECT_EQ(a.endLine(),
              "this machine's game went apart from the host's at frame 60: it leaves the game, "
              "and the others play on");
    pumpUntil(
        {&host, &b}, [] { return false; }, {}, 300);
    EXPECT_EQ(host.phase(), Phase::Running);
    EXPECT_EQ(b.phase(), Phase::Running);
    EXPECT_EQ(host.desyncFrame(), -1);
    EXPECT_EQ(b.desyncFrame(), -1);
    bool told = false;
    for (const std::string& line : b.takeNotices())
        told = told || line.find("a left at frame") != std::string::npos;
    EXPECT_TRUE(told) << "b hears that a has left";
    bool hostTold = false;
    for (const std::string& line : host.takeNotices())
        hostTold =
            hostTold || line.find("a went apart from the host's game at frame 60") != std::string::npos;
    EXPECT_TRUE(hostTold);
}

TEST_F(LockstepSessionTest, EqualHashesLetTheGameGoOn) {
    lobby({{&a, 0b0001}}, 0b0001);
    startAll();
    for (int64_t f : {0, 60, 120}) {
        for (LockstepSession* s : everyone) {
            s->played(f);
            s->reportHash(f, 42 + f);
        }
    }
    pumpUntil(
        everyone, [] { return false; }, {}, 300);
    EXPECT_EQ(host.phase(), Phase::Running);
    EXPECT_EQ(a.phase(), Phase::Running);
    EXPECT_EQ(host.stats().malformed + a.stats().malformed, 0u);
}

TEST_F(LockstepSessionTest, AMachineComesBackOnlyWithItsSecretAndAStrangerUnderItsNameIsRefusedAtOnce) {
    silenceMs = 300;
    rejoinDir = ::testing::TempDir();
    lobby({{&a, 0b0001}, {&b, 0b0001}}, 0b0001);
    startAll();
    const RejoinTicket ticket(rejoinDir, "127.0.0.1", host.port(), "b");
    const std::vector<uint8_t> first = ticket.read();
    ASSERT_EQ(first.size(), kNetTokenBytes) << "b keeps the secret the start gave it in " << ticket.path();
    // b falls silent (not pumped any more) and is dropped; the game goes on without it.
    const NetPad none[4] = {};
    int64_t next = 0;
    auto play = [&] {
        for (int64_t f = next; f <= next + 2; ++f) {
            host.submit(f, none);
            a.submit(f, none);
        }
        if (host.known(next) && a.known(next)) {
            host.played(next);
            a.played(next);
            ++next;
        }
    };
    ASSERT_TRUE(pumpUntil(
        {&host, &a},
        [&] {
            for (const std::string& line : host.takeNotices())
                if (line.find("b no word") == 0) return true;
            return false;
        },
        play));
    const int64_t before = next;

    // A stranger under b's name, with no secret: refused at once, and the game goes on meanwhile.
    rejoinDir.clear();
    LockstepSession stranger;
    std::string error;
    ASSERT_TRUE(stranger.open(guestConfig("b"), &error)) << error;
    ASSERT_TRUE(pumpUntil(
        {&host, &a, &stranger}, [&] { return stranger.phase() == Phase::Ended; }, play));
    EXPECT_EQ(stranger.endLine(),
              "cannot join 127.0.0.1:" + std::to_string(host.port()) + ": the game has already started");
    EXPECT_EQ(host.waitingFor(next).find('b'), std::string::npos) << "the game is not held for the stranger";
    EXPECT_TRUE(pumpUntil(
        {&host, &a}, [&] { return next > before + 10; }, play))
        << "the game goes on, b's slot released: " << host.waitingFor(next);

    // b itself comes back with its secret, and is given a new one for the next time.
    rejoinDir = ::testing::TempDir();
    LockstepSession back;
    back.setLocalPads(0b0001);
    ASSERT_TRUE(back.open(guestConfig("b"), &error)) << error;
    ASSERT_TRUE(pumpUntil(
        {&host, &a, &back}, [&] { return back.phase() == Phase::Running; }, play));
    EXPECT_EQ(back.localMachine(), 2);
    EXPECT_GT(back.catchUpEnd(), 0);
    const std::vector<uint8_t> second = ticket.read();
    EXPECT_EQ(second.size(), kNetTokenBytes);
    EXPECT_NE(second, first) << "a secret takes a machine back once";
    back.leave("");
    EXPECT_TRUE(ticket.read().empty()) << "leaving on purpose removes the ticket";
}

TEST_F(LockstepSessionTest, AMachineJoiningAgainCatchesUpWhileTheOthersPlayOnAndPlaysAgainFromAFrameAhead) {
    silenceMs = 300;
    rejoinDir = ::testing::TempDir();
    lobby({{&a, 0b0001}, {&b, 0b0001}}, 0b0001);
    startAll();
    const NetPad hostPad[4] = {pressed(XINPUT_GAMEPAD_A)}, aPad[4] = {pressed(XINPUT_GAMEPAD_B)},
                 backPad[4] = {pressed(XINPUT_GAMEPAD_X)};
    // host and a play at 60 frames a second, as the game does, each sampling its pads up to its delay
    // ahead; every slot's state in each frame the host plays is noted.
    const auto began = std::chrono::steady_clock::now();
    std::map<LockstepSession*, int64_t> next, sampled{{&host, -1}, {&a, -1}};
    std::vector<std::vector<NetPad>> hostFrames;
    auto playPaced = [&](LockstepSession* s, const NetPad pads[4]) {
        const int64_t due =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                .count() *
            60 / 1000;
        for (; sampled[s] < next[s] + s->inputDelay(); ++sampled[s])
            s->submit(sampled[s] + 1, pads);
        if (next[s] > due || !s->known(next[s])) return;
        if (s == &host) {
            hostFrames.emplace_back();
            for (int slot = 0; slot < 3; ++slot)
                hostFrames.back().push_back(host.state(next[s], slot));
        }
        s->played(next[s]++);
    };
    auto others = [&] {
        playPaced(&host, hostPad);
        playPaced(&a, aPad);
    };
    // b falls silent (not pumped any more) and is dropped; the game goes on without it.
    int64_t left = -1;
    ASSERT_TRUE(pumpUntil(
        {&host, &a},
        [&] {
            for (const std::string& line : host.takeNotices())
                if (line.find("b no word") == 0) left = std::stoll(line.substr(line.find("at frame ") + 9));
            return left >= 0 && next[&host] > left + 120;
        },
        others, 10000));

    // It comes back and replays the game as fast as it runs: the others never wait for it meanwhile.
    LockstepSession back;
    back.setLocalPads(0b0001);
    std::string error;
    ASSERT_TRUE(back.open(guestConfig("b"), &error)) << error;
    const int64_t cameBack = next[&host];
    int64_t backNext = 0, backSampled = -1, resumedAt = -1;
    std::vector<std::vector<NetPad>> backFrames;
    std::string waitedFor;
    auto everyone = [&] {
        others();
        if (back.resumeFrame() <= 0 && host.waitingFor(next[&host]).find('b') != std::string::npos)
            waitedFor = host.waitingFor(next[&host]);
        if (back.resumeFrame() > 0)
            for (backSampled = std::max(backSampled, back.resumeFrame() - 1);
                 backSampled < backNext + back.inputDelay(); ++backSampled)
                back.submit(backSampled + 1, backPad);
        while (back.known(backNext)) {
            backFrames.emplace_back();
            for (int slot = 0; slot < 3; ++slot)
                backFrames.back().push_back(back.state(backNext, slot));
            back.played(backNext++);
        }
        for (const std::string& line : host.takeNotices())
            if (line.find("b joined again") == 0)
                resumedAt = std::stoll(line.substr(line.find("at frame ") + 9));
    };
    ASSERT_TRUE(pumpUntil(
        {&host, &a, &back}, [&] { return resumedAt >= 0; }, everyone, 10000))
        << "b replayed " << backNext << " of " << next[&host] << " frames";
    EXPECT_EQ(waitedFor, "") << "the game waited for b while it caught up";
    EXPECT_GT(resumedAt, cameBack) << "the others played on while it caught up";
    ASSERT_TRUE(pumpUntil(
        {&host, &a, &back}, [&] { return back.resumeFrame() > 0; }, everyone, 2000));
    EXPECT_EQ(back.resumeFrame(), resumedAt) << "the host names the frame to b";
    // From that frame its pads play again, everywhere the same.
    ASSERT_TRUE(pumpUntil(
        {&host, &a, &back}, [&] { return backNext > resumedAt + 60 && next[&host] > resumedAt + 60; },
        everyone, 10000))
        << backNext << " " << next[&host] << " " << host.waitingFor(next[&host]);
    for (int64_t f = 0; f <= resumedAt + 60; ++f) {
        const auto& frame = hostFrames[static_cast<size_t>(f)];
        for (int slot = 0; slot < 3; ++slot)
            ASSERT_TRUE(backFrames[static_cast<size_t>(f)][slot] == frame[slot])
                << "frame " << f << " slot " << slot;
        // b sent no pads before it went: its slot is released from frame 0 until it plays again.
        const NetPad& expected = f >= resumedAt ? backPad[0] : NetPad{};
        EXPECT_TRUE(frame[2] == expected)
            << "b's slot at frame " << f << " (plays again at " << resumedAt << ")";
    }
    for (LockstepSession* s : {&host, &a, &back})
        EXPECT_EQ(s->stats().malformed, 0u) << s->stats().lastMalformed;
}

TEST_F(LockstepSessionTest, AMachineBackBeforeTheHostSawItGoIsTakenBackOnItsNewConnection) {
    // b's program ends without a word and starts again at once: its hello comes on a new connection while
    // the host still counts it in the game (the silence rule is seconds away).
    rejoinDir = ::testing::TempDir();
    lobby({{&a, 0b0001}, {&b, 0b0001}}, 0b0001);
    startAll();
    const NetPad hostPad[4] = {pressed(XINPUT_GAMEPAD_A)}, aPad[4] = {pressed(XINPUT_GAMEPAD_B)},
                 bPad[4] = {pressed(XINPUT_GAMEPAD_X)};
    std::map<LockstepSession*, int64_t> next, sampled;
    // Every slot's state in each frame a machine played.
    std::map<LockstepSession*, std::vector<std::vector<NetPad>>> frames;
    // Samples its pads (when `pads`) up to its delay ahead, from frame `from` on, and plays every frame
    // known.
    auto play = [&](LockstepSession* s, const NetPad* pads, int64_t from = 0) {
        if (pads && !sampled.count(s)) sampled[s] = from - 1;
        for (; pads && sampled[s] < next[s] + s->inputDelay(); ++sampled[s])
            s->submit(sampled[s] + 1, pads);
        while (s->known(next[s])) {
            frames[s].emplace_back();
            for (int slot = 0; slot < 3; ++slot)
                frames[s].back().push_back(s->state(next[s], slot));
            s->played(next[s]++);
        }
    };
    ASSERT_TRUE(pumpUntil(
        everyone, [&] { return next[&host] > 60 && next[&b] > 60; },
        [&] {
            play(&host, hostPad);
            play(&a, aPad);
            play(&b, bPad);
        }));

    // b is never pumped again; its program comes back with its ticket.
    LockstepSession back;
    back.setLocalPads(0b0001);
    std::string error;
    ASSERT_TRUE(back.open(guestConfig("b"), &error)) << error;
    std::vector<std::string> notices;
    auto everyoneButB = [&] {
        play(&host, hostPad);
        play(&a, aPad);
        // Its pads are sampled again from the frame the host names, once it has caught up.
        play(&back, back.resumeFrame() > 0 ? bPad : nullptr, back.resumeFrame());
        for (std::string& line : host.takeNotices())
            notices.push_back(std::move(line));
    };
    ASSERT_TRUE(pumpUntil(
        {&host, &a, &back},
        [&] {
            return back.resumeFrame() > 0 && next[&back] > back.resumeFrame() + 60 &&
                   next[&host] > back.resumeFrame() + 60;
        },
        everyoneButB, 10000))
        << "back played " << next[&back] << ", the host " << next[&host] << "; "
        << host.waitingFor(next[&host]);
    auto noticed = [&](const std::string& start) {
        return std::any_of(notices.begin(), notices.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(noticed("b came back on a new connection"))
        << "notices: " << ::testing::PrintToString(notices);
    EXPECT_TRUE(noticed("b joined again")) << "notices: " << ::testing::PrintToString(notices);
    EXPECT_FALSE(noticed("b no word")) << "it came back before the silence rule";
    // Its slot plays its old pads up to where the host took it back, released pads while it caught up, and
    // its pads again from the frame it was named; the machine that came back has every frame the same.
    const int64_t resumedAt = back.resumeFrame();
    const auto& hostFrames = frames[&host];
    ASSERT_GE(static_cast<int64_t>(hostFrames.size()), resumedAt + 60);
    EXPECT_TRUE(hostFrames[60][2] == bPad[0]) << "b's pads the host had before it went still count";
    EXPECT_TRUE(hostFrames[static_cast<size_t>(resumedAt - 1)][2] == NetPad{})
        << "b's slot is released until frame " << resumedAt;
    EXPECT_TRUE(hostFrames[static_cast<size_t>(resumedAt)][2] == bPad[0])
        << "b's pads play again from frame " << resumedAt;
    for (int64_t f = 0; f <= resumedAt + 60; ++f)
        for (int slot = 0; slot < 3; ++slot)
            ASSERT_TRUE(frames[&back][static_cast<size_t>(f)][slot] ==
                        hostFrames[static_cast<size_t>(f)][slot])
                << "frame " << f << " slot " << slot << " differs between the host and the machine back";
    for (LockstepSession* s : {&host, &a, &back})
        EXPECT_EQ(s->stats().malformed, 0u) << s->stats().lastMalformed;
}

TEST_F(LockstepSessionTest, ThirtyTwoSilentConnectionsFromOneAddressLeaveTheLobbyOpen) {
    std::string error;
    ASSERT_TRUE(host.open(hostConfig(), &error)) << error;
    // 32 machines at another address of this one, each making its keys and connecting, then saying
    // nothing.
    struct Silent {
        std::unique_ptr<NetHost> net;
        std::unique_ptr<SecureChannel> channel;
        bool connecting = false;
    };
    std::vector<Silent> silent(32);
    for (Silent& s : silent) {
        s.net.reset(NetHost::client("127.0.0.1", host.port(), &error, "127.0.0.2"));
        ASSERT_TRUE(s.net) << error;
        s.channel = std::make_unique<SecureChannel>(s.net.get(), kNetProtocol, "1.0");
        s.net->setGuard(s.channel.get());
        ASSERT_TRUE(s.channel->guest("", &error)) << error;
    }
    size_t connected = 0;
    auto serviceSilent = [&] {
        NetEvent event;
        connected = 0;
        for (Silent& s : silent) {
            s.channel->tick(std::chrono::steady_clock::now());
            while (s.net->poll(&event, 0)) {
            }
            if (s.channel->state() == SecureChannel::State::Ready && !s.connecting)
                s.connecting = s.net->beginConnect();
            connected += s.net->connected(0) ? 1 : 0;
        }
    };
    pumpUntil(
        {&host}, [] { return false; }, serviceSilent, 1000);
    EXPECT_LE(connected, static_cast<size_t>(SecureChannel::kBurst))
        << "one address gets only a few key exchanges at once";
    EXPECT_GT(connected, 0u) << "the first few connect as any machine would";

    a.setLocalPads(0b0001);
    ASSERT_TRUE(a.open(guestConfig("a"), &error)) << error;
    EXPECT_TRUE(pumpUntil(
        {&host, &a}, [&] { return host.machineNames().size() == 2 && a.machineNames().size() == 2; },
        serviceSilent))
        << a.endLine();
    EXPECT_EQ(a.phase(), Phase::Lobby) << a.endLine();
}

TEST_F(LockstepSessionTest, ASlowGuestWhoseAcknowledgementsBlameItsLinkIsDropped) {
    lobby({}, 0b0001);
    // A guest that sends its pads ten times a second, each time acknowledging only the frames it needed
    // to sample them, as if every frame came to it late and it played each at once.
    std::unique_ptr<SecureChannel> channel;
    std::unique_ptr<NetHost> liar;
    ASSERT_NO_FATAL_FAILURE(keyedGuest(&liar, &channel));
    NetEvent event;
    int64_t hostHas = 0, own = 0;  // frames the host has sent it; its next frame of pads
    auto serviceLiar = [&] {
        while (liar->poll(&event, 0)) {
            NetMessage m;
            std::string why;
            if (event.type == NetEvent::Type::Received &&
                decodeNetMessage(event.data, event.size, &m, &why) && m.type == NetType::Frame)
                hostHas = std::max<int64_t>(hostHas, m.frame + m.frames);
        }
    };
    auto sendLiar = [&](const NetMessage& m) {
        const std::vector<uint8_t> bytes = encodeNetMessage(m);
        liar->send(0, bytes.data(), bytes.size());
    };
    ASSERT_TRUE(pumpUntil(
        {&host}, [&] { return liar->connected(0); }, serviceLiar));
    NetMessage hello;
    hello.type = NetType::Hello;
    hello.version = "1.0";
    hello.name = "liar";
    hello.padMask = 0b0001;
    sendLiar(hello);
    ASSERT_TRUE(pumpUntil(
        {&host}, [&] { return host.machineNames().size() == 2; }, serviceLiar));
    ASSERT_TRUE(host.start());
    const NetPad none[4] = {};
    int64_t next = 0;
    auto lastSent = std::chrono::steady_clock::now();
    bool dropped = false;
    ASSERT_TRUE(pumpUntil(
        {&host},
        [&] {
            for (const std::string& line : host.takeNotices())
                dropped = dropped || line.find("liar kept the game below 30 frames a second") == 0;
            return dropped;
        },
        [&] {
            serviceLiar();
            while (next + host.inputDelay() >= 0 && host.known(next))
                host.played(next++);
            for (int64_t f = next; f <= next + host.inputDelay(); ++f)
                host.submit(f, none);
            if (std::chrono::steady_clock::now() - lastSent < std::chrono::milliseconds(100)) return;
            lastSent = std::chrono::steady_clock::now();
            NetMessage input;
            input.type = NetType::Input;
            input.frame = static_cast<uint32_t>(own++);
            input.ack =
                static_cast<uint32_t>(std::min(hostHas, std::max<int64_t>(0, own - host.inputDelay())));
            input.padSlots = {1};
            input.pads = {pressed(0)};
            sendLiar(input);
        },
        16000));
    EXPECT_TRUE(dropped);
    EXPECT_LT(next, 30 * 16) << "the game was slow while the liar held it";
}

}  // namespace
