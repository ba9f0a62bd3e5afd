// One whole rendered frame of the four-player fight offscreen at 1280 x 720 (visit, render queue,
// statistics overlay, buffer swap, and the wait for the software rasteriser to finish it) beside clearing
// and presenting an empty frame of the same window, timed alternately in the same run. Also the frame's
// draw calls and vertices, with the quad draw calls of sprites, armatures and labels counted apart from
// those of particle systems. Then the heap calls of steady drawn frames (neither making nor deleting an
// object), told apart by whose they are: ours, the physics renderer's temporary arrays, the GL driver's
// and other libraries'; with their texture uploads and the statistics overlay's draw calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "engine/base/FrameProfile.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/GL.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/textures/Texture2D.h"
#include "game/HelloWorld.h"
#include "support/Fight.h"
#include "support/SteadyFrames.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWarmUpFrames = 10;
constexpr int kMeasuredFrames = 300;
constexpr int kHeapFrames = 120;

/// Sorts the frame's quad draw calls into those of particle systems alone and the others (sprites,
/// armatures, labels, possibly joined with particles).
struct BatchCount {
    std::set<const QuadCommand*> particleCommands;
    long particleBatches = 0;
    long otherBatches = 0;
    static void observe(void* self, const QuadCommand* const* commands, size_t n) {
        auto* count = static_cast<BatchCount*>(self);
        for (size_t i = 0; i < n; ++i)
            if (!count->particleCommands.count(commands[i])) {
                ++count->otherBatches;
                return;
            }
        ++count->particleBatches;
    }
    void findParticleSystems(const Node* node) {
        if (auto* particles = dynamic_cast<const ParticleSystemQuad*>(node))
            particleCommands.insert(&particles->getQuadCommand());
        for (const Node* child : node->getChildren())
            findParticleSystems(child);
    }
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void frame_render(benchmark::State& state) {
    Fight fight;
    if (!fight.start()) {
        state.SkipWithError("the fight did not start");
        return;
    }
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    for (int i = 0; i < kWarmUpFrames; ++i)
        fight.frame(true);
    glFinish();

    BatchCount batches;
    renderer->setBatchObserver(&BatchCount::observe, &batches);
    double emptyTotal = 0, frameTotal = 0, drawCalls = 0, vertices = 0;
    long worstOtherBatches = 0;
    for (auto _ : state) {
        const double empty = fight.emptyFrame();

        batches.particleCommands.clear();
        batches.findParticleSystems(director->getRunningScene());
        batches.particleBatches = batches.otherBatches = 0;
        fight.frame(true);
        const auto finishStart = Clock::now();
        glFinish();
        const double frame =
            FrameProfile::current().ns[FrameProfile::Render] * 1e-9 + seconds(Clock::now() - finishStart);
        state.SetIterationTime(frame);

        emptyTotal += empty;
        frameTotal += frame;
        drawCalls += renderer->getDrawnBatches();
        vertices += renderer->getDrawnVertices();
        worstOtherBatches = std::max(worstOtherBatches, batches.otherBatches);
    }
    renderer->setBatchObserver(nullptr, nullptr);
    countSteadyFrames(state, fight, kHeapFrames, "frame_render");
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frameTotal / n * 1e6;
    state.counters["empty_frame_us"] = emptyTotal / n * 1e6;
    state.counters["frame_per_empty"] = emptyTotal > 0 ? frameTotal / emptyTotal : 0;
    state.counters["draw_calls"] = drawCalls / n;
    state.counters["vertices"] = vertices / n;
    state.counters["sprite_label_armature_calls_last"] = static_cast<double>(batches.otherBatches);
    state.counters["sprite_label_armature_calls_worst"] = static_cast<double>(worstOtherBatches);
    state.counters["particle_calls_last"] = static_cast<double>(batches.particleBatches);
}

}  // namespace

BENCHMARK(frame_render)->Iterations(kMeasuredFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
