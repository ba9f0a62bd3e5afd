#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bots/BotLevel.h"
#include "game/GameMode.h"

#include "tools/sim/NetSimOptions.h"

class PadScript;

/// The simulator's command line.
struct SimOptions {
    /// Frame updates to run after set-up.
    int64_t frames = 0;
    /// The pad script; empty for no pads.
    std::string padsFile;
    /// The `dt` in seconds passed to each frame update.
    float dt = 1.0f / 60;
    /// Where to write the state after the last frame ("-" for standard output); empty for nowhere.
    std::string dumpFile;
    /// Where to write the state after set-up and after every frame, one line each.
    std::string traceFile;
    /// Where to write a PNG of the last frame.
    std::string screenshotFile;
    /// Where to write the run's mixed sound as a WAV file (44.1 kHz, 16-bit stereo); empty for none.
    std::string wavFile;
    /// With wavFile: the one kind of sound heard in it (a SoundCues kind name); empty for all.
    std::string wavOnly;
    /// Skip drawing: physics and rules only (the last frame is still drawn for a screenshot).
    bool noRender = false;
    /// Four randomly played pads with this seed instead of a script (when `randomPads` is set).
    uint64_t randomPadsSeed = 0;
    bool randomPads = false;
    /// With the random pads: faults at random as well, of the pads (bursts), of the frame time (stalls)
    /// and of the window (minimised, hidden, moved, resized, unfocused).
    bool faults = false;
    /// Keyboard players (0 to 2) plugged in after the script's frame-0 pads, played by the script's key
    /// lines with the default layouts.
    int keyboardPlayers = 0;
    /// Computer players (0 to 4) plugged in after the pads and the keyboard players, at these levels (one
    /// per bot, the last for the rest; normal when empty), their generators seeded from `botSeed`.
    int bots = 0;
    std::vector<BotLevel> botLevels;
    bool botLevelsGiven = false;
    uint64_t botSeed = 0;
    bool botSeedGiven = false;
    /// How many of the four random pads play (1 to 4): those at the lowest indices.
    int randomPadsCount = 4;
    bool randomPadsCountGiven = false;
    /// Run the invariant checker after set-up and after every frame; the first fault ends the run.
    bool check = false;
    /// After the run, print each phase's median and 99th percentile over the run's frames.
    bool stats = false;
    /// Every this many frames, print the object count, the heap in use and the phase costs of those
    /// frames; 0 for never.
    int64_t statsEvery = 0;

    /// Play a match (`--match`, with `--match-points N` for the points of a round) rather than the sandbox;
    /// a pad script's own mode line counts as well.
    bool match = false;
    int matchPoints = GameMode::kDefaultPoints;
    bool matchPointsGiven = false;
    /// With --match: end the run after the frame in which the first round is won (at most `frames`).
    bool untilWon = false;

    /// Sets GameMode::chosen() from the options and the mode line of `script`; false with one line in
    /// `error` when they contradict each other.
    bool chooseMode(const PadScript& script, std::string* error) const;

    /// Reads `argv`; false with one line in `error` naming the option or value at fault.
    bool parse(int argc, char** argv, std::string* error);
    /// Playing one machine of a networked game, when `net.play.networked()`.
    NetSimOptions net;

    /// `--help` or `--version` alone: print that and exit.
    bool showHelp = false;
    bool showVersion = false;

    /// The `--help` text: usage lines and one entry per option, lines within 80 columns.
    static std::string help();
};
