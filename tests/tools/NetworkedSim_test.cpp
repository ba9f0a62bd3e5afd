// Several simulators playing one networked game on loopback, each with its own pad script: the games
// they trace are one game, the game of the merged script played at one machine; and the faults (a game
// gone apart, a guest killed, a guest sending garbage, bad options) end or go on as they should. The
// machines run as processes of their own (fork), on Linux; scripts/test-windows plays a Windows machine
// against a Linux one.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <enet/enet.h>

#include <atomic>

#include "support/RunProgram.h"
#include "support/Scratch.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::scratchFile;
using Clock = std::chrono::steady_clock;

const std::string& simulator() {
    static const std::string path = testsupport::quoted(testsupport::programFolder() + GLIMMERHULL_SIM);
    return path;
}

fs::path script(const std::string& name, const std::string& text) {
    return testsupport::writeFile(scratchFile(name), text);
}

/// One simulator running in the background, its standard error in a file. Its time limits are generous:
/// under the sanitizers three simulators play a few frames a second.
class Machine {
public:
    Machine(const std::string& name, const std::string& args) : err_(scratchFile(name + ".err")) {
        const std::string command = "exec " + simulator() + " --no-render --name " + name + " " + args +
                                    " >/dev/null 2>" + err_.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Machine() {
        if (pid_ > 0 && code_ == -2) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    /// The exit code, waiting at most `seconds`; -1 (and the process killed) on time-out.
    int wait(int seconds = 330) {
        if (code_ != -2) return code_;
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                return code_ = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        wait();
    }
    std::string err() const { return readFile(err_); }
    void signal(int number) { ::kill(pid_, number); }
    /// Waits (at most 120 s) until standard error holds a match of `pattern`; its first group.
    std::string awaitErr(const std::string& pattern) const {
        const std::regex re(pattern);
        const auto until = Clock::now() + std::chrono::seconds(120);
        std::smatch match;
        while (Clock::now() < until) {
            const std::string text = err();
            if (std::regex_search(text, match, re)) return match.size() > 1 ? match[1].str() : match[0].str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

private:
    fs::path err_;
    pid_t pid_ = -1;
    int code_ = -2;
};

int runSim(const std::string& args, std::string* err) {
    const fs::path errFile = scratchFile("single.err");
    const std::string command =
        "SDL_VIDEODRIVER=offscreen " + simulator() + " " + args + " >/dev/null 2>" + errFile.string();
    const int status = std::system(command.c_str());
    *err = readFile(errFile);
    return WEXITSTATUS(status);
}

/// Plays the pad script `pads` at one machine for `frames` frames and gives its trace: the game every
/// machine of a networked game must have played. The pad script is written as NAME.pads.
void playAtOneMachine(const std::string& name, const std::string& pads, int frames, std::string* trace) {
    const fs::path file = scratchFile(name + ".trace");
    std::string err;
    ASSERT_EQ(runSim("--pads " + script(name + ".pads", pads).string() + " --frames " +
                         std::to_string(frames) + " --no-render --trace " + file.string(),
                     &err),
              0)
        << err;
    *trace = readFile(file);
    ASSERT_EQ(std::count(trace->begin(), trace->end(), '\n'), frames + 1) << "a trace line a frame";
}

const char* const kHostPads =
    "0 0 connect\n10 0 +A\n40 0 -A +RIGHT\n41 0 -RIGHT\n320 0 +A +B\n400 0 -B LX=20000\n";
const char* const kOnePads =
    "0 0 connect\n0 1 connect\n20 1 +X\n330 0 +A +Y LT=200\n350 1 -X +LB\n351 1 -LB\n";
const char* const kTwoPads = "0 0 connect\n310 0 +A +B +X +Y\n420 0 -A +START\n";
// The same events with each machine's pads renumbered to their slots: the host's pad 0 is slot 0, one's
// pads 0 and 1 are slots 1 and 2, two's pad 0 is slot 3.
const char* const kMergedPads =
    "0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n10 0 +A\n20 2 +X\n40 0 -A +RIGHT\n41 0 -RIGHT\n"
    "310 3 +A +B +X +Y\n320 0 +A +B\n330 1 +A +Y LT=200\n350 2 -X +LB\n351 2 -LB\n400 0 -B LX=20000\n"
    "420 3 -A +START\n";

/// Starts a host for `guests` guests; returns its port.
std::string hostPort(const Machine& host) {
    return host.awaitErr("hosting on UDP port ([0-9]+)");
}

TEST(NetworkedSim, AHostAndTwoGuestsPlayTheGameOfTheMergedScript) {
    const fs::path h = scratchFile("host.trace"), g1 = scratchFile("one.trace"),
                   g2 = scratchFile("two.trace");
    const std::string common = " --frames 450 --net-timeout 300 ";
    Machine host("host", "--host 0 --guests 2 --pads " + script("host.pads", kHostPads).string() + common +
                             "--trace " + h.string() + " --net-stats");
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine one("one", "--join 127.0.0.1:" + port + " --pads " + script("one.pads", kOnePads).string() +
                           common + "--trace " + g1.string());
    ASSERT_FALSE(host.awaitErr("one joined").empty()) << host.err();
    Machine two("two", "--join 127.0.0.1:" + port + " --pads " + script("two.pads", kTwoPads).string() +
                           common + "--trace " + g2.string());
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(one.wait(), 0) << one.err();
    EXPECT_EQ(two.wait(), 0) << two.err();
    EXPECT_NE(host.err().find("4 slots"), std::string::npos) << host.err();

    std::string expected;
    ASSERT_NO_FATAL_FAILURE(playAtOneMachine("merged", kMergedPads, 450, &expected));
    EXPECT_TRUE(readFile(h) == expected) << "the host's game is the merged script's";
    EXPECT_TRUE(readFile(g1) == expected) << "guest one's game is the merged script's";
    EXPECT_TRUE(readFile(g2) == expected) << "guest two's game is the merged script's";
}

/// A UDP port free now: bound and closed again at once.
uint16_t freeUdpPort() {
    enet_initialize();
    const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress address{ENET_HOST_ANY, 0};
    enet_socket_bind(socket, &address);
    enet_socket_get_address(socket, &address);
    enet_socket_destroy(socket);
    return address.port;
}

TEST(NetworkedSim, AGuestWithNoAddressFindsTheHostOnItsNetworkAndPlaysItsGame) {
    // The search goes to loopback on a port of this test's own, which only this host answers on.
    const std::string lan = std::to_string(freeUdpPort());
    ASSERT_NE(lan, "0");
    const fs::path h = scratchFile("lanhost.trace"), g = scratchFile("languest.trace");
    const std::string common = " --frames 450 --net-timeout 300 --lan-port " + lan + " ";
    Machine host("lanhost", "--host 0 --guests 1 --pads " + script("lanhost.pads", kHostPads).string() +
                                common + "--trace " + h.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine guest("languest", "--join --lan-target 127.0.0.1 --pads " +
                                  script("languest.pads", "0 0 connect\n20 0 +X\n350 0 -X +LB\n").string() +
                                  common + "--trace " + g.string());
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(guest.wait(), 0) << guest.err();
    EXPECT_NE(guest.err().find("found lanhost at 127.0.0.1:" + port + " (0 guests) on this network; joining"),
              std::string::npos)
        << guest.err();

    const char* const merged =
        "0 0 connect\n0 1 connect\n10 0 +A\n20 1 +X\n40 0 -A +RIGHT\n41 0 -RIGHT\n320 0 +A +B\n350 1 -X +LB\n"
        "400 0 -B LX=20000\n";
    std::string expected;
    ASSERT_NO_FATAL_FAILURE(playAtOneMachine("lanmerged", merged, 450, &expected));
    EXPECT_TRUE(readFile(h) == expected) << "the host's game is the merged script's";
    EXPECT_TRUE(readFile(g) == expected) << "the guest found by the search plays the same game";
}

// Keyboard players are pads of their machine: the host's pad and its one keyboard player are slots 0 and
// 1, the guest's two keyboard players slots 2 and 3; keys play as those slots' pads would.
TEST(NetworkedSim, KeyboardPlayersAreTheirMachinesPads) {
    const fs::path h = scratchFile("kbhost.trace"), g = scratchFile("kbguest.trace");
    const std::string common = " --frames 360 --net-timeout 300 --keyboard ";
    Machine host("kbhost",
                 "--host 0 --guests 1 --pads " +
                     script("kbhost.pads", "0 0 connect\n305 0 +A\n320 key +A\n321 key -A\n").string() +
                     common + "1 --trace " + h.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine guest("kbguest",
                  "--join 127.0.0.1:" + port + " --pads " +
                      script("kbguest.pads", "310 key +T\n311 key -T\n315 key +Up\n330 key +Q\n").string() +
                      common + "2 --trace " + g.string());
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(guest.wait(), 0) << guest.err();

    const char* const merged =
        "0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n305 0 +A\n310 2 +UP\n311 2 -UP\n315 3 +UP\n"
        "320 1 +A\n321 1 -A\n330 2 +A\n";
    std::string expected;
    ASSERT_NO_FATAL_FAILURE(playAtOneMachine("kbmerged", merged, 360, &expected));
    EXPECT_TRUE(readFile(h) == expected) << "the host's game is the merged script's";
    EXPECT_TRUE(readFile(g) == expected) << "the guest's game is the merged script's";
}

// A computer player is a pad of the host: the guest's game traces the same as the host's, the host's
// record of every slot plays at one machine (no bot there) to the same trace, and the guest, which runs
// no bot, has the bot's ship all the same.
TEST(NetworkedSim, AComputerPlayerOnTheHostIsTheHostsPadAndEveryMachineTracesTheSameGame) {
    const fs::path h = scratchFile("bothost.trace"), g = scratchFile("botguest.trace"),
                   record = scratchFile("bothost.record");
    const std::string common = " --frames 900 --net-timeout 300 --match ";
    Machine host("bothost", "--host 0 --guests 1 --bots 1 --bot-level hard --pads " +
                                script("bothost.pads", "0 0 connect\n305 0 +A\n320 0 -A\n").string() +
                                common + "--record " + record.string() + " --trace " + h.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine guest("botguest", "--join 127.0.0.1:" + port + " --pads " +
                                  script("botguest.pads", "0 0 connect\n310 0 +B\n").string() +
                                  " --frames 900 --net-timeout 300 --trace " + g.string());
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(guest.wait(), 0) << guest.err();
    const std::string pads = readFile(record);
    EXPECT_NE(pads.find("\n0 2 connect\n"), std::string::npos)
        << "the host's pad, its bot and the guest's pad";
    EXPECT_TRUE(std::regex_search(pads, std::regex("\n[0-9]+ 1 [+-]"))) << "the bot's pad presses buttons";

    const std::string hosted = readFile(h);
    ASSERT_EQ(std::count(hosted.begin(), hosted.end(), '\n'), 901) << "a trace line a frame";
    EXPECT_TRUE(readFile(g) == hosted) << "the guest's game is the host's";
    std::string atOne;
    // The networked record names no mode: the match is the host's --match.
    ASSERT_NO_FATAL_FAILURE(playAtOneMachine("botrecord", "mode=match\n" + pads, 900, &atOne));
    EXPECT_TRUE(atOne == hosted) << "the host's record, bots' pads and all, is the game";
    // The bot moved its ship's parts into groups of its own choosing: the last frame's groups of slot 1
    // are not a match ship's as built (every engine in A, every cannon in B).
    const nlohmann::json last =
        nlohmann::json::parse(hosted.substr(hosted.rfind('\n', hosted.size() - 2) + 1));
    int groups = 0;
    for (const auto& player : last["players"])
        if (player["index"] == 1)
            for (const auto& group : player["groups"])
                groups += group.empty() ? 0 : 1;
    EXPECT_GE(groups, 3) << last["players"].dump().substr(0, 400);
}

TEST(NetworkedSim, AGuestPlaysTheHostsMatchAndTracesIt) {
    // The host asks for a match to 3; the guest asks for nothing and plays the host's mode.
    const fs::path h = scratchFile("host.trace"), g = scratchFile("guest.trace");
    const std::string common = " --frames 450 --net-timeout 300 ";
    Machine host("host", "--host 0 --guests 1 --match --match-points 3 --pads " +
                             script("host.pads", kHostPads).string() + common + "--trace " + h.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine guest("guest", "--join 127.0.0.1:" + port + " --pads " + script("two.pads", kTwoPads).string() +
                               common + "--trace " + g.string());
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(guest.wait(), 0) << guest.err();

    const char* const merged =
        "mode=match matchPoints=3\n0 0 connect\n0 1 connect\n10 0 +A\n40 0 -A +RIGHT\n41 0 -RIGHT\n"
        "310 1 +A +B +X +Y\n320 0 +A +B\n400 0 -B LX=20000\n420 1 -A +START\n";
    std::string expected;
    ASSERT_NO_FATAL_FAILURE(playAtOneMachine("merged", merged, 450, &expected));
    EXPECT_NE(expected.find("\"mode\":{\"name\":\"match\",\"matchPoints\":3,"), std::string::npos);
    EXPECT_NE(expected.find("Score: 0 of 3"), std::string::npos) << "the labels show the match";
    EXPECT_TRUE(readFile(h) == expected) << "the host's game is the merged match";
    EXPECT_TRUE(readFile(g) == expected) << "the guest's game is the merged match";
}

/// Stray traffic at the host's port from a thread of the test, at `perSecond` until stopped.
class Flood {
public:
    enum class Kind { Empty, Oversize, HalfOpenConnects };
    Flood(Kind kind, int perSecond, uint16_t port) : thread_([=] { run(kind, perSecond, port); }) {}
    ~Flood() {
        stop_ = true;
        thread_.join();
    }
    uint64_t sent() const { return sent_; }

private:
    void run(Kind kind, int perSecond, uint16_t port) {
        ENetAddress host;
        enet_address_set_host(&host, "127.0.0.1");
        host.port = port;
        const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        std::vector<uint8_t> bytes(kind == Kind::Oversize ? 5000 : 0, 0xa5);
        ENetBuffer buffer;
        buffer.data = bytes.data();
        buffer.dataLength = bytes.size();
        const auto step = std::chrono::microseconds(1000000 / perSecond);
        auto next = Clock::now();
        while (!stop_) {
            if (kind == Kind::HalfOpenConnects) {
                // A connect from a fresh port, never answered: ENet's handshake left half-open.
                ENetHost* client = enet_host_create(nullptr, 1, 2, 0, 0);
                if (client) {
                    enet_host_connect(client, &host, 2, 0);
                    enet_host_flush(client);
                    enet_host_destroy(client);
                }
            } else {
                enet_socket_send(socket, &host, &buffer, 1);
            }
            ++sent_;
            next += step;
            std::this_thread::sleep_until(next);
        }
        enet_socket_destroy(socket);
    }
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sent_{0};
    std::thread thread_;
};

TEST(NetworkedSim, FloodsAtTheHostsPortHoldNoHonestGame) {
    ASSERT_EQ(enet_initialize(), 0);
    struct Case {
        const char* what;
        Flood::Kind kind;
        int perSecond;
        const char* hostSays;  // what the host's refusal line holds, or nothing
    } cases[] = {
        {"empty datagrams", Flood::Kind::Empty, 1000, ""},
        {"oversize datagrams", Flood::Kind::Oversize, 1000, ""},
        // Connects in the clear come from no channel: ENet never reads them.
        {"connects without keys", Flood::Kind::HalfOpenConnects, 100, "an older network protocol"},
    };
    std::string expected;
    ASSERT_NO_FATAL_FAILURE(playAtOneMachine("merged", kMergedPads, 450, &expected));
    for (const Case& c : cases) {
        const std::string tag = std::to_string(static_cast<int>(c.kind));
        const fs::path h = scratchFile("host" + tag + ".trace"), g1 = scratchFile("one" + tag + ".trace"),
                       g2 = scratchFile("two" + tag + ".trace");
        // At 60 frames a second, so that the flood lasts the whole game, lobby and all.
        const std::string common = " --frames 450 --realtime --net-timeout 300 ";
        Machine host("host" + tag, "--host 0 --guests 2 --net-stats --pads " +
                                       script("host.pads", kHostPads).string() + common + "--trace " +
                                       h.string());
        const std::string port = hostPort(host);
        ASSERT_FALSE(port.empty()) << host.err();
        Flood flood(c.kind, c.perSecond, static_cast<uint16_t>(std::stoi(port)));
        Machine one("one" + tag, "--join 127.0.0.1:" + port + " --pads " +
                                     script("one.pads", kOnePads).string() + common + "--trace " +
                                     g1.string());
        ASSERT_FALSE(host.awaitErr("one" + tag + " joined").empty()) << c.what << ": " << host.err();
        Machine two("two" + tag, "--join 127.0.0.1:" + port + " --pads " +
                                     script("two.pads", kTwoPads).string() + common + "--trace " +
                                     g2.string());
        EXPECT_EQ(host.wait(), 0) << c.what << ": " << host.err();
        EXPECT_EQ(one.wait(), 0) << c.what << ": " << one.err();
        EXPECT_EQ(two.wait(), 0) << c.what << ": " << two.err();
        EXPECT_GT(flood.sent(), static_cast<uint64_t>(c.perSecond) * 5) << c.what << ": the flood ran 5 s";
        EXPECT_EQ(host.err().find(" left"), std::string::npos)
            << c.what << ": no one dropped: " << host.err();
        EXPECT_NE(host.err().find("4 slots"), std::string::npos) << c.what << ": " << host.err();
        if (*c.hostSays) {
            EXPECT_NE(host.err().find(c.hostSays), std::string::npos) << c.what << ": " << host.err();
        }
        EXPECT_TRUE(readFile(h) == expected) << c.what << ": the host's game is the merged script's";
        EXPECT_TRUE(readFile(g1) == expected) << c.what << ": guest one's game is the merged script's";
        EXPECT_TRUE(readFile(g2) == expected) << c.what << ": guest two's game is the merged script's";
    }
}

TEST(NetworkedSim, ASignalEndsAMachineWritingItsRecordsAndTheOthersAreTold) {
    for (int number : {SIGTERM, SIGINT}) {
        const std::string tag = std::to_string(number);
        const fs::path record = scratchFile("host" + tag + ".record"),
                       trace = scratchFile("host" + tag + ".trace");
        const std::string common = " --frames 100000 --realtime --net-timeout 300 ";
        Machine host("host" + tag, "--host 0 --guests 1 --pads " + script("host.pads", kHostPads).string() +
                                       common + "--record " + record.string() + " --trace " + trace.string());
        const std::string port = hostPort(host);
        ASSERT_FALSE(port.empty()) << host.err();
        Machine one("one" + tag,
                    "--join 127.0.0.1:" + port + " --pads " + script("one.pads", kOnePads).string() + common);
        ASSERT_FALSE(host.awaitErr("(input delay) [0-9]+ frames").empty()) << host.err();
        // Once it plays (its trace lines, each a few kB, reach the file), it is stopped.
        const auto until = Clock::now() + std::chrono::seconds(120);
        while (readFile(trace).empty() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        host.signal(number);
        EXPECT_EQ(host.wait(30), 6) << host.err();
        EXPECT_NE(host.err().find(number == SIGINT ? "interrupted at frame" : "stopped at frame"),
                  std::string::npos)
            << host.err();
        EXPECT_EQ(one.wait(30), 4) << one.err();
        EXPECT_NE(one.err().find("the host host" + tag + " has left the game"), std::string::npos)
            << one.err();
        EXPECT_NE(readFile(record).find("0 0 connect"), std::string::npos) << "the pad record is written";
        EXPECT_FALSE(readFile(trace).empty()) << "the trace is written";
    }
}

TEST(NetworkedSim, AGuestWhoseGameGoesApartLeavesAloneWithItsRecordsAndTheOthersPlayOn) {
    const fs::path records = scratchFile("records");
    fs::create_directories(records);
    const fs::path h = scratchFile("host.trace"), t = scratchFile("twin.trace");
    const std::string common = " --frames 400 --net-timeout 300 --records " + records.string() + " ";
    Machine host("host", "--host 0 --guests 2 --pads " + script("host.pads", kHostPads).string() + common +
                             "--trace " + h.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    // The first guest alone nudges a body after frame 70: the hashes of frame 120 differ.
    Machine one("one", "--join 127.0.0.1:" + port + " --pads " + script("one.pads", kOnePads).string() +
                           common + "--desync-at 70");
    ASSERT_FALSE(host.awaitErr("one joined").empty()) << host.err();
    // The second agrees with the host and goes by the same name: the host's table tells them apart.
    Machine twin("twin", "--join 127.0.0.1:" + port + " --name one --net-stats --pads " +
                             script("two.pads", kTwoPads).string() + common + "--trace " + t.string());
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(one.wait(), 4) << one.err();
    EXPECT_EQ(twin.wait(), 0) << twin.err();
    EXPECT_NE(
        one.err().find("this machine's game went apart from the host's at frame 120: it leaves the game"),
        std::string::npos)
        << one.err();
    EXPECT_NE(host.err().find("one went apart from the host's game at frame 120 and leaves it"),
              std::string::npos)
        << host.err();
    EXPECT_NE(twin.err().find("one left at frame"), std::string::npos) << twin.err();
    // The others played the whole game, one and the same.
    const std::string hostGame = readFile(h);
    EXPECT_EQ(std::count(hostGame.begin(), hostGame.end(), '\n'), 401);
    EXPECT_TRUE(readFile(t) == hostGame) << "the host and the twin played one game";

    // The guest's record holds the agreed pads as far as it played: played at one machine, it is the
    // host's game to that frame.
    const fs::path oneRecord = records / "desync-frame120-one.pads";
    ASSERT_TRUE(fs::exists(oneRecord)) << one.err();
    EXPECT_FALSE(fs::exists(records / "desync-frame120-host.pads")) << "the host's game did not go apart";
    std::smatch frames;
    const std::string recorded = readFile(oneRecord);
    ASSERT_TRUE(std::regex_search(recorded, frames, std::regex("--frames ([0-9]+)"))) << recorded;
    const int played = std::stoi(frames[1]);
    EXPECT_GE(played, 120);
    const fs::path replay = scratchFile("replay.trace");
    std::string err;
    ASSERT_EQ(runSim("--pads " + oneRecord.string() + " --frames " + std::to_string(played) +
                         " --no-render --trace " + replay.string(),
                     &err),
              0)
        << err;
    const std::string replayed = readFile(replay);
    EXPECT_TRUE(hostGame.compare(0, replayed.size(), replayed) == 0)
        << "the host's game up to frame " << played;
}

TEST(NetworkedSim, AGuestThatKeepsTheGameSlowIsDroppedAndTheOthersPlayOn) {
    const fs::path h = scratchFile("host.trace"), g1 = scratchFile("one.trace");
    // A fixed delay: a machine that answers every 300 ms shows a long round trip.
    const std::string common = " --frames 1500 --delay 3 --net-timeout 300 ";
    Machine host("host", "--host 0 --guests 2 --pads " + script("host.pads", kHostPads).string() + common +
                             "--trace " + h.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine one("one", "--join 127.0.0.1:" + port + " --pads " + script("one.pads", kOnePads).string() +
                           common + "--trace " + g1.string());
    ASSERT_FALSE(host.awaitErr("one joined").empty()) << host.err();
    // One frame every 300 ms: 3.3 frames a second, answering all the while.
    Machine slow("slow", "--join 127.0.0.1:" + port + " --slow 300 --pads " +
                             script("two.pads", kTwoPads).string() + common);
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(one.wait(), 0) << one.err();
    EXPECT_EQ(slow.wait(), 4) << slow.err();
    EXPECT_NE(host.err().find("slow kept the game below 30 frames a second for 10 s, and is dropped"),
              std::string::npos)
        << host.err();
    EXPECT_NE(
        slow.err().find("the host dropped this machine from the game: it kept the game below 30 frames a "
                        "second for 10 s"),
        std::string::npos)
        << slow.err();
    EXPECT_TRUE(readFile(g1) == readFile(h)) << "the host and one played one game";
}

TEST(NetworkedSim, AKilledGuestIsDroppedAndItsShipsPlayOnWithReleasedPads) {
    const fs::path h = scratchFile("host.trace"), g1 = scratchFile("one.trace"),
                   g2 = scratchFile("two.trace");
    const fs::path record = scratchFile("host.record");
    const std::string common = " --frames 500 --net-timeout 300 ";
    Machine host("host", "--host 0 --guests 2 --net-stats --pads " + script("host.pads", kHostPads).string() +
                             common + "--trace " + h.string() + " --record " + record.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine one("one", "--join 127.0.0.1:" + port + " --net-stats --pads " +
                           script("one.pads", kOnePads).string() + common + "--trace " + g1.string());
    ASSERT_FALSE(host.awaitErr("one joined").empty()) << host.err();
    // The window's lines: who has joined, on the host and on a guest.
    EXPECT_FALSE(
        host.awaitErr(
                "shown: Hosting on port " + port + " \\(join at [^)]*" + port +
                "[^)]*\\)\\. Joined: host \\(1 pad\\), one \\(2 pads, [0-9]+ ms\\)\\. START begins the game")
            .empty())
        << host.err();
    EXPECT_FALSE(
        one.awaitErr("shown: Joined: host \\(1 pad\\), one \\(2 pads, [0-9]+ ms\\)\\. Waiting for the host")
            .empty())
        << one.err();
    EXPECT_EQ(one.err().find("Joined: ."), std::string::npos) << "no empty list before the host's first one";
    // Two plays at 60 frames a second, so it is killed in the middle of the game.
    Machine two("two", "--join 127.0.0.1:" + port + " --pads " + script("two.pads", kTwoPads).string() +
                           common + "--realtime --trace " + g2.string());
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (std::count_if(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(g2)),
                         std::istreambuf_iterator<char>(), [](char c) { return c == '\n'; }) < 100 &&
           Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    two.kill();
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(one.wait(), 0) << one.err();
    EXPECT_NE(host.err().find("two no word for 5 s"), std::string::npos) << host.err();
    EXPECT_NE(one.err().find("two left at frame"), std::string::npos) << one.err();
    // While the host waited the silence out, both windows said for whom; then the guest's told who left.
    EXPECT_NE(host.err().find("shown: waiting for two\n"), std::string::npos) << host.err();
    EXPECT_NE(one.err().find("shown: waiting for host\n"), std::string::npos) << one.err();
    EXPECT_TRUE(std::regex_search(one.err(), std::regex("shown: two left at frame [0-9]+; its ships go on")))
        << one.err();
    const std::string game = readFile(h);
    EXPECT_EQ(std::count(game.begin(), game.end(), '\n'), 501);
    EXPECT_TRUE(readFile(g1) == game);

    // The record says when two's pad went: played at one machine it is the same game.
    const std::string recorded = readFile(record);
    EXPECT_NE(recorded.find(" 3 disconnect"), std::string::npos) << recorded;
    const fs::path replay = scratchFile("replay.trace");
    std::string err;
    ASSERT_EQ(
        runSim("--pads " + record.string() + " --frames 500 --no-render --trace " + replay.string(), &err), 0)
        << err;
    EXPECT_TRUE(readFile(replay) == game);
}

/// `script` with `lines` ("FRAME PAD TOKENS") put in frame order among its own.
std::string withLines(const std::string& script, const std::vector<std::string>& lines) {
    std::vector<std::string> all;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    all.insert(all.end(), lines.begin(), lines.end());
    std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
        return std::stoll(a) < std::stoll(b);
    });
    std::string out;
    for (const std::string& line : all)
        out += line + "\n";
    return out;
}

TEST(NetworkedSim, AKilledGuestJoinsAgainAndEveryGameIsTheOneWithItsPadsReleasedWhileAway) {
    const fs::path h = scratchFile("host.trace"), g1 = scratchFile("one.trace"),
                   g2 = scratchFile("two.trace"), back = scratchFile("back.trace");
    // The host plays at 60 frames a second, so the game is still on when two comes back; everyone
    // proves the password, the machine coming back too.
    const std::string common = " --frames 900 --net-timeout 300 --password sesame ";
    // Two's events come late, so that it is back before them however long its replay takes (the others
    // play on meanwhile: a slow machine, as under the sanitizers, comes back at a later frame).
    const std::string twoPads = "0 0 connect\n860 0 +A +B +X +Y\n880 0 -A +START\n";
    std::string mergedPads;
    {
        std::istringstream in(kMergedPads);
        for (std::string line; std::getline(in, line);)
            if (line.find(" 3 ") == std::string::npos || line.rfind("0 3 connect", 0) == 0)
                mergedPads += line + "\n";
        mergedPads = withLines(mergedPads, {"860 3 +A +B +X +Y", "880 3 -A +START"});
    }
    Machine host("host", "--host 0 --guests 2 --realtime --pads " + script("host.pads", kHostPads).string() +
                             common + "--trace " + h.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine one("one", "--join 127.0.0.1:" + port + " --pads " + script("one.pads", kOnePads).string() +
                           common + "--trace " + g1.string());
    ASSERT_FALSE(host.awaitErr("one joined").empty()) << host.err();
    {
        Machine two("two", "--join 127.0.0.1:" + port + " --pads " + script("two.pads", twoPads).string() +
                               common + "--trace " + g2.string());
        const auto until = Clock::now() + std::chrono::seconds(120);
        while (std::count_if(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(g2)),
                             std::istreambuf_iterator<char>(), [](char c) { return c == '\n'; }) < 60 &&
               Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        two.kill();
    }
    const std::string left = host.awaitErr("two no word for 5 s at frame ([0-9]+)");
    ASSERT_FALSE(left.empty()) << host.err();

    // A name that was not in the game is still refused, password or not.
    Machine stranger("three", "--join 127.0.0.1:" + port + common);
    EXPECT_NE(stranger.wait(), 0) << stranger.err();
    EXPECT_NE(stranger.err().find("the game has already started"), std::string::npos) << stranger.err();

    Machine two("two", "--join 127.0.0.1:" + port + " --pads " + script("two.pads", twoPads).string() +
                           common + "--trace " + back.string());
    // It replays the game so far while the others play on, then plays its slots again from a frame ahead.
    const std::string replayed =
        host.awaitErr("two is back from [^ ]+: it replays the game so far \\(([0-9]+) frames\\)");
    ASSERT_FALSE(replayed.empty()) << host.err();
    const std::string rejoined = host.awaitErr("two joined again from [^ ]+ at frame ([0-9]+)");
    ASSERT_FALSE(rejoined.empty()) << host.err();
    EXPECT_GT(std::stoll(rejoined), std::stoll(replayed)) << "the others played on meanwhile";
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(one.wait(), 0) << one.err();
    EXPECT_EQ(two.wait(), 0) << two.err();
    EXPECT_NE(two.err().find("catching up with the game: replaying " + replayed + " frames"),
              std::string::npos)
        << two.err();
    EXPECT_NE(two.err().find("caught up with the game at frame " + rejoined), std::string::npos) << two.err();
    EXPECT_EQ(host.err().find("sesame"), std::string::npos) << "the password is never shown";
    EXPECT_EQ(two.err().find("sesame"), std::string::npos) << "the password is never shown";

    // Two's pads are released from the frame it left at to the one it came back at; its script has no
    // event there, so it comes back with the pad it left with.
    const long long from = std::stoll(left), to = std::stoll(rejoined);
    ASSERT_LT(from, to) << "left at " << from << ", back at " << to;
    ASSERT_LT(to, 860) << "two's first event must come after it is back";
    const std::string merged =
        withLines(mergedPads, {std::to_string(from) + " 3 disconnect", std::to_string(to) + " 3 connect"});
    std::string expected;
    ASSERT_NO_FATAL_FAILURE(playAtOneMachine("merged", merged, 900, &expected));
    EXPECT_TRUE(readFile(h) == expected) << "the host's game is the merged script's with two away";
    EXPECT_TRUE(readFile(g1) == expected) << "guest one's game is the merged script's with two away";
    EXPECT_TRUE(readFile(back) == expected) << "two's game, replayed and played on, is the same";
}

TEST(NetworkedSim, AGuestSendingGarbageIsCountedAndChangesNothing) {
    const fs::path h = scratchFile("host.trace"), g1 = scratchFile("one.trace");
    const std::string common = " --frames 400 --net-timeout 300 ";
    // The host plays at 60 frames a second: the hostile guest sends a burst every 16 ms while the game
    // runs, so a game as fast as the machine allows would leave it a handful of bursts or none.
    Machine host("host", "--host 0 --guests 2 --net-stats --realtime --pads " +
                             script("host.pads", kHostPads).string() + common + "--trace " + h.string());
    const std::string port = hostPort(host);
    ASSERT_FALSE(port.empty()) << host.err();
    Machine one("one", "--join 127.0.0.1:" + port + " --pads " + script("one.pads", kOnePads).string() +
                           common + "--trace " + g1.string());
    ASSERT_FALSE(host.awaitErr("one joined").empty()) << host.err();
    Machine garbage("garbage", "--join 127.0.0.1:" + port + " --garbage --net-timeout 300");
    EXPECT_EQ(host.wait(), 0) << host.err();
    EXPECT_EQ(one.wait(), 0) << one.err();
    EXPECT_EQ(garbage.wait(), 0) << garbage.err();
    const std::string sent = garbage.awaitErr("sent ([0-9]+) hostile messages");
    const std::string dropped = host.awaitErr("; ([0-9]+) malformed messages dropped");
    ASSERT_FALSE(sent.empty()) << garbage.err();
    EXPECT_GT(std::stoll(sent), 100);
    EXPECT_EQ(dropped, sent) << "every hostile message is dropped and counted";

    const std::string merged =
        "0 0 connect\n0 1 connect\n0 2 connect\n10 0 +A\n20 2 +X\n40 0 -A +RIGHT\n41 0 -RIGHT\n320 0 +A +B\n"
        "330 1 +A +Y LT=200\n350 2 -X +LB\n351 2 -LB\n";
    std::string expected;
    ASSERT_NO_FATAL_FAILURE(playAtOneMachine("merged", merged, 400, &expected));
    EXPECT_TRUE(readFile(h) == expected);
    EXPECT_TRUE(readFile(g1) == expected);
}

TEST(NetworkedSim, BadNetworkOptionsGetOneLineAndAFailure) {
    struct Case {
        const char* args;
        const char* mentions;
    } cases[] = {
        {"--join --lan-target 127.0.0.1 --lan-port 9", "no game found on this network"},
        {"--lan-target 127.0.0.1", "need --host or --join"},
        {"--join localhost --lan-target 127.0.0.1", "--lan-target needs --join without an address"},
        {"--join --lan-target 127.0.0.300", "dotted IPv4"},
        {"--join --lan-target 127.0.0.1 --lan-port 0", "1..65535"},
        {"--join localhost --port-mapping", "--port-mapping needs --host"},
        {"--join localhost --no-port-mapping", "--no-port-mapping needs --host"},
        {"--join :27960", "a host before the port"},
        {"--join ::1", "IPv4"},
        {"--join localhost:99999", "99999"},
        {"--host 70000", "70000"},
        {"--host --delay 41", "41"},
        {"--host --name ''", "--name"},
        {"--host --join localhost", "cannot be used together"},
        {"--guests 2", "--host"},
        {"--host --garbage", "--garbage needs --join"},
        {"--realtime", "need --host or --join"},
        {"--join localhost --guests 2", "--guests needs --host"},
        {"--host --guests 9", "1 to 4"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_NE(runSim(c.args, &err), 0) << c.args;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.args << ": " << err;
    }
}

TEST(NetworkedSim, JoiningWhereNoGameIsHostedEndsWithinTheSilenceLimit) {
    // A free port: bound and closed again at once.
    Machine probe("probe", "--host 0 --net-timeout 1");
    const std::string port = hostPort(probe);
    probe.wait();
    ASSERT_FALSE(port.empty());
    const auto started = Clock::now();
    Machine guest("guest", "--join 127.0.0.1:" + port + " --frames 10");
    EXPECT_EQ(guest.wait(30), 4) << guest.err();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(15));
    EXPECT_NE(guest.err().find("cannot join 127.0.0.1:" + port), std::string::npos) << guest.err();
}

}  // namespace
#endif  // _WIN32
