// glimmerhull-sim-compare: compares what two simulator runs wrote, to check that two builds (Linux and
// Windows) play the same game.
//
//   glimmerhull-sim-compare [--tolerance X] A.json B.json   states (a --dump, or a --trace of one per line)
//   glimmerhull-sim-compare --images A.png B.png            screenshots, pixel by pixel
//
// States match when they have the same keys, strings, flags and whole numbers, and their positions,
// angles and velocities (linear and angular) differ by at most X (default 0: equal). Line endings do
// not matter. It prints one line: the first frame that differs at all and where, the largest difference
// in the tolerant numbers, and the verdict. Exit codes: 0 the runs match, 1 they do not, 2 bad use or an
// unreadable file.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

/// The keys whose numbers may differ within the tolerance: what the physics integrates.
bool isTolerant(const std::string& key) {
    return key == "position" || key == "angle" || key == "velocity" || key == "angularVelocity";
}

struct Findings {
    /// Path of the first difference of any size, empty when none.
    std::string first;
    /// Path of the first difference that the tolerance does not forgive, empty when none.
    std::string beyond;
    double largest = 0;
};

std::string shown(const json& value) {
    std::string text = value.dump();
    return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

void compare(const json& a, const json& b, const std::string& path, bool tolerant, double tolerance,
             Findings* found) {
    auto differ = [&](bool forgiven) {
        const std::string where = path + ": " + shown(a) + " vs " + shown(b);
        if (found->first.empty()) found->first = where;
        if (!forgiven && found->beyond.empty()) found->beyond = where;
    };
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        if (x == y) return;
        const double gap = std::fabs(x - y);
        if (tolerant) found->largest = std::max(found->largest, gap);
        differ(tolerant && gap <= tolerance);
        return;
    }
    if (a.type() != b.type()) return differ(false);
    if (a.is_object()) {
        auto ia = a.begin(), ib = b.begin();
        for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
            if (ia.key() != ib.key()) return differ(false);
            compare(ia.value(), ib.value(), path + "." + ia.key(), tolerant || isTolerant(ia.key()),
                    tolerance, found);
        }
        if (ia != a.end() || ib != b.end()) differ(false);
        return;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return differ(false);
        for (size_t i = 0; i < a.size(); ++i)
            compare(a[i], b[i], path + "[" + std::to_string(i) + "]", tolerant, tolerance, found);
        return;
    }
    if (a != b) differ(false);
}

/// The states in `file`: one JSON document, or one per line. False with a message when unreadable.
bool readStates(const char* file, std::vector<json>* states, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = std::string(file) + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    json whole = json::parse(all, nullptr, false);
    if (!whole.is_discarded()) {
        states->push_back(std::move(whole));
        return true;
    }
    std::istringstream lines(all);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        json state = json::parse(line, nullptr, false);
        if (state.is_discarded()) {
            *error = std::string(file) + ":" + std::to_string(number) + ": not a JSON state";
            return false;
        }
        states->push_back(std::move(state));
    }
    if (states->empty()) {
        *error = std::string(file) + ": holds no state";
        return false;
    }
    return true;
}

int compareStates(const char* fileA, const char* fileB, double tolerance) {
    std::vector<json> a, b;
    std::string error;
    if (!readStates(fileA, &a, &error) || !readStates(fileB, &b, &error)) {
        std::fprintf(stderr, "glimmerhull-sim-compare: %s\n", error.c_str());
        return 2;
    }
    std::string firstDifference, beyond;
    double largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        Findings found;
        compare(a[i], b[i], "", false, tolerance, &found);
        largest = std::max(largest, found.largest);
        const std::string frame =
            "frame " + (a[i].contains("frame") ? a[i]["frame"].dump() : std::to_string(i));
        if (firstDifference.empty() && !found.first.empty()) firstDifference = frame + " " + found.first;
        if (beyond.empty() && !found.beyond.empty()) beyond = frame + " " + found.beyond;
    }
    if (a.size() != b.size() && beyond.empty())
        beyond = std::to_string(a.size()) + " states vs " + std::to_string(b.size());
    std::printf(
        "%zu states; first difference: %s; largest difference in positions, angles and velocities: "
        "%.3g; %s\n",
        std::min(a.size(), b.size()), firstDifference.empty() ? "none" : firstDifference.c_str(), largest,
        beyond.empty() ? "the runs match" : ("beyond the tolerance: " + beyond).c_str());
    return beyond.empty() ? 0 : 1;
}

int compareImages(const char* fileA, const char* fileB) {
    SDL_Surface* loaded[2] = {IMG_Load(fileA), IMG_Load(fileB)};
    SDL_Surface* image[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        if (!loaded[i]) {
            std::fprintf(stderr, "glimmerhull-sim-compare: %s: not a readable image (%s)\n",
                         i ? fileB : fileA, IMG_GetError());
            return 2;
        }
        image[i] = SDL_ConvertSurfaceFormat(loaded[i], SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded[i]);
    }
    int code = 2;
    if (image[0] && image[1]) {
        if (image[0]->w != image[1]->w || image[0]->h != image[1]->h) {
            std::printf("images of %dx%d and %dx%d pixels\n", image[0]->w, image[0]->h, image[1]->w,
                        image[1]->h);
            code = 1;
        } else {
            long differing = 0;
            for (int y = 0; y < image[0]->h; ++y) {
                const auto* ra = static_cast<const Uint8*>(image[0]->pixels) + y * image[0]->pitch;
                const auto* rb = static_cast<const Uint8*>(image[1]->pixels) + y * image[1]->pitch;
                for (int x = 0; x < image[0]->w; ++x)
                    differing += std::memcmp(ra + 4 * x, rb + 4 * x, 4) != 0;
            }
            std::printf("%dx%d pixels, %ld differ\n", image[0]->w, image[0]->h, differing);
            code = differing ? 1 : 0;
        }
    }
    SDL_FreeSurface(image[0]);
    SDL_FreeSurface(image[1]);
    return code;
}

const char kUsage[] =
    "usage: glimmerhull-sim-compare [--tolerance X] A.json B.json\n"
    "       glimmerhull-sim-compare --images A.png B.png\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> files;
    double tolerance = 0;
    bool images = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--images") {
            images = true;
        } else if (arg == "--tolerance" && i + 1 < argc) {
            char* end = nullptr;
            tolerance = std::strtod(argv[++i], &end);
            if (*end || !(tolerance >= 0) || !std::isfinite(tolerance)) {
                std::fprintf(stderr, "glimmerhull-sim-compare: --tolerance '%s' is not a number >= 0\n%s",
                             argv[i], kUsage);
                return 2;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "glimmerhull-sim-compare: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "glimmerhull-sim-compare: two files to compare are needed\n%s", kUsage);
        return 2;
    }
    return images ? compareImages(files[0], files[1]) : compareStates(files[0], files[1], tolerance);
}
