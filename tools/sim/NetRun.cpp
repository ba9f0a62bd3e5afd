/*
 * Plays one machine's part in a networked game without a player at the window: scripted or random
 * pads go in, and states, records and statistics come out. The pads of frame 0 and the output
 * files are ready before the network game is opened, and the app is launched only after that. In
 * the loop, the director's frames move the game on, and its count of frames played drives the
 * trace, the checks and the end of the run. A machine that has played its frames goes on answering
 * the others until they finish too. Reports, closing the files and leaving the session come after
 * the loop, whatever ended it.
 */
#include "tools/sim/NetRun.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "app/AppDelegate.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "game/HelloWorld.h"
#include "game/InvariantChecker.h"
#include "net/NetGame.h"
#include "tools/sim/GameState.h"
#include "tools/sim/RandomPads.h"
#include "tools/sim/SimOptions.h"
#include "xinput/PadScript.h"
#include "xinput/VirtualPads.h"
#include "xinput/XInput.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Set by Ctrl-C or SIGTERM: the run ends at its next frame, writing what it has.
volatile std::sig_atomic_t g_stopSignal = 0;

// A signal handler may do very little, so this one just stores the number; the loop does the
// printing and the leaving when it next looks at the flag.
extern "C" void stopRun(int signal) {
    g_stopSignal = signal;
}

// The fixed result 1 allows `return fail(...)`. Paths with an exit code of their own ignore it and
// set the code themselves.
int fail(const std::string& message) {
    std::fprintf(stderr, "glimmerhull-sim: %s\n", message.c_str());
    return 1;
}

// Null means either that no name was given or that the file could not be opened, so the caller
// must look at the name to tell them apart. Only a file opened here is owned: stdout, named "-",
// must not be closed by the run.
FILE* openOutput(const std::string& name, bool* owned) {
    *owned = false;
    if (name.empty()) return nullptr;
    if (name == "-") return stdout;
    FILE* file = cocos2d::FileUtils::openFile(name, "w");
    *owned = file != nullptr;
    return file;
}

/// A script event the input delay makes impossible: frames 1..delay play the pads of the start.
const PadEvent* tooEarly(const PadScript& script, int delay) {
    // With a delay of 3, events at frames 1, 2 and 3 are too early, while those at 0 and 4 pass.
    // The first match in the script's order is returned.
    for (const PadEvent& event : script.events())
        if (event.frame >= 1 && event.frame <= delay) return &event;
    return nullptr;
}

}  // namespace

