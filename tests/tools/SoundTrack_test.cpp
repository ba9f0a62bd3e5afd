// The sound of a run: a scripted shot puts the moo into the frames after the shot, panned towards the
// shooter, and pressing M gives silence; the simulator's --wav refuses a file it cannot write.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/Limiter.h"
#include "fixtures/GameTest.h"
#include "tests/support/KeyPress.h"
#include "tests/support/Loudness.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using cocos2d::AudioEngine;

/// Sample frames of sound per frame update at 60 frames a second.
constexpr size_t kPerFrame = AudioEngine::kSampleRate / 60;

// Two ships as in every two-pad game; at frame 306 player 2 moves the cursor to the cannon right of its
// heart, picks it at 307 and puts it into group B at 308, holding B, so that it fires at frame 309.
const char* const kShot =
    "0 0 connect\n0 1 connect\n306 1 +RIGHT\n307 1 -RIGHT +LB\n308 1 -LB +B\n310 1 -B\n";
// The same without B: the cannon is picked and dropped, nothing fires.
const char* const kNoShot = "0 0 connect\n0 1 connect\n306 1 +RIGHT\n307 1 -RIGHT +LB\n308 1 -LB\n";
constexpr int kShotFrame = 309;
constexpr int kFrames = 360;

/// The interleaved samples of a 16-bit stereo WAV file at kSampleRate, read through SDL.
std::vector<int16_t> readWav(const fs::path& path) {
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.u8string().c_str(), &wav, &data, &length)) {
        ADD_FAILURE() << path << ": " << SDL_GetError();
        return {};
    }
    EXPECT_EQ(wav.freq, AudioEngine::kSampleRate);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.format, AUDIO_S16LSB);
    std::vector<int16_t> samples(reinterpret_cast<int16_t*>(data),
                                 reinterpret_cast<int16_t*>(data) + length / 2);
    SDL_FreeWAV(data);
    return samples;
}

class SoundTrack : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::u8path(testsupport::makeTempFolder("glimmerhull-sound"));
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { fs::remove_all(folder_); }

    /// Runs the simulator on `pads` with --wav and returns the samples; `err` gets its standard error.
    std::vector<int16_t> simulate(const std::string& name, const std::string& pads,
                                  std::string* err = nullptr, int frames = kFrames,
                                  const std::string& more = "") {
        const fs::path script = folder_ / (name + ".pads"), wav = folder_ / (name + ".wav"),
                       errFile = folder_ / (name + ".err");
        std::ofstream(script) << pads;
        const std::string args = "--pads " + testsupport::quoted(script.u8string()) + " --frames " +
                                 std::to_string(frames) + " --no-render --wav " +
                                 testsupport::quoted(wav.u8string()) + more;
        const int code = testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_SIM, args, "",
                                                 errFile.u8string());
        EXPECT_EQ(code, 0) << args;
        if (err) *err = std::string(std::istreambuf_iterator<char>(std::ifstream(errFile).rdbuf()), {});
        return readWav(wav);
    }

    /// Runs the simulator with `args` and --wav and returns the samples.
    std::vector<int16_t> simulateWith(const std::string& name, const std::string& args) {
        const fs::path wav = folder_ / (name + ".wav");
        const std::string all = args + " --no-render --wav " + testsupport::quoted(wav.u8string());
        const int code = testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_SIM, all, "",
                                                 (folder_ / (name + ".err")).u8string());
        EXPECT_EQ(code, 0) << all;
        return readWav(wav);
    }

    fs::path folder_;
};

