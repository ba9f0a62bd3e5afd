// The whole frame update against a bare Box2D step of the same world: the game played by four random pads
// (seed 1, as the trace comparisons play it) for 30,000 frames without drawing; after each frame a bare
// copy of its world (support/BareWorld) takes the world as it is and is stepped once with the game's step.
// Each frame runs the game's update and then the bare step on the same processor, so that a busy machine
// slows both alike. The game runs as players have it, without the frame profile; a second game of the
// same pads records the profile for the game's own world step. Figures over the 1,000 frames that end at
// frame 1,000, 10,000 and 30,000.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "engine/base/FrameProfile.h"
#include "engine/scene/Director.h"
#include "game/GameRandom.h"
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

/// Per frame of one game: the whole update (Director::runFrame without drawing), the game's world step
/// inside it (with the frame profile recorded) and the bare step of the copy (when `bare` is given).
struct Frames {
    std::vector<double> update, gameStep, bare;
    std::vector<int> bodies;
};

/// Plays the game of the random pads for kFrames frames; false with `error` set when it cannot.
bool play(bool recording, bool withBare, Frames* out, std::string* error) {
    out->update.assign(kFrames + 1, 0.0);
    out->gameStep.assign(kFrames + 1, 0.0);
    out->bare.assign(kFrames + 1, 0.0);
    out->bodies.assign(kFrames + 1, 0);
    FrameProfile::setRecording(recording);
    GameRandom::reset();
    XInputSetVirtualOnly(true);
    PadScript script;
    VirtualPads pads(script);
    RandomPads random(1);
    pads.append(random.eventsFor(0));
    if (!pads.playFrame(0)) {
        *error = pads.error();
        return false;
    }
    bool ok = true;
    {
        AppDelegate app;
        if (!app.launch()) {
            *error = "the game did not start";
            return false;
        }
        cocos2d::Director* director = cocos2d::Director::getInstance();
        BareWorld copy;
        for (int frame = 1; frame <= kFrames && ok; ++frame) {
            pads.append(random.eventsFor(frame));
            pads.playFrame(frame);
            app.handleWindowEvents();
            const auto start = Clock::now();
            director->runFrame(pads.frameTime(1.0f / 60), false);
            out->update[frame] = seconds(Clock::now() - start);
            out->gameStep[frame] = FrameProfile::current().ns[FrameProfile::WorldStep] * 1e-9;
            // The layer may be a new one after the frame (a new game set up).
            auto* layer = dynamic_cast<HelloWorld*>(currentGameLayer);
            if (!layer) {
                *error = "the game layer is missing";
                ok = false;
                break;
            }
            if (!withBare) continue;
            copy.sync(*layer->world);
            const float timeStep = static_cast<float>(director->getAnimationInterval());
            const auto bareStart = Clock::now();
            copy.step(timeStep, layer->velocityIterations, layer->positionIterations);
            out->bare[frame] = seconds(Clock::now() - bareStart);
            out->bodies[frame] = copy.bodyCount();
        }
    }
    cocos2d::Director::destroyInstance();
    GameResources::shutdown();
    FrameProfile::setRecording(false);
    return ok;
}

double windowSum(const std::vector<double>& v, int mark) {
    double sum = 0;
    for (int f = mark - kWindow + 1; f <= mark; ++f)
        sum += v[static_cast<size_t>(f)];
    return sum;
}

void update_per_step(benchmark::State& state) {
    // Twice the same game: as the game runs (no frame profile) beside the bare copy, then with the
    // profile recorded for the game's own world step.
    Frames bare, recorded;
    for (auto _ : state) {
        std::string error;
        if (!play(false, true, &bare, &error) || !play(true, false, &recorded, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (int mark : kMarks) {
        const double u = windowSum(bare.update, mark), b = windowSum(bare.bare, mark);
        const double g = windowSum(recorded.gameStep, mark), r = windowSum(recorded.update, mark);
        double n = 0;
        for (int f = mark - kWindow + 1; f <= mark; ++f)
            n += bare.bodies[static_cast<size_t>(f)];
        const std::string at = std::to_string(mark / 1000) + "k";
        state.counters["update_us_" + at] = u / kWindow * 1e6;
        state.counters["bare_step_us_" + at] = b / kWindow * 1e6;
        state.counters["bodies_" + at] = n / kWindow;
        state.counters["update_per_step_" + at] = b > 0 ? u / b : 0;
        // From the second game, recorded: the game's own step (its contact callback included) and the
        // whole update as recorded.
        state.counters["game_step_us_" + at] = g / kWindow * 1e6;
        state.counters["recorded_update_us_" + at] = r / kWindow * 1e6;
        state.counters["game_step_per_step_" + at] = b > 0 ? g / b : 0;
        state.counters["update_per_game_step_" + at] = g > 0 ? r / g : 0;
    }
}

}  // namespace

BENCHMARK(update_per_step)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
