// make_sounds: synthesises the game's sound effects into sounds/ of the folder named by its one argument
// (normally Resources/), as 16-bit mono WAV files at 22050 Hz (the mixer converts them on loading):
//   moo.wav            a cow leaving a cannon: a nasal "mmm-ooo" whose pitch rises and falls, 0.75 s
//   crunch.wav         a part breaking: a short burst of crackling, filtered noise, 0.3 s
//   crunch_heart.wav   a heart breaking: darker, longer crackle over a falling boom, 0.7 s
//   clunk.wav          a part docking: a dull metallic knock, 0.2 s
//   engine_loop.wav    engines thrusting: a rumble of exactly 0.5 s that loops without a seam
//   chime.wav          a ship appearing: two bell notes a fifth apart, 0.9 s
//   tick_01.wav ... tick_11.wav   the self-destruct's count: short ticks a semitone apart, rising
//
// Every sound is made from sines and a fixed noise sequence, so each run writes the same bytes. After
// writing, each file is read back through SDL and compared sample by sample; any fault is reported on
// standard error and the program exits non-zero.

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/audio/WavWriter.h"

namespace {

const char* const kProgram = "make_sounds";
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

/// A fixed white-noise sequence in -1..1 (a linear congruential generator of its own).
class Noise {
public:
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    uint32_t state_ = 12345u;
};

int count(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

/// A one-pole low-pass filter's coefficient for `cutoff` hertz.
double lowPass(double cutoff) {
    return 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
}

/// Scales `s` so that its loudest sample is `peak`.
void normalise(Samples& s, double peak) {
    double most = 0.0;
    for (double v : s)
        most = std::max(most, std::fabs(v));
    if (most > 0.0)
        for (double& v : s)
            v *= peak / most;
}

/// Fades in over `attack` and out over `release` seconds.
void fade(Samples& s, double attack, double release) {
    const int a = count(attack), r = count(release), n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        double g = 1.0;
        if (i < a) g = static_cast<double>(i) / a;
        if (i > n - r) g = std::min(g, static_cast<double>(n - i) / r);
        s[static_cast<size_t>(i)] *= g;
    }
}

Samples moo() {
    const double length = 0.75;
    Samples s(static_cast<size_t>(count(length)));
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / length;
        // Up and down like a lowing cow, with a slow waver.
        const double pitch =
            (118.0 + 62.0 * std::sin(kPi * u) - 18.0 * u) * (1.0 + 0.02 * std::sin(2 * kPi * 5.5 * t));
        phase += 2 * kPi * pitch / kRate;
        // Harmonics weighted by the formants of an "oo"; the first tenth is a closed-mouth "m".
        const double mouth = std::min(1.0, u / 0.16);
        double v = 0.0;
        for (int k = 1; k <= 14; ++k) {
            const double f = k * pitch;
            const double formant = std::exp(-std::pow((f - 330.0) / 180.0, 2)) +
                                   0.55 * mouth * std::exp(-std::pow((f - 850.0) / 260.0, 2)) + 0.04;
            v += formant / k * std::sin(k * phase);
        }
        s[i] = v;
    }
    fade(s, 0.08, 0.22);
    normalise(s, 0.9);
    return s;
}

/// Crackling noise: a filtered burst with a sprinkle of sharp cracks, decaying with `decay` seconds.
Samples crackle(double length, double cutoff, double decay, Noise& noise) {
    Samples s(static_cast<size_t>(count(length)));
    const double a = lowPass(cutoff);
    double low = 0.0, crack = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        low += a * (noise.next() - low);
        if (noise.next() > 0.985) crack = noise.next();  // a new crack now and then
        crack *= 0.93;
        s[i] = (low * 2.5 + crack) * std::exp(-t / decay);
    }
    return s;
}

Samples crunch() {
    Noise noise;
    Samples s = crackle(0.3, 3200.0, 0.06, noise);
    fade(s, 0.002, 0.05);
    normalise(s, 0.85);
    return s;
}

Samples heartCrunch() {
    Noise noise;
    Samples s = crackle(0.7, 1300.0, 0.18, noise);
    double phase = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += 2 * kPi * (58.0 - 20.0 * t) / kRate;  // a boom sinking in pitch
        s[i] += 1.4 * std::sin(phase) * std::exp(-t / 0.25);
    }
    fade(s, 0.002, 0.12);
    normalise(s, 0.95);
    return s;
}

Samples clunk() {
    Noise noise;
    Samples s(static_cast<size_t>(count(0.2)));
    const double partials[][3] = {{190.0, 1.0, 0.045}, {470.0, 0.6, 0.03}, {830.0, 0.35, 0.018}};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (const auto& p : partials)
            v += p[1] * std::sin(2 * kPi * p[0] * t) * std::exp(-t / p[2]);
        if (t < 0.005) v += 0.5 * noise.next() * (1.0 - t / 0.005);  // the knock's click
        s[i] = v;
    }
    fade(s, 0.001, 0.03);
    normalise(s, 0.8);
    return s;
}

