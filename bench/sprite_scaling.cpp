// Rendered frame cost with 100, 1,000 and 10,000 part sprites added to the running game's layer (on top
// of the level at set-up), to show the cost growing linearly in the sprites while the sprites still share
// their draw calls. The sprites use the three part images of the shared texture page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "engine/base/FrameProfile.h"
#include "engine/platform/GL.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "game/GameRandom.h"
#include "game/HelloWorld.h"
#include "xinput/XInput.h"

using namespace cocos2d;
using Clock = std::chrono::steady_clock;

namespace {

struct Batches {
    long calls = 0;
    static void observe(void* self, const QuadCommand* const*, size_t) {
        ++static_cast<Batches*>(self)->calls;
    }
};

void sprite_scaling(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    FrameProfile::setRecording(true);
    GameRandom::reset();
    XInputSetVirtualOnly(true);
    {
        AppDelegate app;
        if (!app.launch()) {
            state.SkipWithError("the game did not start");
            return;
        }
        auto* layer = dynamic_cast<HelloWorld*>(currentGameLayer);
        static const char* const images[3] = {"field.png", "engine.png", "cowgun.png"};
        const int count = static_cast<int>(state.range(0));
        for (int i = 0; i < count; ++i) {
            Sprite* sprite = Sprite::create(images[i % 3]);
            sprite->setPosition(
                Vec2(static_cast<float>((i * 7919) % 1280), static_cast<float>((i * 104729) % 720)));
            sprite->setRotation(static_cast<float>(i % 360));
            layer->addChild(sprite);
        }
        Director* director = Director::getInstance();
        Renderer* renderer = director->getRenderer();
        for (int i = 0; i < 5; ++i)
            director->runFrame(0.0f, true);
        glFinish();

        Batches batches;
        renderer->setBatchObserver(&Batches::observe, &batches);
        double total = 0, drawCalls = 0;
        for (auto _ : state) {
            batches.calls = 0;
            // Frame time 0: the level stands still, so every frame draws the same. SDL's events are read
            // each frame, as the game does.
            director->getOpenGLView()->pollEvents();
            director->runFrame(0.0f, true);
            const auto finishStart = Clock::now();
            glFinish();
            const double frame = FrameProfile::current().ns[FrameProfile::Render] * 1e-9 +
                                 std::chrono::duration<double>(Clock::now() - finishStart).count();
            state.SetIterationTime(frame);
            total += frame;
            drawCalls += static_cast<double>(batches.calls);
        }
        renderer->setBatchObserver(nullptr, nullptr);
        const double n = static_cast<double>(state.iterations());
        state.counters["sprites"] = count;
        state.counters["frame_us"] = total / n * 1e6;
        state.counters["quad_draw_calls"] = drawCalls / n;
    }
    Director::destroyInstance();
    GameResources::shutdown();
}

}  // namespace

BENCHMARK(sprite_scaling)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