TEST_F(SoundTrack, AScriptedShotMoosInTheFramesAfterItPannedTowardsTheShooter) {
    const std::vector<int16_t> shot = simulate("shot", kShot);
    const std::vector<int16_t> quiet = simulate("quiet", kNoShot);
    ASSERT_EQ(shot.size(), kFrames * kPerFrame * 2);
    ASSERT_EQ(quiet.size(), shot.size());
    // Both games sound alike (the ships' chimes) until the shot; the moo is all that differs after it.
    size_t first = shot.size(), last = 0;
    double left = 0.0, right = 0.0;
    for (size_t i = 0; i < shot.size(); ++i) {
        const int difference = shot[i] - quiet[i];
        if (difference == 0) continue;
        first = std::min(first, i / 2);
        last = std::max(last, i / 2);
        (i % 2 ? right : left) += std::abs(difference);
    }
    const size_t shotStart = (kShotFrame - 1) * kPerFrame;
    EXPECT_GE(first, shotStart) << "nothing sounds before the frame that fires";
    EXPECT_LT(first, shotStart + 32) << "the moo starts with the shot's frame";
    const size_t mooLength = static_cast<size_t>(0.75 * AudioEngine::kSampleRate);
    EXPECT_GT(last, shotStart + mooLength * 9 / 10) << "the whole moo is there";
    EXPECT_LT(last, shotStart + mooLength) << "and nothing after it";
    // The ship spawned in the window's lower-left square (x at most 400 of 1280 points, a pan of -0.375 or
    // further left): the moo comes from the left, at least 1.3 times as strong there as on the right.
    EXPECT_GT(left, 1.3 * right);

    // The sound is silence before the first ship: nothing happens in the first 300 frames.
    for (size_t i = 0; i < 299 * kPerFrame * 2; ++i)
        ASSERT_EQ(shot[i], 0) << "sample frame " << i / 2;
}

TEST_F(SoundTrack, ASelfDestructCrunchesItsHeartWhereItBlewAndNothingElseDoes) {
    // Player 2 holds START from frame 320: its 120th held frame, 439, blows its heart up at once; the
    // heart never waits in the destruction queue. Only the hearts' voices are heard in the file.
    const std::string blast = std::string(kShot) + "320 1 +START\n460 1 -START\n";
    constexpr int kBlastFrame = 439, kFrames = 520;
    const struct Case {
        const char* what;
        std::string pads;
        bool crunch;
    } cases[] = {{"a self-destruct", blast, true},
                 {"START held too briefly", std::string(kShot) + "320 1 +START\n400 1 -START\n", false}};
    for (const Case& c : cases) {
        const std::vector<int16_t> hearts =
            simulate("hearts", c.pads, nullptr, kFrames, " --wav-only hearts");
        ASSERT_EQ(hearts.size(), static_cast<size_t>(kFrames) * kPerFrame * 2) << c.what;
        size_t first = hearts.size(), last = 0;
        double left = 0.0, right = 0.0;
        for (size_t i = 0; i < hearts.size(); ++i) {
            if (hearts[i] == 0) continue;
            first = std::min(first, i / 2);
            last = std::max(last, i / 2);
            (i % 2 ? right : left) += std::abs(hearts[i]);
        }
        if (!c.crunch) {
            EXPECT_EQ(first, hearts.size()) << c.what << ": no heart's crunch";
            continue;
        }
        const size_t blastStart = (kBlastFrame - 1) * kPerFrame;
        EXPECT_GE(first, blastStart) << c.what << ": nothing before the blast";
        EXPECT_LT(first, blastStart + 32) << c.what << ": the crunch starts with the blast's frame";
        const size_t crunchLength = static_cast<size_t>(0.7 * AudioEngine::kSampleRate);
        EXPECT_GT(last, blastStart + crunchLength * 9 / 10) << c.what << ": the whole heart's crunch";
        EXPECT_GT(left, right) << c.what << ": from the ship's side, the window's lower left";
    }
}

// Firing engines rumble: random pads fire theirs often once the ships are there, and the engines' sound
// alone is silent before the first ship and not after it.
TEST_F(SoundTrack, FiringEnginesRumbleOnceTheShipsAreThere) {
    const std::vector<int16_t> engines =
        simulateWith("engines", "--random-pads 1 --frames 900 --wav-only engines");
    ASSERT_EQ(engines.size(), 900 * kPerFrame * 2);
    const size_t firstShip = 299 * kPerFrame * 2;
    const auto loud = [&](size_t from, size_t to) {
        return std::count_if(engines.begin() + static_cast<long>(from),
                             engines.begin() + static_cast<long>(to),
                             [](int16_t sample) { return sample != 0; });
    };
    EXPECT_EQ(loud(0, firstShip), 0) << "samples sounding before the first ship";
    EXPECT_GT(loud(firstShip, engines.size()), static_cast<long>(AudioEngine::kSampleRate))
        << "samples sounding in the ten seconds with ships";
}

