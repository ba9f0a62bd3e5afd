// The search for games on this network: the question and the answer read byte for byte (a hostile or
// broken answer is no game), the choice among what answered, and a host's beacon answering on loopback,
// at a bounded rate and only to real questions.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/network/DatagramSocket.h"
#include "net/LanDiscovery.h"

using cocos2d::network::DatagramSocket;

namespace {

// Builds the fixture's game. The defaults make a passwordless game with no guests at version
// 0.1.0, so a test spells out just the fields it is about.
LanGame game(const std::string& name, const std::string& address, uint16_t port, int guests = 0,
             bool password = false, const std::string& version = "0.1.0") {
    LanGame g;
    g.name = name;
    g.address = address;
    g.port = port;
    g.guests = guests;
    g.password = password;
    g.version = version;
    return g;
}

bool read(const std::string& datagram, LanGame* out) {
    return LanDiscovery::readAnswer(reinterpret_cast<const uint8_t*>(datagram.data()), datagram.size(),
                                    "10.0.0.7", out);
}

}  // namespace

TEST(LanDiscovery, AHostsAnswerIsReadBackAsItsGameFromTheAddressItCameFrom) {
    // The cases sit at the ends of the accepted ranges: ports 1 and 65535, guests 0 and 99, a name
    // of 16 characters. The addresses are empty, so the one read back can come from nowhere but
    // the sender. "Ada's table" shows that a name may hold a space.
    const LanGame cases[] = {
        game("host", "", 27960),
        game("Ada's table", "", 1, 3, true),
        game(std::string(16, 'n'), "", 65535, 99, false, "1.22.333-rc1"),
    };
    for (const LanGame& sent : cases) {
        const std::string datagram = LanDiscovery::answer(sent);
        ASSERT_FALSE(datagram.empty()) << sent.name;
        EXPECT_LE(datagram.size(), LanDiscovery::kDatagram) << "no bigger than the question: " << datagram;
        LanGame got;
        ASSERT_TRUE(read(datagram, &got)) << datagram;
        EXPECT_EQ(got.address, "10.0.0.7") << "the sender's address, not one the answer claims";
        EXPECT_EQ(got.port, sent.port) << datagram;
        EXPECT_EQ(got.name, sent.name) << datagram;
        EXPECT_EQ(got.guests, sent.guests) << datagram;
        EXPECT_EQ(got.password, sent.password) << datagram;
        EXPECT_EQ(got.version, sent.version) << datagram;
    }
}

TEST(LanDiscovery, ABrokenOrHostileAnswerIsNoGame) {
    // The pattern for the cases below, most of which spoil one field of it. It must be accepted
    // first, or a reader that refused everything would pass this test.
    const std::string good = "GLIMMERHULL GAME 1 27960 0 o 0.1.0 host";
    LanGame check;
    ASSERT_TRUE(read(good, &check)) << "the fixture's answer itself is well formed";
    // Limits are probed one step past what the round trip accepts: 100 guests after 99, a name of
    // 17 characters after 16. The zero byte case gives its length, 40, because a plain literal
    // would end at "ho", which is a valid name. The last case is 39 + 40 = 79 bytes long.
    const struct Case {
        const char* what;
        std::string datagram;
    } cases[] = {
        {"empty", ""},
        {"another program's", "GLIMMERHULL LOOK 1"},
        {"another protocol version", "GLIMMERHULL GAME 2 27960 0 o 0.1.0 host"},
        {"port 0", "GLIMMERHULL GAME 1 0 0 o 0.1.0 host"},
        {"port above 65535", "GLIMMERHULL GAME 1 70000 0 o 0.1.0 host"},
        {"port of six digits", "GLIMMERHULL GAME 1 027960 0 o 0.1.0 host"},
        {"port not a number", "GLIMMERHULL GAME 1 27x60 0 o 0.1.0 host"},
        {"guests of three digits", "GLIMMERHULL GAME 1 27960 100 o 0.1.0 host"},
        {"password flag unknown", "GLIMMERHULL GAME 1 27960 0 x 0.1.0 host"},
        {"no name", "GLIMMERHULL GAME 1 27960 0 o 0.1.0 "},
        {"no version nor name", "GLIMMERHULL GAME 1 27960 0 o"},
        {"name too long", "GLIMMERHULL GAME 1 27960 0 o 0.1.0 " + std::string(17, 'n')},
        {"version too long", "GLIMMERHULL GAME 1 27960 0 o " + std::string(17, 'v') + " host"},
        {"a control character", "GLIMMERHULL GAME 1 27960 0 o 0.1.0 ho\033[2Jst"},
        {"a zero byte", std::string("GLIMMERHULL GAME 1 27960 0 o 0.1.0 ho\0st", 40)},
        {"longer than a datagram of the search", good + std::string(40, ' ')},
    };
    for (const Case& c : cases) {
        LanGame got;
        EXPECT_FALSE(read(c.datagram, &got)) << c.what << ": " << c.datagram;
    }
}

