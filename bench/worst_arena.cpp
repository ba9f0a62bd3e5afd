// The worst arena the rules allow: four ships of 30 parts, 30 loose parts, the 15 asteroids and 256 cows,
// every body awake, every engine pushing and every cannon firing (the game retires the oldest cow beyond its
// bound; a lost ship is rebuilt at once and grows back). The ships alive and their parts are counted over
// the measured frames. The frame update against the world step within it, and the drawn frame against an
// empty frame of the same window, timed alternately in the same run; then the heap calls and uploads of its
// steady drawn frames (those in which no cow was fired and nothing broke).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/base/FrameProfile.h"
#include "engine/platform/GL.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "objects/Cannon.h"
#include "support/Fight.h"
#include "support/SteadyFrames.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kShipParts = 30;
constexpr int kLooseParts = 30;
constexpr int kCows = Cannon::kMaxCowsInPlay;
constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 120;
constexpr int kHeapFrames = 120;

bool startArena(benchmark::State& state, Fight& fight) {
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return false;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) {
        fight.fillArena(kLooseParts, kCows);
        fight.frame(false);
    }
    return true;
}

/// The arena over the measured frames, each taken as the frame starts.
struct ArenaTally {
    double ships = 0, parts = 0, objects = 0;
    int frames = 0;
    void add(const Fight& fight) {
        ships += fight.aliveShips();
        parts += fight.aliveShipParts();
        objects += fight.objectCount();
        ++frames;
    }
    void setCounters(benchmark::State& state) const {
        const double n = frames > 0 ? frames : 1;
        state.counters["ships_alive_mean"] = ships / n;
        state.counters["parts_per_ship_mean"] = ships > 0 ? parts / ships : 0;
        state.counters["objects_mean"] = objects / n;
    }
};

void arenaCounters(benchmark::State& state, const Fight& fight) {
    state.counters["ship_parts_min"] = fight.smallestShip();
    state.counters["ships_alive_end"] = fight.aliveShips();
    state.counters["cows_end"] = fight.cowCount();
    state.counters["objects_end"] = fight.objectCount();
}

void worst_arena_update(benchmark::State& state) {
    Fight fight(kShipParts);
    if (!startArena(state, fight)) return;
    double update = 0, step = 0, own = 0;
    double phases[FrameProfile::PhaseCount] = {};
    ArenaTally tally;
    for (auto _ : state) {
        state.PauseTiming();
        fight.fillArena(kLooseParts, kCows);
        tally.add(fight);
        state.ResumeTiming();
        fight.frame(false);
        const FrameProfile::Record& r = FrameProfile::current();
        update += r.ns[FrameProfile::Frame] * 1e-3;
        step += r.ns[FrameProfile::WorldStep] * 1e-3;
        own += (r.ns[FrameProfile::GameUpdate] - r.ns[FrameProfile::WorldStep]) * 1e-3;
        for (int p = 0; p < FrameProfile::PhaseCount; ++p)
            phases[p] += r.ns[p] * 1e-3;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["update_us"] = update / n;
    state.counters["worldStep_us"] = step / n;
    state.counters["update_per_step"] = step > 0 ? update / step : 0;
    state.counters["gameOwn_per_step"] = step > 0 ? own / step : 0;
    // Where the rest of the update goes, phase by phase.
    for (int p = FrameProfile::Spawn; p <= FrameProfile::Labels; ++p)
        if (p != FrameProfile::Physics)
            state.counters[std::string("step_") + FrameProfile::name(FrameProfile::Phase(p)) + "_us"] =
                phases[p] / n;
    state.counters["syncVisuals_us"] = (phases[FrameProfile::Physics] - step) / n;
    state.counters["particles_us"] = phases[FrameProfile::Particles] / n;
    state.counters["armatures_us"] = phases[FrameProfile::Armatures] / n;
    tally.setCounters(state);
    arenaCounters(state, fight);
}

void worst_arena_render(benchmark::State& state) {
    Fight fight(kShipParts);
    if (!startArena(state, fight)) return;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    glFinish();
    double emptyTotal = 0, frameTotal = 0, drawCalls = 0;
    ArenaTally tally;
    for (auto _ : state) {
        const double empty = fight.emptyFrame();

        fight.fillArena(kLooseParts, kCows);
        tally.add(fight);
        fight.frame(true);
        const auto finishStart = Clock::now();
        glFinish();
        const double frame = FrameProfile::current().ns[FrameProfile::Render] * 1e-9 +
                             std::chrono::duration<double>(Clock::now() - finishStart).count();
        state.SetIterationTime(frame);
        emptyTotal += empty;
        frameTotal += frame;
        drawCalls += renderer->getDrawnBatches();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frameTotal / n * 1e6;
    state.counters["empty_frame_us"] = emptyTotal / n * 1e6;
    state.counters["frame_per_empty"] = emptyTotal > 0 ? frameTotal / emptyTotal : 0;
    state.counters["draw_calls"] = drawCalls / n;
    // The arena as the timed frames had it; then the frames counted.
    tally.setCounters(state);
    arenaCounters(state, fight);
    countSteadyFrames(state, fight, kHeapFrames, "worst_arena_render",
                      [&fight] { fight.fillArena(kLooseParts, kCows); });
}

}  // namespace

BENCHMARK(worst_arena_update)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(worst_arena_render)->Iterations(kMeasuredFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
