// What the portable maths cost. bench_maths runs the four-player fight with the portable functions;
// bench_maths_runtime is the same program with the C runtime's functions linked in their place (in Box2D
// and in the game alike), so that scripts/bench sets the two side by side. bench_maths also times one
// call of each function against the runtime's in the same program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "engine/base/FrameProfile.h"
#include "engine/maths/PortableMath.h"
#include "support/Fight.h"

using cocos2d::FrameProfile;

namespace {

constexpr int kWarmUpFrames = 10;
/// The two programs play the same pads, but their games part after a few frames (that is the point of the
/// portable maths): at first only in the last bits of positions, and from about 120 frames into the
/// shooting in what happens. The measured frames stop before that, so both steps do the same work.
constexpr int kMeasuredFrames = 100;

/// This thread's processor time in microseconds: unlike the clock on the wall, it does not count the time
/// other programs on a busy machine take the processor away.
double threadMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Per frame, in microseconds: the world step and the game's own update (the frame update without the
/// world step), means and medians over the measured frames; the objects in the world on average and at
/// the start, which show that the two programs' fights were alike; and the whole frame update in processor
/// time, which a busy machine disturbs less.
void fight_frame(benchmark::State& state) {
    Fight fight;
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
        fight.frame(false);
    const int objectsAtStart = fight.objectCount();
    std::vector<double> step, own, cpu;
    double objects = 0;
    step.reserve(kMeasuredFrames);
    own.reserve(kMeasuredFrames);
    for (auto _ : state) {
        const double before = threadMicroseconds();
        fight.frame(false);
        const double after = threadMicroseconds();
        state.PauseTiming();
        cpu.push_back(after - before);
        const FrameProfile::Record& r = FrameProfile::current();
        step.push_back(r.ns[FrameProfile::WorldStep] / 1000.0);
        own.push_back((r.ns[FrameProfile::GameUpdate] - r.ns[FrameProfile::WorldStep]) / 1000.0);
        objects += fight.objectCount();
        state.ResumeTiming();
    }
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (const double x : v)
            sum += x;
        return v.empty() ? 0.0 : sum / v.size();
    };
    state.counters["worldStep_us"] = mean(step);
    state.counters["worldStep_median_us"] = median(step);
    state.counters["gameOwn_us"] = mean(own);
    state.counters["gameOwn_median_us"] = median(own);
    state.counters["frame_cpu_median_us"] = median(cpu);
    state.counters["objects"] = step.empty() ? 0.0 : objects / step.size();
    state.counters["objects_at_start"] = objectsAtStart;
}
BENCHMARK(fight_frame)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

#ifndef GLIMMERHULL_RUNTIME_MATHS
/// Angles like the bodies' in a long game, a few hundred radians either way.
std::vector<float> angles() {
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = -300.0f + 600.0f * static_cast<float>((i * 2654435761u) % 4096) / 4096.0f;
    return v;
}

template <float (*F)(float)>
void one_call(benchmark::State& state) {
    const std::vector<float> xs = angles();
    size_t i = 0;
    float sum = 0.0f;
    for (auto _ : state) {
        sum += F(xs[i++ & 4095]);
        benchmark::DoNotOptimize(sum);
    }
}

float runtimeSin(float x) {
    return std::sin(x);
}
float runtimeCos(float x) {
    return std::cos(x);
}
float runtimeSqrt(float x) {
    return std::sqrt(std::fabs(x));
}
float portableSqrt(float x) {
    return PortableMath::sqrt(std::fabs(x));
}

BENCHMARK_TEMPLATE(one_call, PortableMath::sin)->Name("sin/portable");
BENCHMARK_TEMPLATE(one_call, runtimeSin)->Name("sin/runtime");
BENCHMARK_TEMPLATE(one_call, PortableMath::cos)->Name("cos/portable");
BENCHMARK_TEMPLATE(one_call, runtimeCos)->Name("cos/runtime");
float portableSinCos(float x) {
    float s, c;
    PortableMath::sinCos(x, s, c);
    return s + c;
}
float runtimeSinCos(float x) {
    return std::sin(x) + std::cos(x);
}  // one sincosf call

BENCHMARK_TEMPLATE(one_call, portableSinCos)->Name("sinCos/portable");
BENCHMARK_TEMPLATE(one_call, runtimeSinCos)->Name("sinCos/runtime");
BENCHMARK_TEMPLATE(one_call, portableSqrt)->Name("sqrt/portable");
BENCHMARK_TEMPLATE(one_call, runtimeSqrt)->Name("sqrt/runtime");
#endif

}  // namespace

BENCHMARK_MAIN();
