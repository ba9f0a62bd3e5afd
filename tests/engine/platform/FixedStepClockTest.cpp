// The browser's fixed-step clock: sixty updates a second of real time whatever the display's frame rate,
// a bounded catch-up when frames come late, and a slower game rather than a spiral when they come far
// too late.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/FixedStepClock.h"

using cocos2d::FixedStepClock;

namespace {

struct Played {
    int updates = 0;
    int mostInOneFrame = 0;
    std::vector<int> perFrame;
};

/// Feeds the clock the display's frame times (seconds) and counts the updates it gives; the first frame
/// starts the clock.
Played play(FixedStepClock& clock, const std::vector<double>& frameTimes) {
    Played played;
    for (double t : frameTimes) {
        const int n = clock.advance(t);
        played.updates += n;
        played.perFrame.push_back(n);
        if (n > played.mostInOneFrame) played.mostInOneFrame = n;
    }
    return played;
}

/// `seconds` of frames every `interval` seconds, each shifted by jitter[i % jitter.size()] seconds, with
/// every frame whose number is a multiple of `dropEvery` (above 0) missing.
std::vector<double> frames(double seconds, double interval, std::vector<double> jitter = {0.0},
                           int dropEvery = 0) {
    std::vector<double> times;
    const int count = static_cast<int>(seconds / interval + 0.5);
    for (int i = 0; i <= count; ++i) {
        if (dropEvery > 0 && i > 0 && i % dropEvery == 0) continue;
        times.push_back(i * interval + (i > 0 ? jitter[static_cast<size_t>(i) % jitter.size()] : 0.0));
    }
    return times;
}

}  // namespace

TEST(FixedStepClock, EveryDisplayRatePlaysSixtyUpdatesASecond) {
    struct Case {
        const char* display;
        std::vector<double> times;
        int mostInOneFrame;
    } cases[] = {
        {"30 Hz", frames(10.0, 1.0 / 30.0), 2},
        {"60 Hz", frames(10.0, 1.0 / 60.0), 1},
        {"120 Hz", frames(10.0, 1.0 / 120.0), 1},
        {"144 Hz", frames(10.0, 1.0 / 144.0), 1},
        {"240 Hz", frames(10.0, 1.0 / 240.0), 1},
        {"60 Hz a millisecond early and late in turn", frames(10.0, 1.0 / 60.0, {-0.001, 0.001}), 1},
        {"60 Hz with every third frame dropped", frames(10.0, 1.0 / 60.0, {0.0}, 3), 2},
        {"50 Hz", frames(10.0, 1.0 / 50.0), 2},
    };
    for (const Case& c : cases) {
        FixedStepClock clock;
        const Played played = play(clock, c.times);
        // 600 updates in the ten seconds after the first frame, which gives one of its own.
        EXPECT_NEAR(played.updates, 601, 1) << c.display;
        EXPECT_EQ(played.mostInOneFrame, c.mostInOneFrame) << c.display;
    }
}

TEST(FixedStepClock, ADisplayAtTheGamesRateGetsOneUpdateEveryFrameThoughItsFramesJitter) {
    FixedStepClock clock;
    const Played played = play(clock, frames(5.0, 1.0 / 60.0, {0.0015, -0.0015, 0.001, -0.0005}));
    for (size_t i = 0; i < played.perFrame.size(); ++i)
        ASSERT_EQ(played.perFrame[i], 1) << "frame " << i;
}

TEST(FixedStepClock, FramesTooLateForTheCatchUpSlowTheGameInsteadOfPilingUpUpdates) {
    struct Case {
        const char* what;
        double interval;
        int perFrame;
    } cases[] = {
        {"10 frames a second: four updates each, 40 a second", 0.1, 4},
        {"5 frames a second", 0.2, 4},
    };
    for (const Case& c : cases) {
        FixedStepClock clock;
        const Played played = play(clock, frames(10.0, c.interval));
        for (size_t i = 1; i < played.perFrame.size(); ++i)
            ASSERT_EQ(played.perFrame[i], c.perFrame) << c.what << ", frame " << i;
        // Back to 60 Hz: one update a frame at once, no backlog paid off.
        EXPECT_EQ(clock.advance(10.0 + 1.0 / 60.0), 1) << c.what << ": the first frame back at 60 Hz";
        EXPECT_EQ(clock.advance(10.0 + 2.0 / 60.0), 1) << c.what << ": the second frame back at 60 Hz";
    }
}

TEST(FixedStepClock, AGapLikeAHiddenPageGivesOneUpdateAndThenTheRateGoesOn) {
    struct Case {
        const char* what;
        double gap;
        int updates;
    } cases[] = {
        {"a page hidden for five seconds", 5.0, 1},
        {"a stall of a third of a second", 0.34, 1},
        {"a stall of a fifth of a second: caught up as far as allowed", 0.2, 4},
    };
    for (const Case& c : cases) {
        FixedStepClock clock;
        play(clock, frames(1.0, 1.0 / 60.0));
        EXPECT_EQ(clock.advance(1.0 + c.gap), c.updates) << c.what;
        EXPECT_EQ(clock.advance(1.0 + c.gap + 1.0 / 60.0), 1) << c.what << ": the next frame";
    }
}

TEST(FixedStepClock, ARestartOrAFrameAtTheSameTimeGivesNoBurst) {
    FixedStepClock clock;
    EXPECT_EQ(clock.advance(3.0), 1) << "the first frame";
    EXPECT_EQ(clock.advance(3.0), 0) << "a second frame at the same time";
    EXPECT_EQ(clock.advance(2.0), 0) << "a time before the last";
    clock.restart();
    EXPECT_EQ(clock.advance(100.0), 1) << "the first frame after a restart, however late";
    EXPECT_EQ(clock.advance(100.0 + 1.0 / 60.0), 1) << "the next frame";
}
