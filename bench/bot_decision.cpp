// A computer player's decision at the worst arena the rules allow (four ships of 30 parts, 30 loose parts,
// the 15 asteroids and 256 cows, everything awake and firing): the time of one bot's decide() for each of
// the four ships in turn, each from the state a real frame update left, and the slowest of them. The
// frames themselves are not timed; the bots' buttons go nowhere (the fight's scripted pads play).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 300;

void bot_decision(benchmark::State& state, BotLevel level) {
    Fight fight(kShipParts);
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return;
    }
    std::vector<std::unique_ptr<BotController>> bots;
    for (int index = 0; index < 4; ++index)
        bots.push_back(std::make_unique<BotController>(index, level, 1));
    for (int i = 0; i < kWarmUpFrames; ++i) {
        fight.fillArena(kLooseParts, kCows);
        fight.frame(false);
        for (auto& bot : bots)
            bot->decide(*fight.layer);
    }
    double total = 0, worst = 0, cows = 0;
    int decisions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fight.fillArena(kLooseParts, kCows);
        fight.frame(false);
        cows += fight.cowCount();
        state.ResumeTiming();
        for (auto& bot : bots) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(bot->decide(*fight.layer));
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            total += us;
            worst = std::max(worst, us);
            ++decisions;
        }
    }
    state.counters["decision_us"] = decisions ? total / decisions : 0;
    state.counters["decision_worst_us"] = worst;
    state.counters["cows_mean"] = cows / static_cast<double>(state.iterations());
    state.counters["ship_parts_min"] = fight.smallestShip();
}

}  // namespace

BENCHMARK_CAPTURE(bot_decision, hard, BotLevel::Hard)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bot_decision, easy, BotLevel::Easy)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
