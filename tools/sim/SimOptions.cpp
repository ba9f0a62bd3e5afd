/*
 * Turns the command line into the fields of SimOptions and settles which game is played. parse()
 * walks the arguments once, trying the simulator's own options before it hands the rest to net,
 * and then checks which of them go together. chooseMode() needs the pad script as well: it weighs
 * the script's mode against the command line's and puts the result in GameMode::chosen(). Both
 * stop at the first fault and leave one message in error.
 */
#include "tools/sim/SimOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/HelpText.h"
#include "bots/ComputerPlayers.h"

#include "game/GameMode.h"
#include "presentation/SoundCues.h"
#include "xinput/PadScript.h"

namespace {

// Refuses a leading sign, trailing text and a number too large for 64 bits. out is written only on
// success, so a field keeps its value after a refusal.
bool parseCount(const std::string& text, int64_t* out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end != '\0') return false;
    *out = value;
    return true;
}

// Unlike parseCount, it leaves the sign to strtof: -0.5 is read and then refused as below 0. inf
// and nan are read too, and isfinite stops them before they become a frame's length.
bool parseSeconds(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (errno || *end != '\0' || !std::isfinite(value) || value < 0.0f || value > 10.0f) return false;
    *out = value;
    return true;
}

/// Every option of the simulator, as --help lists them (its manual page is checked against this); the
/// networked game's follow from NetSimOptions.
const std::vector<HelpOption> kOptions = {
    {"--frames N", "run N frame updates after the set-up (default 0)"},
    {"--pads FILE", "play the pad script FILE (a game's record is one)"},
    {"--random-pads SEED", "four pads played at random from SEED"},
    {"--random-pads-count N", "with --random-pads: only the first N of them, 1 to 4"},
    {"--faults", "with --random-pads: random faults of pads, time, window"},
    {"--keyboard 1|2", "one or two keyboard players after the script's pads"},
    {"--bots N", "N computer players (0 to 4) after the pads"},
    {"--bot-level LEVEL[,...]", "easy, normal (default) or hard, one per bot"},
    {"--bot-seed SEED", "the computer players' seed (default 0)"},
    {"--match", "play a match instead of the sandbox"},
    {"--match-points N", "with --match: rounds to N points, 1 to 99 (default 3)"},
    {"--until-won", "with --match: stop after the frame the first round is won"},
    {"--dt SECONDS", "seconds per frame update, 0 to 10 (default 1/60)"},
    {"--dump FILE|-", "write the last frame's state (- for standard output)"},
    {"--trace FILE|-", "write every frame's state, one line each"},
    {"--screenshot FILE", "write a PNG of the last frame"},
    {"--wav FILE", "write the sound as WAV (44.1 kHz, 16-bit stereo)"},
    {"--wav-only KIND", "with --wav: only cows, crunches, hearts, clunks, chimes, ticks or engines"},
    {"--no-render", "draw nothing but a screenshot: physics and rules only"},
    {"--check", "check the invariants every frame; a fault ends the run"},
    {"--stats", "at the end, each phase's median and 99th percentile"},
    {"--stats-every N", "every N frames: objects, heap in use, phase costs"},
    {"--version", "print the version and exit"},
    {"--help", "print this help and exit"},
};

}  // namespace

std::string SimOptions::help() {
    std::vector<HelpOption> options = kOptions;
    const std::vector<HelpOption> networked = NetSimOptions::helpOptions();
    // The networked options go in before the last two entries, so --version and --help have to
    // stay last in kOptions for the list to end with them.
    options.insert(options.end() - 2, networked.begin(), networked.end());
    return HelpText::format(
        {"usage: glimmerhull-sim [--frames N] [--pads FILE | --random-pads SEED]",
         "                       [--faults] [--dump FILE|-] [--trace FILE|-] [OPTION]...",
         "       glimmerhull-sim --host [PORT] | --join [HOST[:PORT]] [OPTION]...",
         "       glimmerhull-sim --version | --help"},
        "Plays Glimmerhull without a player: scripted or random pads for a number of frames, then "
        "writes what happened. Text goes to standard error.",
        options);
}