TEST_F(SoundTrack, AFourPlayerFightHasNoSampleAtFullScale) {
    // Four ships chime together at frame 300, then each fires what it put beside its heart.
    const std::string fight =
        "0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n305 0 +LEFT\n305 1 +RIGHT\n305 2 +UP\n"
        "305 3 +DOWN\n306 0 -LEFT +LB\n306 1 -RIGHT +LB\n306 2 -UP +LB\n306 3 -DOWN +LB\n307 0 -LB +B\n"
        "307 1 -LB +A\n307 2 -LB +A\n307 3 -LB +A\n320 1 +START\n";
    const std::vector<int16_t> samples = simulate("fight", fight);
    ASSERT_EQ(samples.size(), kFrames * kPerFrame * 2);
    int loudest = 0, clipped = 0;
    for (int16_t s : samples) {
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        clipped += s == 32767 || s == -32768;
    }
    EXPECT_EQ(clipped, 0) << "samples at full scale";
    EXPECT_LE(loudest, cocos2d::Limiter().ceilingValue()) << "the limiter's ceiling, -1 dBFS";
    EXPECT_GT(loudest, 8000) << "and the fight is heard";
}

TEST(SoundLoudness, ASineMeasuresAsTheStandardSaysAndTheGatesLeaveOutSilenceAndWhispers) {
    // A 1 kHz sine in both channels reads its level in dBFS as LUFS: -20 for an amplitude of 0.1.
    const int rate = AudioEngine::kSampleRate;
    auto sine = [&](double amplitude, double seconds, std::vector<int16_t>* out) {
        for (int i = 0; i < static_cast<int>(seconds * rate); ++i) {
            const auto v = static_cast<int16_t>(
                std::lround(32768.0 * amplitude * std::sin(2 * 3.14159265358979 * 1000.0 * i / rate)));
            out->insert(out->end(), {v, v});
        }
    };
    std::vector<int16_t> tone;
    sine(0.1, 5.0, &tone);
    EXPECT_NEAR(testsupport::integratedLoudness(tone, rate), -20.0, 0.1) << "a tone alone";
    std::vector<int16_t> gaps = tone;
    gaps.insert(gaps.end(), static_cast<size_t>(10 * rate) * 2, 0);
    sine(0.001, 5.0, &gaps);  // -60: under the relative gate
    EXPECT_NEAR(testsupport::integratedLoudness(gaps, rate), -20.0, 0.2) << "with silence and a whisper";
    std::vector<int16_t> louder;
    sine(0.2, 5.0, &louder);
    EXPECT_NEAR(testsupport::integratedLoudness(louder, rate), -20.0 + 20.0 * std::log10(2.0), 0.1)
        << "6 dB up";
    EXPECT_EQ(testsupport::integratedLoudness(std::vector<int16_t>(rate * 2, 0), rate), -70.0) << "silence";
}

// The mix holds its loudness in a real fight: four and two computer players for two minutes, in the
// sandbox and in a match, and a minute of random pads, all within 2 LU of -16 LUFS, no sample at full
// scale.
TEST_F(SoundTrack, FightsAndRandomPadsSitWithinTwoOfMinus16Lufs) {
    const struct Case {
        const char* what;
        const char* args;
    } cases[] = {
        {"four computer players", "--bots 4 --frames 7200"},
        {"four computer players in a match", "--bots 4 --match --frames 7200"},
        {"two computer players", "--bots 2 --frames 7200"},
        {"two hard computer players", "--bots 2 --bot-level hard,hard --frames 7200"},
        {"two hard computer players in a match", "--bots 2 --bot-level hard,hard --match --frames 7200"},
        {"a minute of random pads", "--random-pads 7 --frames 3600"}};
    for (const Case& c : cases) {
        const std::vector<int16_t> samples = simulateWith("fight", c.args);
        ASSERT_FALSE(samples.empty()) << c.what;
        const double lufs = testsupport::integratedLoudness(samples, AudioEngine::kSampleRate);
        EXPECT_GE(lufs, -18.0) << c.what;
        EXPECT_LE(lufs, -14.0) << c.what;
        int loudest = 0;
        for (int16_t s : samples)
            loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        EXPECT_LE(loudest, cocos2d::Limiter().ceilingValue()) << c.what << ": the limiter's ceiling";
    }
}

