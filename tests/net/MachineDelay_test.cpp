// Each machine's input delay from its own path, between a host and guests on loopback, each guest behind
// a relay that holds its datagrams a set time each way: a near and a far guest get delays of their own,
// every machine plays the same frames, and a delay that follows its path up and down leaves no frame
// without a machine's pads and none with them twice.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/DelayedLink.h"
#include "net/LockstepSession.h"

namespace {

using Phase = LockstepSession::Phase;
using Clock = std::chrono::steady_clock;
using testsupport::DelayedLink;

class MachineDelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        LockstepConfig c;
        c.host = true;
        c.port = 0;
        c.name = "host";
        c.version = "1.0";
        c.inputDelay = LockstepConfig::kAutoDelay;
        std::string error;
        ASSERT_TRUE(host.open(c, &error)) << error;
        host.setLocalPads(0b0001);
        everyone = {&host};
    }
    /// Joins `guest` under `name` through a relay holding its datagrams `oneWayMs` each way.
    void join(LockstepSession* guest, const std::string& name, uint32_t oneWayMs) {
        links.push_back(std::make_unique<DelayedLink>(host.port(), oneWayMs));
        ASSERT_TRUE(links.back()->ok());
        LockstepConfig c;
        c.address = "127.0.0.1";
        c.port = links.back()->port();
        c.name = name;
        c.version = "1.0";
        guest->setLocalPads(0b0001);
        std::string error;
        ASSERT_TRUE(guest->open(c, &error)) << error;
        everyone.push_back(guest);
        const size_t machines = everyone.size();
        ASSERT_TRUE(pumpUntil([&] { return host.machineNames().size() == machines; }, 5000)) << name;
    }
    /// Pumps every machine and relay until `done`, at most `ms` milliseconds; false on time-out.
    bool pumpUntil(const std::function<bool()>& done, int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (Clock::now() > until) return false;
            for (LockstepSession* s : everyone)
                s->pump(1);
            for (auto& link : links)
                link->service();
        }
        return true;
    }
    /// Starts once the host's measures of the round trips say what `fits` wants (ENet's measure settles
    /// over a few seconds from its first guess).
    void startWhen(const std::function<bool(const std::vector<uint16_t>&)>& fits) {
        ASSERT_TRUE(pumpUntil(
            [&] {
                const std::vector<uint16_t>& rtts = host.machineRoundTrips();
                return host.readyToStart() && rtts.size() == everyone.size() && fits(rtts);
            },
            20000))
            << roundTripsText();
        ASSERT_TRUE(host.start());
        ASSERT_TRUE(pumpUntil(
            [&] {
                for (LockstepSession* s : everyone)
                    if (s->phase() != Phase::Running) return false;
                return true;
            },
            5000));
        began = Clock::now();
    }
    std::string roundTripsText() const {
        std::string text;
        for (uint16_t rtt : host.machineRoundTrips())
            text += std::to_string(rtt) + " ms ";
        return text;
    }
    /// Machine `machine`'s pad as it samples it for `frame`: the frame's number in the stick, so that a
    /// frame given no pads or pads twice shows in what is played.
    static NetPad padFor(int machine, int64_t frame) {
        NetPad p;
        p.connected = true;
        p.pad.sThumbLX = static_cast<SHORT>(frame);
        p.pad.sThumbLY = static_cast<SHORT>(machine + 1);
        return p;
    }
    /// Every machine plays as the game does: at most 60 frames a second from the start, each sampling its
    /// pads up to its own input delay ahead of the frame it plays next, playing each frame once known,
    /// and noting every slot's state in it. Until every machine has played `last`, or `enough` says so, or
    /// `ms` pass; false on time-out.
    bool playUpTo(int64_t last, int ms, const std::function<bool()>& enough = {}) {
        return pumpUntil(
            [&] {
                const int64_t due =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count() * 60 /
                    1000;
                bool all = true;
                for (size_t i = 0; i < everyone.size(); ++i) {
                    LockstepSession* s = everyone[i];
                    int64_t& next = nextOf[s];
                    int64_t& sampled = sampledOf[s];
                    for (; sampled < next + s->inputDelay(); ++sampled) {
                        NetPad local[4] = {padFor(static_cast<int>(i), sampled + 1)};
                        s->submit(sampled + 1, local);
                    }
                    if (next <= last && next <= due && s->known(next)) {
                        std::array<NetPad, kNetSlots> states{};
                        for (size_t slot = 0; slot < s->slots().size(); ++slot)
                            states[slot] = s->state(next, static_cast<int>(slot));
                        playedBy[s].push_back(states);
                        s->played(next);
                        ++next;
                    }
                    all = all && next > last;
                }
                return all || (enough && enough());
            },
            ms);
    }
    /// Every machine played the host's frames, and in each every slot's pad is the one its machine
    /// sampled for that frame.
    void expectTheSameFramesWithEveryPadOnce() {
        const auto& frames = playedBy[&host];
        ASSERT_FALSE(frames.empty());
        for (LockstepSession* s : everyone) {
            ASSERT_EQ(playedBy[s].size(), frames.size()) << "machine " << s->localMachine();
            for (size_t f = 0; f < frames.size(); ++f)
                for (size_t slot = 0; slot < host.slots().size(); ++slot)
                    ASSERT_TRUE(playedBy[s][f][slot] == frames[f][slot])
                        << "machine " << s->localMachine() << " frame " << f << " slot " << slot;
        }
        for (size_t f = 0; f < frames.size(); ++f)
            for (size_t slot = 0; slot < host.slots().size(); ++slot) {
                const int machine = host.slots()[slot].machine;
                ASSERT_EQ(frames[f][slot].pad.sThumbLX, static_cast<SHORT>(f))
                    << "slot " << slot << " (machine " << machine << ") played at frame " << f
                    << " the pads sampled for frame " << frames[f][slot].pad.sThumbLX;
                ASSERT_EQ(frames[f][slot].pad.sThumbLY, machine + 1) << "frame " << f << " slot " << slot;
            }
    }
    bool hostSaid(const std::string& text) {
        for (const std::string& line : host.takeNotices())
            notices.push_back(line);
        for (const std::string& line : notices)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    LockstepSession host, a, b;
    std::vector<LockstepSession*> everyone;
    std::vector<std::unique_ptr<DelayedLink>> links;
    Clock::time_point began;
    // Each machine's next frame to play, last frame sampled, and every slot's state in each frame played.
    std::map<LockstepSession*, int64_t> nextOf;
    std::map<LockstepSession*, int64_t> sampledOf{{&host, -1}, {&a, -1}, {&b, -1}};
    std::map<LockstepSession*, std::vector<std::array<NetPad, kNetSlots>>> playedBy;
    std::vector<std::string> notices;
};