// error has to be empty on entry, since after net.take() a non-empty string is what tells a wrong
// option from a good one. Fields read before a fault stay set, so use the options only when this
// returns true.
bool SimOptions::parse(int argc, char** argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument whatever it looks like: --dump --check takes --check as the
        // file's name, and a lone - passes too. Moving i here makes the loop go on after the
        // value.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = "option " + option + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string text;
        if (option == "--help" || option == "--version") {
            // argc counts the program's name, so 2 means that this option stands alone.
            if (argc != 2) {
                *error = option + " cannot be combined with another option";
                return false;
            }
            (option == "--help" ? showHelp : showVersion) = true;
        } else if (option == "--frames") {
            if (!value(&text)) return false;
            if (!parseCount(text, &frames)) {
                *error = "--frames wants a whole number of frames, not '" + text + "'";
                return false;
            }
        } else if (option == "--dt") {
            if (!value(&text)) return false;
            if (!parseSeconds(text, &dt)) {
                *error = "--dt wants seconds from 0 to 10, not '" + text + "'";
                return false;
            }
        } else if (option == "--pads") {
            if (!value(&padsFile)) return false;
        } else if (option == "--dump") {
            if (!value(&dumpFile)) return false;
        } else if (option == "--trace") {
            if (!value(&traceFile)) return false;
        } else if (option == "--screenshot") {
            if (!value(&screenshotFile)) return false;
        } else if (option == "--wav") {
            if (!value(&wavFile)) return false;
        } else if (option == "--wav-only") {
            if (!value(&wavOnly)) return false;
            bool known = false;
            // The names come from SoundCues, so a new kind is accepted by itself, while the
            // message below and the help list them by hand. The inner i hides the argument index,
            // which keeps its place.
            for (int i = 0; i < SoundCues::kKinds; ++i)
                known = known || wavOnly == SoundCues::kKindNames[i];
            if (!known) {
                *error = "--wav-only wants cows, crunches, hearts, clunks, chimes, ticks or engines, not '" +
                         wavOnly + "'";
                return false;
            }
        } else if (option == "--keyboard") {
            if (!value(&text)) return false;
            if (text != "1" && text != "2") {
                *error = "--keyboard wants 1 or 2 keyboard players, not '" + text + "'";
                return false;
            }
            keyboardPlayers = text[0] - '0';
        } else if (option == "--bots") {
            if (!value(&text)) return false;
            // This is the computer players' own parser, not the parseCount above; the limit of 4
            // is left to it.
            if (!ComputerPlayerArgs::parseCount(text, &bots)) {
                *error = "--bots wants 0 to 4 computer players, not '" + text + "'";
                return false;
            }
        } else if (option == "--bot-level") {
            if (!value(&text)) return false;
            if (!ComputerPlayerArgs::parseLevels(text, &botLevels)) {
                *error =
                    "--bot-level wants easy, normal or hard (or a comma-separated list), not '" + text + "'";
                return false;
            }
            // Kept apart from the levels, since --bot-level normal asks for the default and still
            // has to be refused without --bots.
            botLevelsGiven = true;
        } else if (option == "--bot-seed") {
            if (!value(&text)) return false;
            int64_t seed = 0;
            if (!parseCount(text, &seed)) {
                *error = "--bot-seed wants a whole-number seed, not '" + text + "'";
                return false;
            }
            botSeed = static_cast<uint64_t>(seed);
            botSeedGiven = true;
        } else if (option == "--random-pads-count") {
            if (!value(&text)) return false;
            // Comparing characters admits a single digit: 3 passes, while 03 and 12 are refused.
            if (text.size() != 1 || text[0] < '1' || text[0] > '4') {
                *error = "--random-pads-count wants 1 to 4 pads, not '" + text + "'";
                return false;
            }
            randomPadsCount = text[0] - '0';
            randomPadsCountGiven = true;
        } else if (option == "--no-render") {
            noRender = true;
        } else if (option == "--random-pads") {
            if (!value(&text)) return false;
            int64_t seed = 0;
            if (!parseCount(text, &seed)) {
                *error = "--random-pads wants a whole-number seed, not '" + text + "'";
                return false;
            }
            randomPads = true;
            randomPadsSeed = static_cast<uint64_t>(seed);
        } else if (option == "--faults") {
            faults = true;
        } else if (option == "--match") {
            match = true;
        } else if (option == "--match-points") {
            if (!value(&text)) return false;
            if (!GameMode::parsePoints(text, &matchPoints)) {
                *error = "--match-points wants a whole number from 1 to 99, not '" + text + "'";
                return false;
            }
            matchPointsGiven = true;
        } else if (option == "--until-won") {
            untilWon = true;
        } else if (option == "--check") {
            check = true;
        } else if (option == "--stats") {
            stats = true;
        } else if (option == "--stats-every") {
            if (!value(&text)) return false;
            // parseCount accepts 0, which is no interval, so it is refused here.
            if (!parseCount(text, &statsEvery) || statsEvery == 0) {
                *error = "--stats-every wants a whole number of frames above 0, not '" + text + "'";
                return false;
            }
        } else if (net.take(argc, argv, &i, error)) {
            // take() has already moved i over any value. It returns true for a wrong value too,
            // and only the string tells. As net is asked last, an option of the same name above
            // would win.
            if (!error->empty()) return false;
        } else {
            *error = "unknown option '" + option + "'";
            return false;
        }
    }
    // Comparing the options only after the loop makes their order free: --until-won --match is as
    // good as --match --until-won.
    if (untilWon && !match) {
        *error = "--until-won plays with --match only";
        return false;
    }
    if (matchPointsGiven && !match) {
        *error = "--match-points plays with --match only";
        return false;
    }
    // --bots 0 counts as no --bots here, as nobody is left to take a level or a seed. When both
    // are given, the message names --bot-level.
    if ((botLevelsGiven || botSeedGiven) && bots == 0) {
        *error = std::string(botLevelsGiven ? "--bot-level" : "--bot-seed") + " plays with --bots only";
        return false;
    }
    if (randomPadsCountGiven && !randomPads) {
        *error = "--random-pads-count plays with --random-pads only";
        return false;
    }
    if (faults && !randomPads) {
        *error = "--faults plays with --random-pads only";
        return false;
    }
    // Random pads count as a pad script here, so --garbage is refused with either.
    if (!net.check(!padsFile.empty() || randomPads, error)) return false;
    if (randomPads && !padsFile.empty()) {
        *error = "--pads and --random-pads cannot be used together";
        return false;
    }
    return true;
}

