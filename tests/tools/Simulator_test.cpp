// The simulator from the outside: options, pad scripts, the state it writes, screenshots.
#include <gtest/gtest.h>

#include <algorithm>

#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/Scratch.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::scratchFile;

// What one run of the simulator left behind. With --dump - the state lands in out, so the tests
// parse or compare that string directly.
struct SimRun {
    int code;
    std::string out;
    std::string err;
};

/// Runs the simulator with `args`, collecting its exit code and both outputs.
SimRun sim(const std::string& args) {
    // Needs a running test, since current_test_info() is null outside one. Two runs in one test
    // share the same tag and so the same two files.
    const std::string tag = std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path out = scratchFile(tag + ".out"), err = scratchFile(tag + ".err");
    const int code = testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_SIM, args,
                                             out.u8string(), err.u8string());
    // Both files are read into strings here, before another run in the same test takes the same
    // names, so earlier results can still be compared later.
    return {code, readFile(out), readFile(err)};
}

// The mode test writes under one name for each of its cases; that works because sim() has the exit
// code, and so the program has ended, before the next write.
fs::path script(const std::string& name, const std::string& text) {
    return testsupport::writeFile(scratchFile(name), text);
}

TEST(Simulator, BadOptionsGetOneLineAndAFailure) {
    struct Case {
        const char* args;
        // A fragment that the error output must contain: the option's name in some rows, the
        // refused value in others. The nan row matters because comparisons with nan are false,
        // which a plain range check can miss.
        const char* mentions;
    } cases[] = {
        {"--frames", "--frames"},
        {"--frames ten", "ten"},
        {"--frames -3", "-3"},
        {"--dt 1e9", "1e9"},
        {"--dt nan", "nan"},
        {"--fly", "--fly"},
        {"--stats-every 0", "0"},
        {"--pads /nonexistent/pads.txt", "/nonexistent/pads.txt"},
        {"--keyboard 3", "--keyboard wants 1 or 2 keyboard players, not '3'"},
        {"--keyboard 0", "not '0'"},
        {"--keyboard", "--keyboard needs a value"},
        {"--match --match-points 0", "--match-points"},
        {"--match --match-points 100", "100"},
        {"--match-points 3", "--match only"},
    };
    for (const Case& c : cases) {
        const SimRun run = sim(c.args);
        EXPECT_NE(run.code, 0) << c.args;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
}

// Stricter than the test above: the exit code must be exactly 2 and the error exactly one line.
TEST(Simulator, BadComputerPlayerOptionsGetOneLineAndExitCode2) {
    struct Case {
        const char* args;
        const char* mentions;
    } cases[] = {
        {"--bots 5", "--bots wants 0 to 4 computer players, not '5'"},
        {"--bots", "--bots needs a value"},
        {"--bots 2 --bot-level medium", "--bot-level wants easy, normal or hard"},
        {"--bots 2 --bot-level hard,,easy", "not 'hard,,easy'"},
        {"--bot-level hard", "--bot-level plays with --bots only"},
        {"--bots 1 --bot-seed x", "--bot-seed wants a whole-number seed, not 'x'"},
        {"--random-pads 1 --random-pads-count 0", "--random-pads-count wants 1 to 4 pads, not '0'"},
        {"--random-pads-count 3", "--random-pads only"},
        {"--until-won", "--match only"},
    };
    for (const Case& c : cases) {
        const SimRun run = sim(c.args);
        // Exit code 2 stands for a refused command line; an option that contradicts the script's
        // mode line gives 1 instead, as the mode test expects.
        EXPECT_EQ(run.code, 2) << c.args;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << c.args << ": " << run.err;
        // Counting newlines also demands that the message ends with one: an unterminated message
        // counts 0, and a usage text after it would count more than 1.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.args << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << c.args;
    }
}

TEST(Simulator, ComputerPlayersPlayTheSameGameFromTheSameSeedAndAnotherFromAnother) {
    // The leading space separates these options from the seed put in front of them.
    const std::string args =
        " --bots 3 --bot-level hard,normal,easy --match --frames 3000 --no-render --dump -";
    // The declarators are initialised in order, so each run ends before the next one writes to the
    // shared output files.
    const SimRun one = sim("--bot-seed 7" + args), again = sim("--bot-seed 7" + args),
                 other = sim("--bot-seed 8" + args);
    // Checked before comparing, because failed runs with empty output would also be equal.
    ASSERT_EQ(one.code, 0) << one.err;
    ASSERT_EQ(other.code, 0) << other.err;
    // A plain comparison inside EXPECT_TRUE keeps two whole dumps out of the failure message.
    EXPECT_TRUE(one.out == again.out) << "the same seed, another game";
    EXPECT_FALSE(one.out == other.out) << "the bots' seed changes nothing";
}

TEST(Simulator, AMalformedPadLineIsNamed) {
    const fs::path pads = script("bad.pads", "# a comment\n0 0 connect\n5 0 +JUMP\n");
    const SimRun run = sim("--pads " + pads.string() + " --frames 10 --no-render");
    EXPECT_NE(run.code, 0);
    EXPECT_NE(run.err.find("3"), std::string::npos) << "names the line: " << run.err;
    EXPECT_NE(run.err.find("JUMP"), std::string::npos) << run.err;
}

TEST(Simulator, AScriptsModeLineChoosesTheModeAndOptionsMayNotContradictIt) {
    struct Case {
        const char* line;
        const char* options;
        int code;
        // Just the beginning of the mode object is compared, and the closing comma makes the
        // number complete: 7 cannot pass for 70.
        const char* mode;  // the dump's "mode", or what the error line names
    } cases[] = {
        {"mode=match matchPoints=7", "", 0, R"({"name":"match","matchPoints":7,)"},
        {"mode=match", "--match --match-points 4", 0, R"({"name":"match","matchPoints":4,)"},
        {"mode=sandbox", "", 0, ""},
        {"", "--match", 0, R"({"name":"match","matchPoints":3,)"},
        {"mode=sandbox", "--match", 1, "names mode=sandbox, which --match contradicts"},
        {"mode=match matchPoints=7", "--match --match-points 4", 1, "names matchPoints=7"},
    };
    // The rows cover points from the script (7), points from an option where the script names none
    // (4), and --match alone, which gives 3.
    for (const Case& c : cases) {
        const fs::path pads = script("mode.pads", std::string(c.line) + "\n0 0 connect\n");
        const SimRun run = sim("--pads " + pads.string() + " --frames 1 --no-render --dump - " + c.options);
        // A fatal check, since parsing the output of a run that unexpectedly failed would throw.
        ASSERT_EQ(run.code, c.code) << c.line << " " << c.options << ": " << run.err;
        if (c.code != 0) {
            EXPECT_NE(run.err.find(c.mode), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            continue;
        }
        // ordered_json keeps the keys as written. Plain json sorts them, which would put
        // matchPoints before name and break the prefix comparison below.
        const nlohmann::ordered_json state = nlohmann::ordered_json::parse(run.out);
        const std::string mode = state.contains("mode") ? state["mode"].dump() : "";
        EXPECT_EQ(mode.substr(0, std::string(c.mode).size()), c.mode) << c.line << " " << c.options;
    }
}

TEST(Simulator, FourRandomPadsWinRoundsOfAMatchUnderTheInvariantChecker) {
    // Seed 11 wins two rounds to 2 points in 20,000 frames; the checker looks after every frame.
    const fs::path dump = scratchFile("match.json");
    const SimRun run =
        sim("--random-pads 11 --frames 20000 --no-render --match --match-points 2 --check --dump " +
            dump.string());
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json state = nlohmann::json::parse(readFile(dump));
    // A lower bound, so a game that wins more rounds still passes.
    EXPECT_GE(state["mode"]["round"].get<int>(), 2) << "at least one round won: " << state["mode"].dump();
    // No --random-pads-count is given, so this also holds the default at four pads.
    EXPECT_EQ(state["players"].size(), 4u);
}

TEST(Simulator, DumpDescribesTheGameInItsKeyOrder) {
    const fs::path pads = script("one.pads", "0 0 connect\n");
    const SimRun run = sim("--pads " + pads.string() + " --frames 301 --no-render --dump -");
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::ordered_json state = nlohmann::ordered_json::parse(run.out);
    std::vector<std::string> keys;
    for (const auto& item : state.items())
        keys.push_back(item.key());
    // Compares names and order together, so a new top-level key must be added here in its place.
    // There is no "mode" because the run is not a match.
    EXPECT_EQ(keys, (std::vector<std::string>{"frame", "rngDraws", "window", "displayStats",
                                              "animationInterval", "labels", "looseParts", "destructionQueue",
                                              "cowsInPlay", "players", "objects"}));
    EXPECT_EQ(state["frame"], 301);
    EXPECT_EQ(state["window"]["title"], "Glimmerhull!");
    EXPECT_EQ(state["window"]["width"], 1280);
    EXPECT_EQ(state["labels"][0], "Player #1 Score: 0 ");
    ASSERT_EQ(state["players"].size(), 1u);
    EXPECT_EQ(state["players"][0]["cells"].size(), 6u);
    EXPECT_EQ(state["objects"][0]["class"], "PObject");
    EXPECT_EQ(state["objects"][0]["shape"]["type"], "circle");
    EXPECT_EQ(state["objects"][0]["visuals"][0], "planetface");
    // Without this flag a dump holding no Engine would skip the checks in the loop and pass.
    bool sawEngine = false;
    for (const auto& o : state["objects"]) {
        if (o["class"] != "Engine") continue;
        sawEngine = true;
        EXPECT_TRUE(o.contains("emissionRate"));
        EXPECT_TRUE(o.contains("tint"));
        // 0.45 has no exact binary form, so exact equality holds only if the dump writes enough
        // digits to round back to the same float.
        EXPECT_EQ(o["shape"]["halfWidth"].get<float>(), 0.45f) << "floats read back to the same value";
    }
    EXPECT_TRUE(sawEngine);
}

TEST(Simulator, TheSameScriptTracesTheSameGame) {
    // One player puts a cannon into group A and fires; the other thrusts an engine of group B, then holds
    // START until its heart goes and a new ship is built; a loose part docks onto the new ship.
    const fs::path pads = script("fight.pads",
                                 "0 0 connect\n0 1 connect\n"
                                 "305 0 +LEFT\n305 1 +RIGHT\n306 0 -LEFT +LB\n306 1 -RIGHT +LB\n"
                                 "307 0 -LB +B\n307 1 -LB +A\n520 0 +START\n700 0 -START -B\n");
    const fs::path a = scratchFile("trace-a.jsonl"), b = scratchFile("trace-b.jsonl");
    const std::string args = "--pads " + pads.string() + " --frames 1000 --no-render --trace ";
    ASSERT_EQ(sim(args + a.string()).code, 0);
    ASSERT_EQ(sim(args + b.string()).code, 0);
    const std::string first = readFile(a), second = readFile(b);
    EXPECT_TRUE(first == second) << "two runs of one script must write identical traces";

    // The script does what it says, so the comparison covers shooting, docking and respawning.
    std::istringstream lines(first);
    std::string line;
    int frames = 0, cowFrames = 0, docks = 0;
    std::vector<std::string> aliveChanges;
    // The loose parts of the previous line, not the current one.
    std::set<int64_t> loose;
    // Starts empty, so the first line's standing is recorded as a change as well.
    std::string alive;
    while (std::getline(lines, line)) {
        const nlohmann::json state = nlohmann::json::parse(line);
        ++frames;
        std::string now;
        for (const auto& p : state["players"]) {
            // One letter per player in order: "-A" means the first is dead and the second alive.
            now += p["alive"].get<bool>() ? 'A' : '-';
            // A part counts as docked when its id was loose in the line before and is a ship's
            // cell now: id 42 in looseParts, then in cells, adds one.
            for (const auto& cell : p["cells"])
                docks += loose.count(cell["id"].get<int64_t>());
        }
        if (now != alive) aliveChanges.push_back(now);
        alive = now;
        // Must come after the players are read; refilling the set earlier would compare cells with
        // the loose parts of the same line.
        loose.clear();
        for (const auto& id : state["looseParts"])
            loose.insert(id.get<int64_t>());
        for (const auto& o : state["objects"])
            if (o["visuals"] == nlohmann::json::array({"ammo/cow.png"})) {
                // Counts frames with a cow, not cows: the break leaves after the first one found.
                ++cowFrames;
                break;
            }
    }
    // A trace of 1000 frames has one line more than its frames.
    EXPECT_EQ(frames, 1001);
    EXPECT_GT(cowFrames, 100) << "cows were fired";
    EXPECT_GE(docks, 1) << "a loose part docked";
    // Repeats are folded, so this is the order of standings whatever their length: no ships, both,
    // the first player's gone after holding START from frame 520, both again.
    EXPECT_EQ(aliveChanges, (std::vector<std::string>{"--", "AA", "-A", "AA"}))
        << "spawn, self-destruct, respawn";
}

TEST(Simulator, ScreenshotIsTheWholeWindow) {
    const fs::path shot = scratchFile("shot.png");
    // A picture left by an earlier run must not pass for this one's; removing a file that does not
    // exist is no error.
    fs::remove(shot);
    // Unlike the other successful runs, this one leaves out --no-render, as the picture has to be
    // drawn.
    const SimRun run = sim("--frames 5 --screenshot " + shot.string());
    ASSERT_EQ(run.code, 0) << run.err;
    SDL_Surface* image = IMG_Load(shot.string().c_str());
    // Fatal, because the lines below read through the pointer.
    ASSERT_NE(image, nullptr) << IMG_GetError();
    EXPECT_EQ(image->w, 1280);
    EXPECT_EQ(image->h, 720);
    // The surface from IMG_Load belongs to the caller.
    SDL_FreeSurface(image);
}

}  // namespace