// Returns 0 when the frames were played, 1 for a set-up, pad or output failure, 3 for a broken
// invariant, 4 when the game was over before its last frame, 5 at the timeout and 6 after a
// signal. The garbage guest returns its own code.
int runNetworked(const SimOptions& options) {
    const NetSimOptions& net = options.net;
    if (net.garbage) return runGarbageGuest(options);
    PadScript script;
    if (!options.padsFile.empty() && !script.load(options.padsFile)) return fail(script.error());
    // The host's choice; a guest plays whatever the host's start message names.
    std::string modeError;
    if (!options.chooseMode(script, &modeError)) return fail(modeError);
    XInputSetVirtualOnly(true);
    VirtualPads pads(script);
    RandomPads randomPads(options.randomPadsSeed, false, options.randomPadsCount);
    int64_t randomUpTo = 0;
    bool padsFailed = false;
    // randomUpTo is the next frame without random events, so each frame is drawn once and in
    // order, even if a frame is asked for twice or some are skipped. After frame 0 it is 1; a call
    // for frame 3 then appends frames 1, 2 and 3. The lambda returns nothing, so a failure is kept
    // in padsFailed for the loop to find.
    auto playUpTo = [&](int64_t frame) {
        if (options.randomPads)
            for (; randomUpTo <= frame; ++randomUpTo)
                pads.append(randomPads.eventsFor(randomUpTo));
        if (!pads.playFrame(frame)) padsFailed = true;
    };
    playUpTo(0);
    if (padsFailed) return fail(pads.error());

    // Opened before the network game, so that a path that cannot be written ends the run before
    // any connection is tried.
    bool traceOwned = false, dumpOwned = false;
    FILE* trace = openOutput(options.traceFile, &traceOwned);
    if (!options.traceFile.empty() && !trace) return fail("cannot write " + options.traceFile);
    FILE* dump = openOutput(options.dumpFile, &dumpOwned);
    if (!options.dumpFile.empty() && !dump) return fail("cannot write " + options.dumpFile);
    // The flush shows write errors that buffering has hidden so far. Each flush stands before `&&
    // ok`, so the second runs even if the first failed. Call this once: the owned flags stay set
    // after the pointers are cleared.
    auto closeOutputs = [&] {
        bool ok = true;
        if (trace) ok = std::fflush(trace) == 0 && ok;
        if (dump) ok = std::fflush(dump) == 0 && ok;
        if (traceOwned) std::fclose(trace);
        if (dumpOwned) std::fclose(dump);
        trace = dump = nullptr;
        return ok;
    };

    NetGame game;
    NetGame::Options gameOptions;
    gameOptions.config = net.play.config(GLIMMERHULL_VERSION);
    gameOptions.startWithGuests = net.play.host ? net.guests : 0;
    gameOptions.recordsDir = net.recordsDir;
    // A guest keeps its secret for joining again with its records.
    gameOptions.config.rejoinDir = net.recordsDir;
    // In real time the sleep at the end of the loop sets the pace, so the game gets no wait of its
    // own.
    gameOptions.waitMs = net.realtime ? 0 : 1;
    gameOptions.program = "glimmerhull-sim";
    gameOptions.portMapping = net.portMapping && net.play.portMapping;
    gameOptions.lanPort = net.lanPort;
    gameOptions.lanTarget = net.lanTarget;
    std::string error;
    if (!game.open(gameOptions, &error)) {
        closeOutputs();
        return fail(error);
    }
    game.beforeSampling = playUpTo;
    // What the window's status line would say, for the tests and for whoever watches a run.
    if (net.stats)
        game.statusShown = [](const std::string& text) {
            if (!text.empty()) std::fprintf(stderr, "shown: %s\n", text.c_str());
        };

    // Declared after the game, so it is destroyed first, while the game it points to still exists.
    // The setters must come before launch for the level to start with them.
    AppDelegate app;
    app.setNetGame(&game);
    app.setKeyboardPlayers(options.keyboardPlayers);
    app.setComputerPlayers(options.bots, options.botLevels, options.botSeed);
    if (!app.launch()) {
        closeOutputs();
        return 1;
    }
    cocos2d::Director* director = cocos2d::Director::getInstance();

    std::signal(SIGINT, stopRun);
    std::signal(SIGTERM, stopRun);
    const auto startedAt = Clock::now();
    // The deadline covers the whole run, including the wait for guests and for the others to
    // finish.
    const auto deadline = startedAt + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(net.timeoutSeconds));
    // The pace is always 60 frames a second of real time, whatever options.dt tells the director.
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    auto nextFrame = startedAt;
    Clock::time_point playStarted, playEnded;
    // The last frame traced and checked; -1 until there is a level.
    int64_t traced = -1;
    uint32_t roundTrip = 0;
    bool finished = false;
    int code = 0;
    bool stopped = false;
    while (code == 0) {
        if (g_stopSignal) {
            stopped = true;
            fail(std::string(g_stopSignal == SIGINT ? "interrupted" : "stopped") + " at frame " +
                 std::to_string(game.framesPlayed()) + "; the others are told this machine has left");
            code = 6;
            break;
        }
        if (Clock::now() > deadline) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", net.timeoutSeconds);
            fail(std::string("the networked run did not end within ") + seconds + " s (at frame " +
                 std::to_string(game.framesPlayed()) + ")");
            code = 5;
            break;
        }
        // The signal and deadline tests above still run on each pass, so a machine that never
        // finishes cannot hold this one past the timeout. A game that is over by now leaves the
        // code at 0.
        if (finished) {
            // All frames played: answer the others until every machine has, then leave.
            game.session().pump(5);
            if (game.session().everyoneFinished() || game.over()) break;
            continue;
        }
        const bool render = !options.noRender && game.layer();
        const int64_t playedBefore = game.framesPlayed();
        director->runFrame(options.dt, render);
        if (padsFailed) {
            code = fail(pads.error());
            break;
        }
        HelloWorld* layer = game.layer();
        // Runs once, on the first pass with a level. The script can be checked against the input
        // delay only now, because a guest learns the delay from the host's start message.
        if (layer && traced < 0) {
            playStarted = Clock::now();
            if (const PadEvent* early = tooEarly(script, game.session().inputDelay())) {
                code = fail(options.padsFile + ":" + std::to_string(early->line) + ": frame " +
                            std::to_string(early->frame) + " is within the input delay of " +
                            std::to_string(game.session().inputDelay()) +
                            " frames, which plays the pads of the start; move it later");
                break;
            }
            if (trace) std::fprintf(trace, "%s\n", GameState::describe(*layer, 0).c_str());
            traced = 0;
        }
        // Steps through the frame numbers one by one, so the trace has no gaps; a pass that only
        // waited adds nothing.
        while (layer && traced < game.framesPlayed()) {
            ++traced;
            if (trace)
                std::fprintf(trace, "%s\n",
                             GameState::describe(*layer, static_cast<uint64_t>(traced)).c_str());
            if (options.check) {
                const std::string fault = InvariantChecker::check(*layer, static_cast<uint64_t>(traced));
                if (!fault.empty()) {
                    fail("invariant broken: " + fault);
                    code = 3;
                }
            }
            // traced is at least 1 here, so a desyncAt of 0 or less never matches.
            if (traced == net.desyncAt) {
                // This machine alone: the bodies drift apart from the others' from here on.
                for (b2Body* body = layer->world->GetBodyList(); body; body = body->GetNext())
                    if (body->GetType() == b2_dynamicBody) {
                        // A push of 0.01 along x on the first dynamic body in the list is enough;
                        // the break leaves the other bodies as they are.
                        body->SetLinearVelocity(body->GetLinearVelocity() + b2Vec2(0.01f, 0.0f));
                        break;
                    }
            }
        }
        // ENet forgets a peer's round trip once it has gone: take it while the game runs.
        if (layer && !game.over()) roundTrip = game.session().roundTrip();
        // Tested after the trace, so the last frames played are written even when the game ends
        // early.
        if (game.over()) {
            code = 4;
            break;
        }
        // From the next pass on, the director runs no more frames and only the session is pumped.
        if (layer && game.framesPlayed() >= options.frames) {
            game.session().finish(game.framesPlayed());
            finished = true;
            playEnded = Clock::now();
        }
        if (net.slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(net.slowMs));
        if (net.realtime && game.session().catchingUp() && game.framesPlayed() > playedBefore) {
            // Joining again: the game so far is replayed as fast as this machine runs, as the game does
            // (a frame still to come is waited for as any other).
            nextFrame = Clock::now();
        } else if (net.realtime) {
            // nextFrame is a target time, so small delays are made up by frames that do not sleep.
            // Four intervals are about 67 ms: after a 50 ms delay the loop catches up, after 100
            // ms it starts counting afresh from now.
            nextFrame += interval;
            const auto now = Clock::now();
            if (nextFrame > now)
                std::this_thread::sleep_until(nextFrame);
            else if (now - nextFrame > interval * 4)
                nextFrame = now;
        }
    }
    if (game.over()) game.reportEnd();
    // From the level's set-up to the last frame played (not the wait for the others to finish).
    const double seconds = std::chrono::duration<double>((finished ? playEnded : Clock::now()) -
                                                         (traced >= 0 ? playStarted : startedAt))
                               .count();

    // Also written after a failure, and then shows the state in which the run stopped. Without a
    // level the dump stays empty.
    if (dump && game.layer())
        std::fprintf(dump, "%s\n",
                     GameState::describe(*game.layer(), static_cast<uint64_t>(game.framesPlayed())).c_str());
    if (!net.recordFile.empty()) {
        std::string header = "# The pads of a networked game as " + gameOptions.config.name +
                             " played them (slot s is pad s).\n";
        // The write is tried whatever happened before, but an earlier failure keeps its exit code.
        if (!game.record().write(net.recordFile, header, &error) && code == 0) code = fail(error);
    }
    if (net.stats) {
        const LockstepSession& s = game.session();
        // A run of no measurable length reports rates of 0 instead of dividing by zero.
        const double perSecond = seconds > 0 ? 1.0 / seconds : 0.0;
        std::fprintf(stderr,
                     "net: %s, %lld frames in %.2f s, input delay %d frames, %zu slots; sent %llu bytes "
                     "(%.0f B/s), received %llu bytes (%.0f B/s); held %llu frames in %llu waits; "
                     "%llu malformed messages dropped; round trip %u ms\n",
                     gameOptions.config.name.c_str(), static_cast<long long>(game.framesPlayed()), seconds,
                     s.inputDelay(), s.slots().size(), static_cast<unsigned long long>(s.bytesSent()),
                     static_cast<double>(s.bytesSent()) * perSecond,
                     static_cast<unsigned long long>(s.bytesReceived()),
                     static_cast<double>(s.bytesReceived()) * perSecond,
                     static_cast<unsigned long long>(game.heldFrames()),
                     static_cast<unsigned long long>(game.waits()),
                     static_cast<unsigned long long>(s.stats().malformed), roundTrip);
        // What the bytes sent were: the game's messages by kind, and the rest (ENet's headers,
        // acknowledgements and pings, the channel's tags and handshake).
        static const char* const kKinds[] = {"",      "hello", "refuse", "pads",   "lobby", "start",
                                             "input", "frame", "hash",   "desync", "left",  "finished",
                                             "ping",  "delay", "record", "rejoin"};
        std::string kinds;
        uint64_t payload = 0;
        char part[96];
        // The message type's number is the index into both the counters and kKinds, so the names
        // must stay in the order of those numbers, and a new type needs a name and a higher bound.
        for (size_t t = 1; t < 16; ++t) {
            const LockstepStats& st = s.stats();
            payload += st.bytesByType[t];
            if (st.sentByType[t] == 0) continue;
            // Each entry brings its own leading space, and a comma from the second on, to follow
            // "messages" directly in the line below.
            std::snprintf(part, sizeof part, "%s %s %.1f/s %.0f B/s", kinds.empty() ? "" : ",", kKinds[t],
                          static_cast<double>(st.sentByType[t]) * perSecond,
                          static_cast<double>(st.bytesByType[t]) * perSecond);
            kinds += part;
        }
        // The counts are unsigned, so the difference is taken only when sent is the larger. With
        // 5000 bytes sent, 3000 of them payload, in 40 datagrams, the overhead is 50 bytes a
        // datagram.
        const uint64_t sent = s.bytesSent();
        std::fprintf(stderr,
                     "net sent: %.1f datagrams/s; messages%s; ENet and tags %.0f B/s (%.1f B a datagram)\n",
                     static_cast<double>(s.datagramsSent()) * perSecond, kinds.c_str(),
                     static_cast<double>(sent > payload ? sent - payload : 0) * perSecond,
                     s.datagramsSent() ? static_cast<double>(sent > payload ? sent - payload : 0) /
                                             static_cast<double>(s.datagramsSent())
                                       : 0.0);
    }
    // closeOutputs must stand first in the condition: after `code == 0 &&` it would be skipped on
    // a failed run and the files left open.
    if (!closeOutputs() && code == 0) code = fail("cannot write the trace or the dump");
    if (!game.over()) game.session().leave("");
    // Stopped by a signal: within a second, however the others answer.
    game.session().linger(stopped ? 300 : 2000);
    // Restored only after the linger, so that a first Ctrl-C during it does not end the process
    // before the session is done.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return code;
}
