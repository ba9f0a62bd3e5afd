// A computer player's decision at the worst arena the rules allow (four ships of 30 parts, 30 loose parts,
// the 15 asteroids and 256 cows, everything awake): four bots of one level play the fight's four pads, each
// bot's buttons driving its own ship in the next real frame update, so that they group their engines and
// cannons, fly, aim and fire as in a game. Timed: each bot's decide() from the state the last frame update
// left; the frames themselves are not. Reported over every decision and over those of a bot that was
// fighting (aiming at a ship and following its cannons' cows along the hearts' paths), mean and slowest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bots/BotController.h"
#include "objects/Cannon.h"
#include "support/Fight.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kShipParts = 30;
constexpr int kLooseParts = 30;
constexpr int kCows = Cannon::kMaxCowsInPlay;
/// Frames (of 1/60 s) the bots play before the timing starts: long enough to group a 30-part ship.
constexpr int kWarmUpFrames = 600;
constexpr int kMeasuredFrames = 1200;

struct Times {
    double total = 0, worst = 0;
    int count = 0;
    void add(double us) {
        total += us;
        worst = std::max(worst, us);
        ++count;
    }
    double mean() const { return count ? total / count : 0; }
};

void bot_decision(benchmark::State& state, BotLevel level) {
    Fight fight(kShipParts);
    fight.groupDocked = false;
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return;
    }
    std::vector<std::unique_ptr<BotController>> bots;
    for (int index = 0; index < 4; ++index)
        bots.push_back(std::make_unique<BotController>(index, level, 1));
    auto play = [&](Times* all, Times* fighting) {
        for (auto& bot : bots) {
            const auto start = Clock::now();
            const XINPUT_GAMEPAD pad = bot->decide(*fight.layer);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            fight.setPad(bot->padIndex(), pad);
            if (!all) continue;
            all->add(us);
            if (std::strcmp(bot->activity(), "fighting") == 0) fighting->add(us);
        }
    };
    for (int i = 0; i < kWarmUpFrames; ++i) {
        fight.fillArena(kLooseParts, kCows);
        fight.frame(false);
        play(nullptr, nullptr);
    }
    Times all, fighting;
    double cows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fight.fillArena(kLooseParts, kCows);
        fight.frame(false);
        cows += fight.cowCount();
        state.ResumeTiming();
        play(&all, &fighting);
    }
    state.counters["decision_us"] = all.mean();
    state.counters["decision_worst_us"] = all.worst;
    state.counters["fighting_us"] = fighting.mean();
    state.counters["fighting_worst_us"] = fighting.worst;
    state.counters["fighting_share"] = all.count ? static_cast<double>(fighting.count) / all.count : 0;
    state.counters["cows_mean"] = cows / static_cast<double>(state.iterations());
    state.counters["ship_parts_min"] = fight.smallestShip();
}

}  // namespace

BENCHMARK_CAPTURE(bot_decision, hard, BotLevel::Hard)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bot_decision, normal, BotLevel::Normal)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bot_decision, easy, BotLevel::Easy)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