TEST_F(MachineDelayTest, ANearAndAFarGuestEachGetTheDelayOfTheirOwnPathAndPlayTheSameFrames) {
    join(&a, "a", 10);
    join(&b, "b", 200);
    startWhen([](const std::vector<uint16_t>& rtts) { return rtts[1] <= 60 && rtts[2] >= 380; });
    const std::vector<int> delays = host.machineDelays();
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_EQ(delays[0], LockstepSession::delayFor(0)) << "the host's own pads are at hand";
    EXPECT_LE(delays[1], LockstepSession::delayFor(60))
        << "a near guest keeps a near delay; " << roundTripsText();
    EXPECT_GE(delays[2], LockstepSession::delayFor(380)) << "a far guest's pads need its whole round trip";
    EXPECT_LE(delays[2], LockstepConfig::kMaxInputDelay);
    EXPECT_EQ(host.inputDelay(), delays[0]);
    EXPECT_EQ(a.inputDelay(), delays[1]) << "each guest is told its own";
    EXPECT_EQ(b.inputDelay(), delays[2]);
    ASSERT_TRUE(playUpTo(240, 30000)) << nextOf[&host] << " " << nextOf[&a] << " " << nextOf[&b];
    expectTheSameFramesWithEveryPadOnce();
    for (LockstepSession* s : everyone) {
        EXPECT_EQ(s->stats().malformed, 0u) << s->stats().lastMalformed;
        EXPECT_EQ(s->phase(), Phase::Running);
    }
}

TEST_F(MachineDelayTest, AGuestsDelayFollowsItsPathUpAndDownWithoutAGapOrAFrameTwice) {
    join(&a, "a", 5);
    startWhen([](const std::vector<uint16_t>& rtts) { return rtts[1] <= 40; });
    const int nearDelay = host.machineDelays()[1];
    // Its path grows long: the delay is raised at the next look, at a frame named ahead.
    links[0]->setDelay(150);
    auto delayOfA = [&] { return host.machineDelays()[1]; };
    ASSERT_TRUE(playUpTo(
        100000, 20000,
        [&] { return delayOfA() >= LockstepSession::delayFor(250) && a.inputDelay() == delayOfA(); }))
        << "still " << delayOfA() << " frames at the host, " << a.inputDelay() << " at a; "
        << roundTripsText();
    EXPECT_TRUE(hostSaid("input delay of a: ")) << (notices.empty() ? "" : notices.back());
    // And short again: lowered once several looks in a row ask for less.
    links[0]->setDelay(5);
    ASSERT_TRUE(
        playUpTo(100000, 30000, [&] { return delayOfA() <= nearDelay + 1 && a.inputDelay() == delayOfA(); }))
        << "still " << delayOfA() << " frames at the host, " << a.inputDelay() << " at a; "
        << roundTripsText();
    // Everyone plays on a little past the change, then every frame is checked.
    ASSERT_TRUE(playUpTo(nextOf[&host] + 30, 10000));
    expectTheSameFramesWithEveryPadOnce();
    EXPECT_EQ(host.machineDelays()[0], LockstepSession::delayFor(0)) << "the host's own never moved";
}

}  // namespace
