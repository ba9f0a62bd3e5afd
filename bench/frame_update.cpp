// The whole frame update without drawing in the four-player fight: time per frame, the world step against
// everything else, the particle and armature updates, and heap calls per frame after a warm-up (all of
// them, and in steady frames ours apart from the libraries').
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/base/FrameProfile.h"
#include "support/AllocationCounter.h"
#include "support/Fight.h"

using cocos2d::FrameProfile;

namespace {

constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 300;

// Takes a copy because sorting reorders it. An even count gives the upper of the two middle
// values: index 150 of 300.
double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void frame_update(benchmark::State& state) {
    Fight fight;
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return;
    }
    // Taken before the warm-up frames and shipAtStart after them, so the counters show whether the
    // ship lost parts before measuring began.
    const int grown = fight.smallestShip();
    for (int i = 0; i < kWarmUpFrames; ++i)
        fight.frame(false);
    const int shipAtStart = fight.smallestShip();

    std::vector<FrameProfile::Record> records;
    std::vector<uint64_t> allocations;
    std::vector<bool> steady;
    // Room for every measured frame is reserved before recording starts, so the push_backs in the
    // loop make no heap calls of their own.
    records.reserve(kMeasuredFrames);
    allocations.reserve(kMeasuredFrames);
    steady.reserve(kMeasuredFrames);
    AllocationCounter::startRecording();
    for (auto _ : state) {
        // Both are needed to recognise a steady frame: a deletion alone changes only the count,
        // while an object made in the same frame as another is deleted leaves the count as it was.
        const uint64_t made = fight.newestObject();
        const int objects = fight.objectCount();
        const uint64_t before = AllocationCounter::allocations();
        fight.frame(false);
        // Read before any bookkeeping, so the difference covers the frame alone.
        const uint64_t after = AllocationCounter::allocations();
        state.PauseTiming();
        // Called once per iteration, so that origins[i] and allocations[i] speak of the same frame
        // further down.
        AllocationCounter::nextFrame();
        allocations.push_back(after - before);
        // A frame that neither makes nor deletes an object is a steady one.
        steady.push_back(fight.newestObject() == made && fight.objectCount() == objects);
        records.push_back(FrameProfile::current());
        state.ResumeTiming();
    }
    AllocationCounter::stopRecording();
    const std::vector<AllocationCounter::Origins> origins = AllocationCounter::recordedFrames();

    // Mean of a phase over the measured frames, from nanoseconds to microseconds: a sum of 600000
    // ns over 300 frames gives 2.
    auto us = [&](FrameProfile::Phase phase) {
        double sum = 0;
        for (const auto& r : records)
            sum += r.ns[phase];
        return sum / 1000.0 / records.size();
    };
    // Takes a function of the record, not a phase, so that a difference of two phases is formed
    // per frame; the median of differences is not in general the difference of medians.
    auto medianUs = [&](auto&& of) {
        std::vector<double> v;
        for (const auto& r : records)
            v.push_back(of(r) / 1000.0);
        return median(v);
    };
    const double step = us(FrameProfile::WorldStep);
    // The world step runs within the game update, so it is taken off to leave the game's own
    // share.
    const double own = us(FrameProfile::GameUpdate) - step;
    state.counters["worldStep_us"] = step;
    state.counters["otherThanStep_us"] = us(FrameProfile::Frame) - step;
    state.counters["gameOwn_us"] = own;
    state.counters["gameOwn_per_step"] = step > 0 ? own / step : 0;
    state.counters["gameOwn_median_us"] = medianUs([](const FrameProfile::Record& r) {
        return double(r.ns[FrameProfile::GameUpdate] - r.ns[FrameProfile::WorldStep]);
    });
    state.counters["worldStep_median_us"] =
        medianUs([](const FrameProfile::Record& r) { return double(r.ns[FrameProfile::WorldStep]); });
    state.counters["particles_us"] = us(FrameProfile::Particles);
    state.counters["armatures_us"] = us(FrameProfile::Armatures);
    // Relies on the phases from Spawn to Labels being consecutive enum values. Physics is left out
    // because it contains the world step; its remainder is reported as syncVisuals_us.
    for (int p = FrameProfile::Spawn; p <= FrameProfile::Labels; ++p)
        if (p != FrameProfile::Physics)
            state.counters[std::string("step_") + FrameProfile::name(FrameProfile::Phase(p)) + "_us"] =
                us(FrameProfile::Phase(p));
    state.counters["syncVisuals_us"] = us(FrameProfile::Physics) - step;

    uint64_t all = 0, steadyAllocs = 0, steadyFrames = 0, worstSteady = 0, worstOurs = 0, worstOthers = 0;
    for (size_t i = 0; i < allocations.size(); ++i) {
        all += allocations[i];
        if (!steady[i]) continue;
        ++steadyFrames;
        steadyAllocs += allocations[i];
        worstSteady = std::max(worstSteady, allocations[i]);
        const AllocationCounter::Origins& o = origins[i];
        // The physics renderer's arrays count as ours here. The two maxima are taken separately
        // and may come from different frames, so together they can exceed worstSteady: 5 and 1 in
        // one frame, 0 and 4 in another give 5 and 4, though no frame made more than 6.
        worstOurs = std::max(worstOurs, o.ours + o.physicsRendererArrays);
        worstOthers = std::max(worstOthers, o.glDriver + o.otherLibraries);
    }
    state.counters["allocs_per_frame"] = double(all) / allocations.size();
    state.counters["steady_frames"] = double(steadyFrames);
    // A run without a steady frame reports 0 instead of dividing by zero.
    state.counters["allocs_per_steady_frame"] = steadyFrames ? double(steadyAllocs) / steadyFrames : 0;
    state.counters["allocs_worst_steady_frame"] = double(worstSteady);
    state.counters["allocs_ours_worst_steady_frame"] = double(worstOurs);
    state.counters["allocs_libraries_worst_steady_frame"] = double(worstOthers);
    state.counters["ship_parts_start"] = shipAtStart;
    state.counters["ship_parts_grown"] = grown;
    state.counters["ship_parts_end"] = fight.smallestShip();
    state.counters["objects_end"] = fight.objectCount();
}

}  // namespace

// The fixed iteration count matches the room reserved in frame_update().
BENCHMARK(frame_update)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
