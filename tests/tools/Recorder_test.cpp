// A game's record: a scripted session played through the game's recorder replays in the simulator to
// the same final state; records are kept to the last twenty; a folder or disk that takes nothing stops
// the recording and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include "app/AppDelegate.h"

#include "app/SessionRecorder.h"
#include "fixtures/GameTest.h"
#include "game/GameMode.h"
#include "game/Player.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include "tools/sim/GameState.h"
#include "tools/sim/RandomPads.h"
#include "xinput/PadRecorder.h"
#include "xinput/PadScript.h"

namespace {

namespace fs = std::filesystem;

/// A fresh folder of this test's own: test runs of other build trees use the same names at the same time.
fs::path scratchFolder(const std::string& name) {
    const std::string folder = testsupport::makeTempFolder("glimmerhull-recorder-" + name);
    EXPECT_FALSE(folder.empty());
    return fs::u8path(folder);
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The simulator's dump of `frames` frames of the script at `pads`.
std::string replay(const fs::path& pads, int frames) {
    const fs::path out = fs::path(pads).replace_extension(".dump");
    const std::string args = "--pads " + testsupport::quoted(pads.u8string()) + " --frames " +
                             std::to_string(frames) + " --no-render --dump " +
                             testsupport::quoted(out.u8string());
    EXPECT_EQ(testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_SIM, args, "", ""), 0)
        << args;
    std::string dump = slurp(out);
    if (!dump.empty() && dump.back() == '\n') dump.pop_back();
    return dump;
}

// Two players put an engine and a cannon into groups and fire them (the exhaust's random draws follow
// each frame's time) through frames of uneven time; a pad goes and comes back, and a third pad is
// plugged in that the game never reads.
const char* const kSession =
    "0 0 connect\n"
    "0 1 connect\n"
    "302 0 +LEFT\n"
    "303 0 -LEFT +LB\n"
    "304 0 -LB +A LX=-20000\n"
    "306 1 +RIGHT\n"
    "307 1 -RIGHT +LB\n"
    "308 1 -LB +B RT=255\n"
    "310 dt=0.05\n"
    "311 dt=0\n"
    "312 dt=0.0333\n"
    "320 1 -B disconnect\n"
    "325 2 connect +X\n"
    "330 1 connect +B\n"
    "340 0 -A +START LY=-32767\n"
    "350 dt=0.1\n"
    "355 0 -START\n";
constexpr int kFrames = 380;

using Recorder = GameTest;

TEST_F(Recorder, ARecordedSessionReplaysToTheSameFinalState) {
    const fs::path folder = scratchFolder("replay");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.start(folder.string()));
    launch(kSession);
    step(kFrames);
    const std::string played = GameState::describe(*layer, kFrames);
    recorder.finish();

    const std::string record = slurp(fs::u8path(recorder.path()));
    EXPECT_NE(record.find("\n310 dt=0.05\n"), std::string::npos) << record;
    EXPECT_EQ(record.find("\n1 dt="), std::string::npos) << "frames at the fixed interval need no line:\n"
                                                         << record;
    EXPECT_FALSE(std::regex_search(record, std::regex("\n[0-9]+ 2 "))) << "the game never read pad 2:\n"
                                                                       << record;
    EXPECT_NE(record.find("# 380 frames"), std::string::npos) << record;
    EXPECT_EQ(replay(fs::u8path(recorder.path()), kFrames), played);

    // The frame times matter: without them the same pads give another game.
    const fs::path untimed = folder / "untimed.pads";
    std::ofstream(untimed) << std::regex_replace(record, std::regex("\\n[0-9]+ dt=[^\\n]*"), "");
    EXPECT_NE(replay(untimed, kFrames), played);
    fs::remove_all(folder);
}

