// glimmerhull-sim: runs the real game for a number of frames with scripted pads at a fixed frame time, as
// fast as it can, and reports what happened.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/GameResources.h"
#include "bots/ComputerPlayers.h"
#include "engine/base/FrameProfile.h"
#include "engine/platform/Environment.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/HeapUsage.h"
#include "engine/scene/Director.h"
#include "game/HelloWorld.h"
#include "game/InvariantChecker.h"
#include "tools/sim/FrameStats.h"
#include "tools/sim/GameState.h"
#include "tools/sim/NetRun.h"
#include "tools/sim/RandomPads.h"
#include "tools/sim/RandomWindow.h"
#include "tools/sim/Screenshot.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SoundTrack.h"
#include "xinput/PadScript.h"
#include "xinput/VirtualPads.h"
#include "xinput/XInput.h"

namespace {

/// An output named on the command line: standard output for "-", else a file of its own.
class Output {
public:
    bool open(const std::string& name) {
        if (name.empty()) return true;
        if (name == "-") {
            file_ = stdout;
            return true;
        }
        file_ = std::fopen(name.c_str(), "w");
        owned_ = file_ != nullptr;
        return file_ != nullptr;
    }
    ~Output() {
        if (owned_) std::fclose(file_);
    }
    explicit operator bool() const { return file_ != nullptr; }
    void writeLine(const std::string& text) {
        std::fputs(text.c_str(), file_);
        std::fputc('\n', file_);
    }
    /// False when anything written could not be flushed.
    bool finish() { return !file_ || std::fflush(file_) == 0; }

private:
    FILE* file_ = nullptr;
    bool owned_ = false;
};

int fail(const std::string& message) {
    std::fprintf(stderr, "glimmerhull-sim: %s\n", message.c_str());
    return 1;
}

int run(const SimOptions& options) {
    PadScript script;
    if (!options.padsFile.empty() && !script.load(options.padsFile)) return fail(script.error());
    std::string modeError;
    if (!options.chooseMode(script, &modeError)) return fail(modeError);
    // Scripted pads are the only pads of a run: what is plugged into the machine does not count.
    XInputSetVirtualOnly(true);
    VirtualPads pads(script);
    RandomPads randomPads(options.randomPadsSeed, options.faults, options.randomPadsCount);
    RandomWindow randomWindow(options.randomPadsSeed);
    auto playFrame = [&](int64_t frame) {
        if (options.randomPads) pads.append(randomPads.eventsFor(frame));
        return pads.playFrame(frame);
    };
    if (!playFrame(0)) return fail(pads.error());

    Output trace, dump;
    if (!trace.open(options.traceFile)) return fail("cannot write " + options.traceFile);
    if (!dump.open(options.dumpFile)) return fail("cannot write " + options.dumpFile);

    // The sound of the run, from a null audio output: nothing is heard. Without --wav there is no sound.
    SoundTrack sound;
    if (!options.wavFile.empty() && !sound.open(options.wavFile)) return fail(sound.error());

    AppDelegate app;
    app.setKeyboardPlayers(options.keyboardPlayers);
    app.setComputerPlayers(options.bots, options.botLevels, options.botSeed);
    if (!app.launch()) return 1;  // the launch has said why
    auto* layer = dynamic_cast<HelloWorld*>(currentGameLayer);
    if (!layer) return fail("the game layer is missing after the launch");
    // A pad the script plugs in later at a keyboard player's index would push that player aside.
    for (const PadEvent& event : script.events()) {
        if (event.kind != PadEventKind::Connect || event.frame == 0) continue;
        for (int p = 0; p < options.keyboardPlayers; ++p)
            if (app.keyboardPadIndex(p) == event.pad)
                return fail(script.sourceName() + ":" + std::to_string(event.line) + ": pad " +
                            std::to_string(event.pad) + " is keyboard player " + std::to_string(p + 1) +
                            "'s; connect it at frame 0 or use another index");
        for (int b = 0; b < app.computerPlayers().count(); ++b)
            if (app.computerPlayers().padIndex(b) == event.pad)
                return fail(script.sourceName() + ":" + std::to_string(event.line) + ": pad " +
                            std::to_string(event.pad) + " is computer player " + std::to_string(b + 1) +
                            "'s; connect it at frame 0 or use another index");
    }

    cocos2d::Director* director = cocos2d::Director::getInstance();
    if (auto* view = dynamic_cast<cocos2d::GLViewImpl*>(director->getOpenGLView());
        view && view->isHeadless() && !options.screenshotFile.empty())
        return fail("--screenshot: this simulator draws nothing (under node it has no OpenGL context)");
    auto checked = [&](int64_t frame) {
        if (!options.check) return true;
        const std::string fault = InvariantChecker::check(*layer, static_cast<uint64_t>(frame));
        if (!fault.empty()) fail("invariant broken: " + fault);
        return fault.empty();
    };
    if (trace) trace.writeLine(GameState::describe(*layer, 0));
    if (!checked(0)) return 3;
    FrameStats stats, interval;
    if (options.stats) stats.reserve(static_cast<size_t>(std::min<int64_t>(options.frames, 1 << 20)));
    if (options.statsEvery)
        interval.reserve(static_cast<size_t>(std::min<int64_t>(options.statsEvery, 1 << 20)));
    // Standard output unless the dump or the trace is written there.
    FILE* statsOut = options.dumpFile == "-" || options.traceFile == "-" ? stderr : stdout;
    for (int64_t frame = 1; frame <= options.frames; ++frame) {
        if (!playFrame(frame)) return fail(pads.error());
        const bool last = frame == options.frames;
        const bool render = !options.noRender || (last && !options.screenshotFile.empty());
        if (options.faults) {
            auto* view = dynamic_cast<cocos2d::GLViewImpl*>(director->getOpenGLView());
            randomWindow.postFaultsFor(frame, view ? view->getWindow() : nullptr);
        }
        // SDL queues window events whether or not anyone reads them: read them, as the game's loop does
        // before each frame (a minimised or hidden window stops the frames until it is back).
        app.handleWindowEvents();
        // 1 or 2 on the screen without pads sets up a new game.
        layer = dynamic_cast<HelloWorld*>(currentGameLayer);
        if (!layer) return fail("the game layer is missing after a new start");
        const float dt = pads.frameTime(options.dt);
        director->runFrame(dt, render);
        if (!options.wavFile.empty() && !sound.addFrame(dt)) return fail(sound.error());
        if (options.stats) stats.add(cocos2d::FrameProfile::current());
        if (options.statsEvery) {
            interval.add(cocos2d::FrameProfile::current());
            if (frame % options.statsEvery == 0) {
                std::fprintf(statsOut, "frame %lld: %d objects, %d cows in play, heap %.2f MiB in use; %s\n",
                             static_cast<long long>(frame), layer->objects.count(), layer->cows.count(),
                             static_cast<double>(cocos2d::HeapUsage::bytesInUse()) / (1024.0 * 1024.0),
                             interval.summary().c_str());
                std::fflush(statsOut);
                interval.clear();
            }
        }
        if (trace) trace.writeLine(GameState::describe(*layer, static_cast<uint64_t>(frame)));
        if (!checked(frame)) return 3;
    }
    // The state is taken before a screenshot of a set-up-only run draws its one frame.
    if (dump) dump.writeLine(GameState::describe(*layer, static_cast<uint64_t>(options.frames)));
    if (!options.screenshotFile.empty()) {
        if (options.frames == 0) director->runFrame(0.0f, true);
        std::string error;
        if (!writeScreenshot(options.screenshotFile, &error)) return fail(error);
    }
    if (options.stats) std::fputs(stats.report().c_str(), statsOut);
    if (!trace.finish() || !dump.finish()) return fail("cannot write the trace or the dump");
    if (!options.wavFile.empty() && !sound.close()) return fail(sound.error());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "glimmerhull-sim: %s (try --help)\n", error.c_str());
        return 2;
    }
    if (options.showHelp || options.showVersion) {
        std::fputs(
            options.showHelp ? SimOptions::help().c_str() : "glimmerhull-sim " GLIMMERHULL_VERSION "\n",
            stdout);
        return 0;
    }
    // The simulator never needs a screen of its own (on Windows it draws in an ordinary window).
    cocos2d::Environment::preferHeadlessVideo();
    const int code = options.net.play.networked() ? runNetworked(options) : run(options);
    cocos2d::Director::destroyInstance();
    GameResources::shutdown();
    return code;
}
