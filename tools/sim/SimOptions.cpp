#include "tools/sim/SimOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "game/GameMode.h"
#include "xinput/PadScript.h"

namespace {

bool parseCount(const std::string& text, int64_t* out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end != '\0') return false;
    *out = value;
    return true;
}

bool parseSeconds(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    if (errno || *end != '\0' || !std::isfinite(value) || value < 0.0f || value > 10.0f) return false;
    *out = value;
    return true;
}

}  // namespace

const char* SimOptions::usage() {
    return "usage: glimmerhull-sim [--frames N] [--pads FILE] [--dt SECONDS] [--dump FILE|-] [--trace "
           "FILE|-]\n"
           "                       [--screenshot FILE] [--no-render] [--check] [--stats] [--stats-every N]\n"
           "                       [--random-pads SEED [--faults]] [--wav FILE] [--match [--match-points "
           "N]]\n";
}

bool SimOptions::parse(int argc, char** argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = "option " + option + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string text;
        if (option == "--frames") {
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
        } else if (option == "--check") {
            check = true;
        } else if (option == "--stats") {
            stats = true;
        } else if (option == "--stats-every") {
            if (!value(&text)) return false;
            if (!parseCount(text, &statsEvery) || statsEvery == 0) {
                *error = "--stats-every wants a whole number of frames above 0, not '" + text + "'";
                return false;
            }
        } else if (net.take(argc, argv, &i, error)) {
            if (!error->empty()) return false;
        } else {
            *error = "unknown option '" + option + "'";
            return false;
        }
    }
    if (matchPointsGiven && !match) {
        *error = "--match-points plays with --match only";
        return false;
    }
    if (faults && !randomPads) {
        *error = "--faults plays with --random-pads only";
        return false;
    }
    if (!net.check(!padsFile.empty() || randomPads, error)) return false;
    if (randomPads && !padsFile.empty()) {
        *error = "--pads and --random-pads cannot be used together";
        return false;
    }
    return true;
}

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
        if (scripted && matchPointsGiven && script.matchPoints() && script.matchPoints() != matchPoints) {
            *error = script.sourceName() + " names matchPoints=" + std::to_string(script.matchPoints()) +
                     ", which --match-points " + std::to_string(matchPoints) + " contradicts";
            return false;
        }
        mode.match = scripted;
        if (scripted && script.matchPoints()) mode.matchPoints = script.matchPoints();
    }
    GameMode::chosen() = mode;
    return true;
}
