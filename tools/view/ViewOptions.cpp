/*
 * Reads the asset viewer's arguments into a ViewOptions and holds its usage text. parse goes
 * through the arguments once, checking each value as it is read, and takes the one argument
 * without a leading dash as the file to show. Only after that does it require a file and fill in
 * the frame count that a screenshot needs.
 */
#include "tools/view/ViewOptions.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// Accepts a text only when all of it is one number within the two limits, both included.
// from_chars skips no spaces and takes no plus sign, so " 5" and "+5" fail. `out` may already be
// overwritten when this returns false, which is why callers parse into a local.
bool wholeNumber(const char* text, long low, long high, long* out) {
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, *out);
    return ec == std::errc() && ptr == end && ptr != text && *out >= low && *out <= high;
}

}  // namespace

const char* ViewOptions::usage() {
    return "usage: glimmerhull-view FILE [--list] [--animation NAME] [--armature NAME]\n"
           "                        [--screenshot OUT.png] [--frames N] [--size WxH]\n"
           "                        [--background R,G,B] [--no-fit] [--allow-missing]\n"
           "FILE is a particle file or a texture atlas (.plist), or an armature file (.ExportJson,\n"
           ".json). Without --screenshot the file plays in a window until it is closed (or for\n"
           "--frames N frames).\n";
}

bool ViewOptions::parse(int argc, char** argv, std::string* error) {
    // Moves the caller's index onto the value, so the loop's step then passes over it; null means
    // that the arguments ran out and `error` is set.
    auto value = [&](int* i, const char* option) -> const char* {
        if (*i + 1 >= argc) {
            *error = std::string(option) + " needs a value";
            return nullptr;
        }
        return argv[++*i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* v = nullptr;
        if (arg == "--list") {
            list = true;
        } else if (arg == "--no-fit") {
            fit = false;
        } else if (arg == "--allow-missing") {
            allowMissing = true;
        } else if (arg == "--animation" || arg == "--armature" || arg == "--screenshot") {
            if (!(v = value(&i, arg.c_str()))) return false;
            // An empty name is refused because the fields use empty for not given: it would
            // silently pick the first armature or drop the screenshot.
            if (!*v) {
                *error = arg + " needs a value";
                return false;
            }
            (arg == "--animation" ? animation : arg == "--armature" ? armature : screenshotFile) = v;
        } else if (arg == "--frames") {
            if (!(v = value(&i, "--frames"))) return false;
            long n = 0;
            if (!wholeNumber(v, 0, 1000000, &n)) {
                *error = "--frames '" + std::string(v) + "' is not a whole number from 0 to 1000000";
                return false;
            }
            frames = static_cast<int>(n);
        } else if (arg == "--size") {
            if (!(v = value(&i, "--size"))) return false;
            const char* x = std::strchr(v, 'x');
            long w = 0, h = 0;
            // The text is split at the first x: "640x480" gives "640" and "480". With "640x480x2"
            // the second part is "480x2", which wholeNumber refuses.
            const std::string first = x ? std::string(v, x) : std::string();
            if (!x || !wholeNumber(first.c_str(), 16, 8192, &w) || !wholeNumber(x + 1, 16, 8192, &h)) {
                *error = "--size '" + std::string(v) + "' is not WIDTHxHEIGHT with sides from 16 to 8192";
                return false;
            }
            width = static_cast<int>(w);
            height = static_cast<int>(h);
        } else if (arg == "--background") {
            if (!(v = value(&i, "--background"))) return false;
            std::string rest = v;
            for (int c = 0; c < 3; ++c) {
                const size_t comma = rest.find(',');
                // The first two values end at a comma and the third takes all that is left, so in
                // "1,2,3,4" the last part is "3,4" and fails.
                const std::string part = c < 2 ? rest.substr(0, comma) : rest;
                long n = 0;
                if ((c < 2 && comma == std::string::npos) || !wholeNumber(part.c_str(), 0, 255, &n)) {
                    *error = "--background '" + std::string(v) + "' is not R,G,B with values from 0 to 255";
                    return false;
                }
                background[c] = static_cast<unsigned char>(n);
                if (c < 2) rest = rest.substr(comma + 1);
            }
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option '" + arg + "'";
            return false;
        } else if (file.empty()) {
            file = arg;
        } else {
            *error = "more than one file given ('" + file + "' and '" + arg + "')";
            return false;
        }
    }
    if (file.empty()) {
        *error = "no file given";
        return false;
    }
    // -1 still means not given here, so an explicit --frames 0 is kept. The default of 60 updates
    // is one second of play.
    if (!screenshotFile.empty() && frames < 0) frames = 60;
    return true;
}