// Keyboard players are pads to the record: a keyboard game replays from its record, keys nowhere in it;
// so does a game started again with 2 on the screen without pads, from the record it starts.
TEST_F(Recorder, ARecordedKeyboardGameReplaysToTheSameFinalState) {
    // Both keyboard players pick a part beside the heart, put it in a group and hold the group; one
    // turns a part and holds START a while: keys of the two layouts of a two-player game, `at` frames
    // after the set-up.
    auto keys = [](int at) {
        const struct {
            int frame;
            const char* key;
        } presses[] = {{302, "+F"}, {303, "-F"},     {303, "+A"},     {304, "-A"},
                       {304, "+Q"}, {306, "+Right"}, {307, "-Right"}, {307, "+K"},
                       {308, "-K"}, {308, "+O"},     {308, "+."},     {310, ""},
                       {320, "-Q"}, {325, "-."},     {330, "+Tab"},   {355, "-Tab"}};
        std::string text;
        for (const auto& p : presses)
            text +=
                std::to_string(p.frame + at) + (*p.key ? std::string(" key ") + p.key : " dt=0.05") + "\n";
        return text;
    };
    const struct {
        const char* what;
        std::string script;
        int keyboardPlayers;
        int restartFrame;  // 0: no new start
    } games[] = {
        {"a pad and two keyboard players from the start", "0 0 connect\n" + keys(0), 2, 0},
        {"two keyboard players after 2 on the screen without pads", "5 key +2\n6 key -2\n" + keys(4), 0, 5},
    };
    for (const auto& game : games) {
        const fs::path folder = scratchFolder("keyboard");
        SessionRecorder recorder;
        ASSERT_TRUE(recorder.start(folder.string()));
        ASSERT_NO_FATAL_FAILURE(launch(game.script, game.keyboardPlayers));
        app().setNewGameCallback([&] {
            recorder.finish();
            recorder.start(folder.string());
        });
        step(kFrames);
        layer = dynamic_cast<HelloWorld*>(currentGameLayer);
        ASSERT_NE(layer, nullptr) << game.what;
        const int frames = game.restartFrame ? kFrames - game.restartFrame + 1 : kFrames;
        const std::string played = GameState::describe(*layer, static_cast<uint64_t>(frames));
        recorder.finish();
        const std::string record = slurp(fs::u8path(recorder.path()));
        EXPECT_NE(record.find("# " + std::to_string(frames) + " frames"), std::string::npos)
            << game.what << "\n"
            << record;
        EXPECT_EQ(record.find("key"), std::string::npos) << "pads, not keys:\n" << record;
        EXPECT_NE(record.find(" +LB"), std::string::npos) << "the keys played the pads:\n" << record;
        EXPECT_EQ(replay(fs::u8path(recorder.path()), frames), played) << game.what;
        TearDown();
        SetUp();
        fs::remove_all(folder);
    }
}

/// The pad script of `frames` frames of four random pads of `seed`.
std::string randomPadScript(uint64_t seed, int frames) {
    static const char* const kAxisNames[] = {"LT", "RT", "LX", "LY", "RX", "RY"};
    RandomPads pads(seed);
    std::string script;
    for (int frame = 0; frame <= frames; ++frame) {
        for (const PadEvent& e : pads.eventsFor(frame)) {
            std::string token;
            switch (e.kind) {
                case PadEventKind::Connect:
                    token = "connect";
                    break;
                case PadEventKind::Disconnect:
                    token = "disconnect";
                    break;
                case PadEventKind::Press:
                case PadEventKind::Release:
                    for (const PadScript::Button& b : PadScript::kButtons)
                        if (b.bit == e.button)
                            token = (e.kind == PadEventKind::Press ? "+" : "-") + std::string(b.name);
                    break;
                case PadEventKind::Axis:
                    token = std::string(kAxisNames[static_cast<int>(e.axis)]) + "=" + std::to_string(e.value);
                    break;
                case PadEventKind::FrameTime:
                    continue;
            }
            script += std::to_string(frame) + " " + std::to_string(e.pad) + " " + token + "\n";
        }
    }
    return script;
}

/// What a dump says of the match: its mode, the labels and each player's score.
std::string matchStanding(const std::string& dump) {
    const nlohmann::json state = nlohmann::json::parse(dump, nullptr, false);
    if (state.is_discarded()) return "not a dump: " + dump.substr(0, 100);
    std::string scores;
    for (const auto& player : state["players"])
        scores += std::to_string(player["score"].get<int>()) + " ";
    return state.value("mode", nlohmann::json()).dump() + " " + state["labels"].dump() + " scores " + scores;
}

TEST_F(Recorder, ARecordedMatchNamesItsModeAndReplaysAsAMatchToTheSameScores) {
    // Four random pads of seed 11 score four times in the first 12,000 frames of a match.
    constexpr int kMatchFrames = 12000;
    GameMode::chosen().match = true;
    GameMode::chosen().matchPoints = 7;
    const fs::path folder = scratchFolder("match");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.start(folder.string()));
    launch(randomPadScript(11, kMatchFrames));
    step(kMatchFrames);
    const std::string played = matchStanding(GameState::describe(*layer, kMatchFrames));
    recorder.finish();
    int scored = 0;
    for (Player* p : layer->players)
        scored += p->score;
    EXPECT_GT(scored, 0) << "a game in which somebody scores: " << played;

    const std::string record = slurp(fs::u8path(recorder.path()));
    EXPECT_NE(record.find("\nmode=match matchPoints=7\n"), std::string::npos) << record.substr(0, 300);
    EXPECT_EQ(matchStanding(replay(fs::u8path(recorder.path()), kMatchFrames)), played);

    // Without its mode line the same pads play the sandbox, where nobody scores.
    const fs::path sandbox = folder / "sandbox.pads";
    std::ofstream(sandbox) << std::regex_replace(record, std::regex("\nmode=[^\n]*"), "");
    const std::string other = matchStanding(replay(sandbox, kMatchFrames));
    EXPECT_EQ(other.substr(0, 5), "null ") << other;
    EXPECT_NE(other.find("scores 0 0 0 0 "), std::string::npos) << other;
    fs::remove_all(folder);
}

