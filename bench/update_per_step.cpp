// The whole frame update against a bare Box2D step of the same world: the game played by four random pads
// (seed 1, as the trace comparisons play it) for 30,000 frames without drawing; after each frame a bare
// copy of its world (support/BareWorld) takes the world as it is and is stepped once with the game's step.
// Each frame runs the game's update and then the bare step on the same processor, so that a busy machine
// slows both alike. Figures over the 1,000 frames that end at frame 1,000, 10,000 and 30,000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "engine/base/FrameProfile.h"
#include "engine/scene/Director.h"
#include "game/HelloWorld.h"
#include "support/BareWorld.h"
#include "tools/sim/RandomPads.h"
#include "xinput/PadScript.h"
#include "xinput/VirtualPads.h"
#include "xinput/XInput.h"

using cocos2d::FrameProfile;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFrames = 30000;
constexpr int kWindow = 1000;
constexpr int kMarks[] = {1000, 10000, 30000};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void update_per_step(benchmark::State& state) {
    // Per frame: the whole update (Director::runFrame without drawing), the game's world step inside it,
    // and the bare step.
    std::vector<double> update(kFrames + 1), gameStep(kFrames + 1), bare(kFrames + 1);
    std::vector<int> bodies(kFrames + 1);
    for (auto _ : state) {
        XInputSetVirtualOnly(true);
        PadScript script;
        VirtualPads pads(script);
        RandomPads random(1);
        pads.append(random.eventsFor(0));
        if (!pads.playFrame(0)) {
            state.SkipWithError(pads.error().c_str());
            return;
        }
        {
            AppDelegate app;
            if (!app.launch()) {
                state.SkipWithError("the game did not start");
                return;
            }
            cocos2d::Director* director = cocos2d::Director::getInstance();
            BareWorld copy;
            for (int frame = 1; frame <= kFrames; ++frame) {
                pads.append(random.eventsFor(frame));
                pads.playFrame(frame);
                app.handleWindowEvents();
                auto* layer = dynamic_cast<HelloWorld*>(currentGameLayer);
                if (!layer) {
                    state.SkipWithError("the game layer is missing");
                    return;
                }
                const auto start = Clock::now();
                director->runFrame(pads.frameTime(1.0f / 60), false);
                update[frame] = seconds(Clock::now() - start);
                gameStep[frame] = FrameProfile::current().ns[FrameProfile::WorldStep] * 1e-9;

                // The layer may be a new one after the frame (a new game set up).
                layer = dynamic_cast<HelloWorld*>(currentGameLayer);
                copy.sync(*layer->world);
                const float timeStep = static_cast<float>(director->getAnimationInterval());
                const auto bareStart = Clock::now();
                copy.step(timeStep, layer->velocityIterations, layer->positionIterations);
                bare[frame] = seconds(Clock::now() - bareStart);
                bodies[frame] = copy.bodyCount();
            }
        }
        cocos2d::Director::destroyInstance();
        GameResources::shutdown();
    }
    for (int mark : kMarks) {
        double u = 0, g = 0, b = 0, n = 0;
        for (int f = mark - kWindow + 1; f <= mark; ++f) {
            u += update[f];
            g += gameStep[f];
            b += bare[f];
            n += bodies[f];
        }
        const std::string at = std::to_string(mark / 1000) + "k";
        state.counters["update_us_" + at] = u / kWindow * 1e6;
        state.counters["bare_step_us_" + at] = b / kWindow * 1e6;
        state.counters["game_step_us_" + at] = g / kWindow * 1e6;
        state.counters["bodies_" + at] = n / kWindow;
        state.counters["update_per_step_" + at] = b > 0 ? u / b : 0;
        state.counters["game_step_per_step_" + at] = b > 0 ? g / b : 0;
    }
}

}  // namespace

BENCHMARK(update_per_step)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