// Call it after parse(), which accepts --match-points only along with --match; a sandbox script
// therefore meets the first refusal below even when points were given. A script that names no mode
// leaves the command line's choice as it is.
bool SimOptions::chooseMode(const PadScript& script, std::string* error) const {
    GameMode mode;
    mode.match = match;
    mode.matchPoints = matchPoints;
    if (!script.mode().empty()) {
        const bool scripted = script.mode() == "match";
        if (match && !scripted) {
            *error = script.sourceName() + " names mode=sandbox, which --match contradicts";
            return false;
        }
        // A script's 0 points means that it names none. With matchPoints=5 in the script,
        // --match-points 5 is accepted and 3 refused. Without the option the script's 5 is taken,
        // as a default contradicts nothing; hence the test of matchPointsGiven.
        if (scripted && matchPointsGiven && script.matchPoints() && script.matchPoints() != matchPoints) {
            *error = script.sourceName() + " names matchPoints=" + std::to_string(script.matchPoints()) +
                     ", which --match-points " + std::to_string(matchPoints) + " contradicts";
            return false;
        }
        mode.match = scripted;
        if (scripted && script.matchPoints()) mode.matchPoints = script.matchPoints();
    }
    // Set only once nothing contradicts, so a refusal leaves the earlier choice standing. When the
    // script alone asks for a match, the option's own match stays false, so read the mode from
    // GameMode::chosen().
    GameMode::chosen() = mode;
    return true;
}