// The ships' rumbles share one level: four ships firing their engines through a fight sound about as
// loud as two (each alone would add 3 dB with twice the ships), so that a crowded fight's engines do not
// bury its other sounds.
TEST_F(SoundTrack, FourShipsRumbleAboutAsLoudAsTwo) {
    const std::vector<int16_t> four = simulateWith("four", "--bots 4 --frames 7200 --wav-only engines");
    const std::vector<int16_t> two = simulateWith("two", "--bots 2 --frames 7200 --wav-only engines");
    ASSERT_FALSE(four.empty());
    ASSERT_FALSE(two.empty());
    const double fourLufs = testsupport::integratedLoudness(four, AudioEngine::kSampleRate),
                 twoLufs = testsupport::integratedLoudness(two, AudioEngine::kSampleRate);
    EXPECT_GT(twoLufs, -30.0) << "two ships' engines are heard";
    EXPECT_LT(std::fabs(fourLufs - twoLufs), 1.5)
        << "four ships' engines " << fourLufs << " LUFS, two ships' " << twoLufs << " LUFS";
}

TEST(SoundLimiter, NoSampleLeavesAboveTheCeilingAndQuietSoundPassesUnchanged) {
    struct Case {
        const char* what;
        int32_t left, right;
        bool limited;
    } cases[] = {{"quiet", 1000, -2000, false},
                 {"just under the ceiling", 29000, 0, false},
                 {"four voices at full scale", 4 * 32767, -4 * 32767, true},
                 {"one side far over", 200000, 10, true}};
    for (const Case& c : cases) {
        cocos2d::Limiter limiter;
        std::vector<int32_t> in;
        for (int i = 0; i < 64; ++i)
            in.insert(in.end(), {c.left, c.right});
        std::vector<int16_t> out(in.size());
        limiter.process(in.data(), out.data(), 64);
        for (size_t i = 0; i < out.size(); ++i) {
            ASSERT_LE(std::abs(static_cast<int>(out[i])), limiter.ceilingValue())
                << c.what << ", sample " << i;
            if (!c.limited) ASSERT_EQ(out[i], in[i]) << c.what << ", sample " << i;
        }
        if (c.limited) {
            EXPECT_LT(limiter.gain(), 1.0f) << c.what;
            const int last = std::max(std::abs(static_cast<int>(out[out.size() - 2])),
                                      std::abs(static_cast<int>(out.back())));
            EXPECT_GE(last, limiter.ceilingValue() - 1) << c.what << " stays as loud as it may";
        }
    }
}

TEST_F(SoundTrack, AFileThatCannotBeWrittenIsNamed) {
    const fs::path wav = folder_ / "no-such-folder" / "out.wav";
    const fs::path err = folder_ / "err.txt";
    const int code = testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_SIM,
                                             "--frames 1 --wav " + testsupport::quoted(wav.u8string()), "",
                                             err.u8string());
    EXPECT_NE(code, 0);
    const std::string message(std::istreambuf_iterator<char>(std::ifstream(err).rdbuf()), {});
    EXPECT_NE(message.find(wav.u8string()), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

/// The game in this process with the audio engine's null output, its sound pulled after every frame.
class MutedGame : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(AudioEngine::getInstance()->open(AudioEngine::Output::Null));
    }
    /// Runs to frame kFrames and returns the loudest sample heard.
    int loudestUntilTheEnd() {
        std::vector<int16_t> samples;
        samples.reserve(kPerFrame * 2);
        int loudest = 0;
        while (frame() < kFrames) {
            step();
            samples.clear();
            AudioEngine::getInstance()->mixNull(static_cast<int>(kPerFrame), &samples);
            for (int16_t s : samples)
                loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        }
        return loudest;
    }
    void pressM() { testsupport::pressKey(SDLK_m); }
};

TEST_F(MutedGame, PressingMSilencesTheGame) {
    launch(kShot);
    step(kShotFrame - 2);
    pressM();
    EXPECT_TRUE(AudioEngine::getInstance()->isMuted());
    EXPECT_EQ(loudestUntilTheEnd(), 0) << "the shot's moo is not heard";
}

TEST_F(MutedGame, PressingMAgainBringsTheSoundBack) {
    launch(kShot);
    pressM();
    pressM();
    EXPECT_FALSE(AudioEngine::getInstance()->isMuted());
    EXPECT_GT(loudestUntilTheEnd(), 1000) << "the chimes and the moo are heard";
}

}  // namespace
