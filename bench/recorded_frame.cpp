// What the game's record and its sound cost a frame in the four-player fight: the frame update with the
// pad recorder writing a record and the sound cues playing into the audio engine's null output (mixed
// after every frame, as the simulator's --wav does), against the same fight with neither. Time per frame
// and heap calls per steady frame (one that neither makes nor deletes an object) after a warm-up.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/SessionRecorder.h"
#include "engine/audio/AudioEngine.h"
#include "support/AllocationCounter.h"
#include "support/Fight.h"

namespace {

constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 300;

void measure(benchmark::State& state, bool recorded, bool heard) {
    using cocos2d::AudioEngine;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "glimmerhull-bench-records";
    SessionRecorder recorder;
    if (heard) AudioEngine::getInstance()->open(AudioEngine::Output::Null);
    if (recorded) recorder.start(folder.u8string());
    Fight fight;
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return;
    }
    std::vector<int16_t> sound;
    sound.reserve(AudioEngine::kSampleRate / 60 * AudioEngine::kChannels);
    auto frame = [&] {
        fight.frame(false);
        if (!heard) return;
        sound.clear();
        AudioEngine::getInstance()->mixNull(AudioEngine::kSampleRate / 60, &sound);
    };
    for (int i = 0; i < kWarmUpFrames; ++i)
        frame();

    uint64_t steadyFrames = 0, steadyAllocations = 0, worst = 0;
    for (auto _ : state) {
        const uint64_t made = fight.newestObject();
        const int objects = fight.objectCount();
        const uint64_t before = AllocationCounter::allocations();
        frame();
        const uint64_t allocations = AllocationCounter::allocations() - before;
        if (fight.newestObject() != made || fight.objectCount() != objects) continue;
        ++steadyFrames;
        steadyAllocations += allocations;
        worst = std::max(worst, allocations);
    }
    state.counters["steady_frames"] = double(steadyFrames);
    state.counters["allocs_per_steady_frame"] = steadyFrames ? double(steadyAllocations) / steadyFrames : 0.0;
    state.counters["allocs_worst_steady_frame"] = double(worst);
    recorder.finish();
    AudioEngine::end();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void frame_update_plain(benchmark::State& state) {
    measure(state, false, false);
}

void frame_update_recorded(benchmark::State& state) {
    measure(state, true, false);
}

void frame_update_heard(benchmark::State& state) {
    measure(state, false, true);
}

void frame_update_recorded_and_heard(benchmark::State& state) {
    measure(state, true, true);
}

}  // namespace

BENCHMARK(frame_update_plain)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame_update_recorded)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame_update_heard)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame_update_recorded_and_heard)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