/// 0.5 s whose end runs into its start: every tone completes whole cycles and the filtered noise is
/// taken from a second pass over the same sequence, when the filter has forgotten where it began.
Samples engineLoop() {
    const int n = count(0.5);
    Noise noise;
    std::vector<double> white(static_cast<size_t>(n));
    for (double& v : white)
        v = noise.next();
    const double a = lowPass(420.0);
    double low = 0.0;
    for (int pass = 0; pass < 2; ++pass)
        for (double v : white)
            low += a * (v - low);
    Samples s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        low += a * (white[static_cast<size_t>(i)] - low);
        const double t = static_cast<double>(i) / kRate;
        double saw = 0.0;
        for (int k = 1; k <= 8; ++k)
            saw += std::sin(2 * kPi * 56.0 * k * t) / k;  // 28 whole cycles in 0.5 s
        s[static_cast<size_t>(i)] = 0.5 * saw + 3.0 * low + 0.3 * std::sin(2 * kPi * 112.0 * t);
    }
    normalise(s, 0.6);
    return s;
}

Samples chime() {
    Samples s(static_cast<size_t>(count(0.9)));
    const double notes[][2] = {{1046.5, 0.0}, {1568.0, 0.12}};  // C6, then G6
    const double partials[][2] = {{1.0, 1.0}, {2.0, 0.4}, {3.01, 0.15}, {4.2, 0.1}};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (const auto& note : notes) {
            const double u = t - note[1];
            if (u < 0.0) continue;
            const double attack = std::min(1.0, u / 0.003);
            for (const auto& p : partials)
                v += attack * p[1] * std::sin(2 * kPi * note[0] * p[0] * u) * std::exp(-u * p[0] / 0.35);
        }
        s[i] = v;
    }
    fade(s, 0.0, 0.1);
    normalise(s, 0.7);
    return s;
}

/// Tick `step` of the count (1..11): a semitone above the one before.
Samples tick(int step) {
    Samples s(static_cast<size_t>(count(0.05)));
    const double f = 660.0 * std::pow(2.0, (step - 1) / 12.0);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        s[i] = (std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * 3 * f * t)) * std::exp(-t / 0.012);
    }
    fade(s, 0.001, 0.01);
    normalise(s, 0.8);
    return s;
}

std::vector<int16_t> toPcm(const Samples& s) {
    std::vector<int16_t> pcm(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(s[i], -1.0, 1.0) * 32767.0));
    return pcm;
}

bool writeAndCheck(const std::filesystem::path& path, const Samples& sound) {
    const std::vector<int16_t> pcm = toPcm(sound);
    cocos2d::WavWriter writer;
    if (!writer.open(path.u8string(), 1, kRate) || !writer.write(pcm.data(), pcm.size()) || !writer.close()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, writer.error().c_str());
        return false;
    }
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.u8string().c_str(), &wav, &data, &length)) {
        std::fprintf(stderr, "%s: %s does not read back: %s\n", kProgram, path.u8string().c_str(),
                     SDL_GetError());
        return false;
    }
    const bool same = wav.freq == kRate && wav.channels == 1 && wav.format == AUDIO_S16LSB &&
                      length == pcm.size() * 2 &&
                      std::equal(pcm.begin(), pcm.end(), reinterpret_cast<const int16_t*>(data));
    SDL_FreeWAV(data);
    if (!same) {
        std::fprintf(stderr, "%s: %s reads back different from what was written\n", kProgram,
                     path.u8string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER (normally Resources/)\n", kProgram);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::u8path(argv[1]) / "sounds";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "%s: cannot use output folder '%s': %s\n", kProgram, folder.u8string().c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }
    struct Sound {
        std::string name;
        std::function<Samples()> make;
    };
    std::vector<Sound> sounds = {
        {"moo.wav", moo},     {"crunch.wav", crunch},          {"crunch_heart.wav", heartCrunch},
        {"clunk.wav", clunk}, {"engine_loop.wav", engineLoop}, {"chime.wav", chime}};
    for (int step = 1; step <= 11; ++step) {
        char name[32];
        std::snprintf(name, sizeof name, "tick_%02d.wav", step);
        sounds.push_back({name, [step] { return tick(step); }});
    }
    for (const Sound& sound : sounds) {
        if (!writeAndCheck(folder / sound.name, sound.make())) return 1;
    }
    std::printf("%s: wrote %zu sounds into %s\n", kProgram, sounds.size(), folder.u8string().c_str());
    return 0;
}
