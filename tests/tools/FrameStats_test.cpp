// The simulator's frame statistics: exact order statistics per phase, and the table --stats prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include "tools/sim/FrameStats.h"

using cocos2d::FrameProfile;

namespace {

// Only the one phase is set. The tests expect 0 for phases they never set, so they rely on the
// other entries of a default Record being zero.
FrameProfile::Record frameWith(FrameProfile::Phase phase, int64_t ns) {
    FrameProfile::Record r;
    r.ns[phase] = ns;
    return r;
}

TEST(FrameStats, MedianAndNinetyNinthPercentileAreNearestRanks) {
    // 37 shares no factor with 100, so i * 37 % 100 takes each value from 0 to 99 once: i = 0, 1,
    // 2, 3 give 1, 38, 75, 12 microseconds. The scramble means the quantiles can't come out right
    // by insertion order.
    FrameStats stats;
    // 1..100 microseconds in a scrambled order: the median is the 50th value, the 99th percentile the 99th.
    for (int i = 0; i < 100; ++i)
        stats.add(frameWith(FrameProfile::WorldStep, ((i * 37) % 100 + 1) * 1000));
    // A nearest rank is one of the samples: rank 50 of 100 gives 50.0, where averaging the two
    // middle values would give 50.5.
    EXPECT_DOUBLE_EQ(stats.quantileMicros(FrameProfile::WorldStep, 0.5), 50.0);
    EXPECT_DOUBLE_EQ(stats.quantileMicros(FrameProfile::WorldStep, 0.99), 99.0);
    EXPECT_DOUBLE_EQ(stats.quantileMicros(FrameProfile::WorldStep, 1.0), 100.0);
    EXPECT_DOUBLE_EQ(stats.quantileMicros(FrameProfile::Dock, 0.99), 0.0) << "a phase that never ran";

    FrameStats one;
    // With a single sample both quantiles are that sample, and 2500 ns must keep its half
    // microsecond.
    one.add(frameWith(FrameProfile::Labels, 2500));
    EXPECT_DOUBLE_EQ(one.quantileMicros(FrameProfile::Labels, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(one.quantileMicros(FrameProfile::Labels, 0.99), 2.5);
    EXPECT_DOUBLE_EQ(FrameStats().quantileMicros(FrameProfile::Labels, 0.5), 0.0) << "no frames";
}

TEST(FrameStats, ReportHasOneLinePerPhase) {
    FrameStats stats;
    stats.add(frameWith(FrameProfile::Dock, 7000));
    std::istringstream report(stats.report());
    std::string line;
    // Takes the heading off the stream, so that the loop below sees phase rows alone.
    ASSERT_TRUE(std::getline(report, line));
    EXPECT_NE(line.find("median_us"), std::string::npos) << line;
    EXPECT_NE(line.find("p99_us"), std::string::npos) << line;
    EXPECT_NE(line.find("1 frames"), std::string::npos) << line;
    int phases = 0;
    while (std::getline(report, line)) {
        // The row's position is its phase, so the report must list the phases in enum order,
        // starting at 0.
        const auto phase = static_cast<FrameProfile::Phase>(phases++);
        std::istringstream fields(line);
        std::string name;
        // A row that ends after its name leaves both at -1, which the comparison with 7.0 or 0.0
        // rejects.
        double median = -1, p99 = -1;
        fields >> name >> median >> p99;
        EXPECT_EQ(name, FrameProfile::name(phase));
        EXPECT_DOUBLE_EQ(median, phase == FrameProfile::Dock ? 7.0 : 0.0) << line;
        EXPECT_DOUBLE_EQ(p99, median) << line;
    }
    // The loop checks only the rows it gets; this count catches a report that stops early.
    EXPECT_EQ(phases, static_cast<int>(FrameProfile::PhaseCount));
}

TEST(FrameStats, TheSimulatorPrintsThePhasesOfItsFrames) {
    namespace fs = std::filesystem;
    // A folder of this run's own: test runs of other build trees write the same names at the same time.
    const fs::path dir = fs::u8path(testsupport::makeTempFolder("glimmerhull-sim-tests"));
    const fs::path out = dir / "stats.out";
    ASSERT_EQ(testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_SIM,
                                      "--frames 30 --stats --no-render", out.u8string(), ""),
              0);
    std::ifstream in(out);
    std::string header, line;
    ASSERT_TRUE(std::getline(in, header));
    EXPECT_NE(header.find("30 frames"), std::string::npos) << header;
    // Both start false, so a missing row fails the test just as a median of zero does.
    bool sawFrame = false, sawWorldStep = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        double median = -1, p99 = -1;
        fields >> name >> median >> p99;
        // Real timings differ from run to run, so only their order is checked: the 99th
        // percentile's rank is never below the median's.
        EXPECT_LE(median, p99) << line;
        // Every frame runs the world step; the whole frame takes at least as long as its step.
        if (name == "worldStep") sawWorldStep = median > 0.0;
        if (name == "frame") sawFrame = median > 0.0;
    }
    EXPECT_TRUE(sawWorldStep) << "the world step is timed";
    EXPECT_TRUE(sawFrame) << "the whole frame is timed";
}

TEST(FrameStats, AtIntervalsTheSimulatorReportsThoseFramesAlone) {
    FrameStats stats;
    // Were this frame kept, the two samples would be 4 and 900 microseconds, and the summary would
    // read 4.0/900.0.
    stats.add(frameWith(FrameProfile::GameUpdate, 900000));
    stats.clear();
    stats.add(frameWith(FrameProfile::GameUpdate, 4000));
    EXPECT_EQ(stats.frames(), 1u);
    EXPECT_EQ(stats.summary(), "median/p99 us: gameUpdate 4.0/4.0 worldStep 0.0/0.0 frame 0.0/0.0")
        << "the frames before clear() are gone";

    namespace fs = std::filesystem;
    // A folder of this run's own: test runs of other build trees write the same names at the same time.
    const fs::path dir = fs::u8path(testsupport::makeTempFolder("glimmerhull-sim-tests"));
    const fs::path out = dir / "stats-every.out";
    ASSERT_EQ(testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_SIM,
                                      "--frames 25 --stats-every 10 --no-render", out.u8string(), ""),
              0);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << "frames 10 and 20; the last 5 make no interval";
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test: "frame 10: " for i = 0, "frame 20: " for i = 1. The prefix stops before
        // the heap figure, which is not fixed here.
        EXPECT_EQ(
            line.rfind("frame " + std::to_string(10 * (i + 1)) + ": 35 objects, 0 cows in play, heap ", 0),
            0u)
            << "fifteen asteroids and twenty loose parts: " << line;
        EXPECT_NE(line.find("MiB in use; median/p99 us: gameUpdate "), std::string::npos) << line;
    }
}

}  // namespace