TEST(LanDiscovery, OnlyTheExactQuestionIsAnsweredAndAHostOfBadFieldsMakesNoAnswer) {
    const std::string q = LanDiscovery::question();
    EXPECT_EQ(q.size(), LanDiscovery::kDatagram) << "padded, so that an answer is never bigger";
    const auto* bytes = reinterpret_cast<const uint8_t*>(q.data());
    EXPECT_TRUE(LanDiscovery::isQuestion(bytes, q.size()));
    EXPECT_FALSE(LanDiscovery::isQuestion(bytes, q.size() - 1)) << "cut short";
    // A copy, because `bytes` still points into `q`. The length stays right, so the changed byte
    // alone must cause the refusal.
    std::string changed = q;
    changed[5] = 'x';
    EXPECT_FALSE(LanDiscovery::isQuestion(reinterpret_cast<const uint8_t*>(changed.data()), changed.size()));

    // The fields of an answer are parted by spaces and the name comes last. A version of "1 2"
    // would therefore be read as version "1" and a name starting with "2", so such a game gets the
    // empty string instead of an answer.
    EXPECT_EQ(LanDiscovery::answer(game("", "", 27960)), "") << "no name";
    EXPECT_EQ(LanDiscovery::answer(game("a\nb", "", 27960)), "") << "a name of two lines";
    EXPECT_EQ(LanDiscovery::answer(game("host", "", 0)), "") << "no port";
    EXPECT_EQ(LanDiscovery::answer(game("host", "", 27960, 0, false, "1 2")), "") << "a version with a space";
}