// Computer players are pads to the record: a match of a pad and two bots replays in the simulator, which
// runs no bot, to the same state frame for frame; the record holds pad lines only.
TEST_F(Recorder, ARecordedGameWithComputerPlayersReplaysWithoutThemFrameForFrame) {
    constexpr int kBotFrames = 1500;
    GameMode::chosen().match = true;
    const fs::path folder = scratchFolder("bots");
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.start(folder.string()));
    launch("0 0 connect\n320 0 +A\n400 0 -A\n", 0, {BotLevel::Hard, BotLevel::Easy});
    std::vector<std::string> played;
    for (int frame = 1; frame <= kBotFrames; ++frame) {
        step();
        if (frame % 100 == 0) played.push_back(GameState::describe(*layer, static_cast<uint64_t>(frame)));
    }
    int grouped = 0;
    for (Player* p : layer->players)
        if (p->index != 0)
            for (const IBSRing<1>& group : p->groups)
                grouped += group.empty() ? 0 : 1;
    EXPECT_GE(grouped, 4) << "the bots have grouped their parts";
    recorder.finish();

    const std::string record = slurp(fs::u8path(recorder.path()));
    std::istringstream lines(record);
    std::string line;
    int botLines = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("mode=", 0) == 0) continue;
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+ ([0-3] .*|dt=.*)")))
            << "not a pad line: " << line;
        botLines += std::regex_match(line, std::regex("[0-9]+ [12] .*")) ? 1 : 0;
    }
    EXPECT_GT(botLines, 20) << "the bots' pads are in the record";
    // Every hundredth frame of the replay is the game's.
    for (size_t i = 0; i < played.size(); ++i) {
        const int frames = static_cast<int>(i + 1) * 100;
        if (frames % 500 != 0) continue;  // a few of them: each is a run of the simulator
        EXPECT_TRUE(replay(fs::u8path(recorder.path()), frames) == played[i]) << "frame " << frames;
    }
    fs::remove_all(folder);
}

TEST(RecordFolder, KeepsTheLastTwentyRecordsAndNothingElseGoes) {
    const fs::path folder = scratchFolder("keep");
    for (int i = 10; i < 35; ++i)
        std::ofstream(folder / ("game-20200101-0000" + std::to_string(i) + ".pads")) << "# old\n";
    std::ofstream(folder / "notes.txt") << "mine\n";
    SessionRecorder recorder;
    ASSERT_TRUE(recorder.start(folder.string()));
    recorder.finish();

    int records = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        records += entry.path().extension() == ".pads";
    EXPECT_EQ(records, SessionRecorder::kKept);
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_FALSE(fs::exists(folder / "game-20200101-000015.pads")) << "the six oldest go";
    EXPECT_TRUE(fs::exists(folder / "game-20200101-000016.pads"));
    EXPECT_TRUE(fs::exists(fs::u8path(recorder.path())));
    fs::remove_all(folder);
}

#ifndef _WIN32  // the folder that cannot be made and the full disk are Linux's /proc and /dev/full
TEST(RecordFolder, AFolderOrDiskThatTakesNothingStopsTheRecordWithOneLine) {
    struct Case {
        const char* what;
        bool (*start)(SessionRecorder&, PadRecorder&);
    } cases[] = {
        {"a folder that cannot be made",
         [](SessionRecorder& session, PadRecorder&) { return session.start("/proc/glimmerhull/replays"); }},
        {"a full disk", [](SessionRecorder&, PadRecorder& pads) { return pads.open("/dev/full", "header"); }},
    };
    for (const Case& c : cases) {
        SessionRecorder session;
        PadRecorder pads;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.start(session, pads)) << c.what;
        pads.beginFrame(0.5f);  // the game goes on: frames and reads are ignored
        XINPUT_GAMEPAD pad = {};
        PadRecorder::observe(&pads, 0, ERROR_SUCCESS, &pad);
        pads.finish();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(pads.recording()) << c.what;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
    }
}
#endif

}  // namespace
