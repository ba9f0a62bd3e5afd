// What the portable maths cost. bench_maths runs the four-player fight with the portable functions;
// bench_maths_runtime is the same program with the C runtime's functions linked in their place (in Box2D
// and in the game alike), so that scripts/bench sets the two side by side. bench_maths also times one
// call of each function against the runtime's in the same program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/FrameProfile.h"
#include "engine/maths/PortableMath.h"
#include "support/Fight.h"

using cocos2d::FrameProfile;

namespace {

constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 600;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// Per frame, in microseconds: the world step and the game's own update (the frame update without the
/// world step), means and medians over the measured frames; the objects in the world on average. The two
/// programs play the same pads, but their games part after a few frames (that is the point of the
/// portable maths), so the object counts say how alike the two measured fights were.
void fight_frame(benchmark::State& state) {
    Fight fight;
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i)
        fight.frame(false);
    std::vector<double> step, own;
    double objects = 0;
    step.reserve(kMeasuredFrames);
    own.reserve(kMeasuredFrames);
    for (auto _ : state) {
        fight.frame(false);
        state.PauseTiming();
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
    state.counters["objects"] = step.empty() ? 0.0 : objects / step.size();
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