TEST(LanDiscovery, TheOneJoinableGameIsChosenAndOtherwiseOneLineSaysWhatToDo) {
    const LanGame a = game("alpha", "10.0.0.2", 27960), b = game("beta", "10.0.0.3", 4000, 2, true);
    const LanGame old = game("gamma", "10.0.0.4", 27960, 0, false, "0.0.9");
    // `mentions` holds pieces that must appear in the line, not the whole text, so wording around
    // them may change. `address` counts only where `chosen` is true.
    const struct Case {
        const char* what;
        std::vector<LanGame> found;
        bool chosen;
        std::string address;
        std::vector<std::string> mentions;
    } cases[] = {
        {"none", {}, false, "", {"no game found on this network within 1 s", "--join HOST[:PORT]"}},
        {"one", {a}, true, "10.0.0.2", {"found alpha at 10.0.0.2:27960 (0 guests) on this network; joining"}},
        {"one and another version",
         {old, b},
         true,
         "10.0.0.3",
         {"found beta at 10.0.0.3:4000 (2 guests, password)"}},
        {"two",
         {a, b},
         false,
         "",
         {"2 games on this network", "alpha at 10.0.0.2:27960", "beta at 10.0.0.3:4000",
          "pick one with --join ADDRESS:PORT"}},
        {"only another version",
         {old},
         false,
         "",
         {"no game found", "gamma at 10.0.0.4:27960", "version 0.0.9"}},
    };
    for (const Case& c : cases) {
        LanGame chosen;
        std::string line;
        // This machine's version is 0.1.0. With {old, b}, gamma at 0.0.9 is passed over although
        // it comes first, which leaves beta as the one candidate. Its password does not rule it
        // out.
        EXPECT_EQ(LanDiscovery::choose(c.found, "0.1.0", &chosen, &line), c.chosen) << c.what << ": " << line;
        if (c.chosen) {
            EXPECT_EQ(chosen.address, c.address) << c.what;
        }
        for (const std::string& m : c.mentions)
            EXPECT_NE(line.find(m), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line: " << line;
    }
}

TEST(LanDiscovery, ABeaconOnLoopbackIsFoundOnceWithItsPortAndName) {
    LanBeacon beacon;
    std::string error;
    // Port 0 lets the system pick a free port, so tests do not collide. The real number has to be
    // read from port() afterwards.
    ASSERT_TRUE(beacon.open(0, &error)) << error;
    ASSERT_NE(beacon.port(), 0);
    std::atomic<bool> done{false};
    // find() blocks while it searches, so the beacon has to be served from another thread. The
    // announced port, 31000, is set apart from the beacon's own so that the check below can tell
    // which of the two was reported.
    std::thread host([&] {
        while (!done) {
            beacon.answer(game("alpha", "", 31000, 1, true));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::vector<LanGame> found;
    // The result is kept and asserted after the join. A failing ASSERT returns from the test at
    // once, and destroying a thread that is still joinable ends the whole program.
    const bool searched = LanDiscovery::find("127.0.0.1", beacon.port(), 300, &found, &error);
    done = true;
    host.join();
    ASSERT_TRUE(searched) << error;
    ASSERT_EQ(found.size(), 1u) << "three questions, one game";
    EXPECT_EQ(found[0].address, "127.0.0.1");
    EXPECT_EQ(found[0].port, 31000);
    EXPECT_EQ(found[0].name, "alpha");
    EXPECT_EQ(found[0].guests, 1);
    EXPECT_TRUE(found[0].password);
}

TEST(LanDiscovery, ABeaconAnswersAtMostItsRateAndNothingButQuestions) {
    LanBeacon beacon;
    std::string error;
    ASSERT_TRUE(beacon.open(0, &error)) << error;
    // One socket both asks and collects the replies, since answers go back to the address and port
    // a question came from.
    std::unique_ptr<DatagramSocket> asker = DatagramSocket::open(0, false, false, &error);
    ASSERT_TRUE(asker) << error;
    const std::string q = LanDiscovery::question();
    const std::string junk = "GLIMMERHULL LOOK 1";
    // Ten questions more than one second's allowance, so the limit is reached whatever the rate is
    // set to.
    const int questions = LanBeacon::kAnswersPerSecond + 10;
    // First a datagram too long to read whole: the questions behind it are still read.
    const std::string huge(DatagramSocket::kMaxDatagram + 100, 'G');
    ASSERT_TRUE(asker->sendTo("127.0.0.1", beacon.port(), huge.data(), huge.size()));
    for (int i = 0; i < questions; ++i)
        ASSERT_TRUE(asker->sendTo("127.0.0.1", beacon.port(), q.data(), q.size()));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(asker->sendTo("127.0.0.1", beacon.port(), junk.data(), junk.size()));
    // Loopback delivers at once, but give the datagrams a moment to be queued.
    uint8_t byte;
    // This socket serves as a timer: nothing is sent to it, so its receive just waits out the
    // timeout. Waiting on `asker` could take a datagram from the count below.
    std::unique_ptr<DatagramSocket> idle = DatagramSocket::open(0, false, false, &error);
    idle->receive(&byte, 1, nullptr, nullptr, 50);

    // A single call has to work through the whole queue. Splitting it over several calls could
    // reach into the next second and its fresh allowance.
    const int answered = beacon.answer(game("alpha", "", 31000));
    EXPECT_EQ(answered, LanBeacon::kAnswersPerSecond) << "the rest wait for the next second or are dropped";
    // 10 questions over the rate, 5 junk datagrams and the oversized one make 16.
    EXPECT_EQ(beacon.dropped(), static_cast<uint64_t>(questions - LanBeacon::kAnswersPerSecond + 5 + 1))
        << "the questions over the rate and every datagram that is no question";
    int replies = 0;
    uint8_t buffer[DatagramSocket::kMaxDatagram];
    // Counts what really arrived, independently of the number answer() returned. The loop ends at
    // the first wait that brings nothing.
    while (asker->receive(buffer, sizeof buffer, nullptr, nullptr, 50) > 0)
        ++replies;
    EXPECT_EQ(replies, LanBeacon::kAnswersPerSecond);
}
