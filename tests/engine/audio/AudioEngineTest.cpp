// The audio engine on its null output: what a group's voices let through, how pan and volume shape the
// mix, loops, stops and muting, and the one line a bad sound file gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace {

using cocos2d::AudioEngine;

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = AudioEngine::getInstance();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
        // output or a loaded clunk.
        ASSERT_TRUE(audio->open(AudioEngine::Output::Null));
        clunk = audio->preload("sounds/clunk.wav");
        ASSERT_GE(clunk, 0);
    }
    // The instance is shared and a known group name gives back its existing group. "knocks" has 2
    // voices in one test and 1 in another, so the engine has to end in between.
    void TearDown() override { AudioEngine::end(); }

    /// The loudest sample of each side over the next `frames` sample frames.
    std::pair<int, int> loudest(int frames) {
        std::vector<int16_t> out;
        audio->mixNull(frames, &out);
        int left = 0, right = 0;
        // Samples are interleaved left, right, so each step of two covers one frame.
        for (size_t i = 0; i < out.size(); i += 2) {
            // As an int, -32768 has the magnitude 32768, which an int16_t could not hold.
            left = std::max(left, std::abs(static_cast<int>(out[i])));
            right = std::max(right, std::abs(static_cast<int>(out[i + 1])));
        }
        return {left, right};
    }

    AudioEngine* audio = nullptr;
    int clunk = -1;
    /// A volume at which the clunk stays under the limiter's ceiling, wherever it is panned: the mix's
    /// shape then shows unchanged.
    static constexpr float kUnlimited = 0.5f;
    /// The clunk lasts 0.2 s.
    static constexpr int kClunkFrames = AudioEngine::kSampleRate / 5;
};

TEST_F(AudioEngineTest, AGroupPlaysAsManyVoicesAsItHasAndDropsTheRest) {
    const int group = audio->addGroup("knocks", 2);
    // The 5 does not widen the group either: the third play below is still refused.
    EXPECT_EQ(audio->addGroup("knocks", 5), group) << "the same name is the same group";
    const int a = audio->play(clunk, group, 1.0f, 0.0f);
    const int b = audio->play(clunk, group, 1.0f, 0.0f);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio->play(clunk, group, 1.0f, 0.0f), -1) << "a third at once is dropped";
    EXPECT_GE(audio->play(clunk, audio->addGroup("others", 1), 1.0f, 0.0f), 0) << "other groups are free";

    // Ten frames past the clunk's length, so both voices have run out.
    loudest(kClunkFrames + 10);
    EXPECT_FALSE(audio->isPlaying(a)) << "a sound played once ends";
    EXPECT_GE(audio->play(clunk, group, 1.0f, 0.0f), 0) << "and its voice is free again";
}

TEST_F(AudioEngineTest, PanAndVolumeShapeEachSide) {
    const int group = audio->addGroup("knocks", 1);
    audio->play(clunk, group, kUnlimited, 0.0f);
    const auto centre = loudest(kClunkFrames);
    EXPECT_GT(centre.first, 3500);
    EXPECT_EQ(centre.first, centre.second);

    const int voice = audio->play(clunk, group, kUnlimited / 2, 1.0f);
    audio->setPan(voice, -1.0f);
    const auto left = loudest(kClunkFrames);
    EXPECT_GT(left.first, left.second) << "hard left";
    EXPECT_NEAR(left.first,
                centre.first / 2 * std::sqrt(2.0) * std::cos(std::asin(std::pow(10.0, -9.0 / 20))),
                centre.first / 50)
        << "at half the volume, the near side of a hard pan";
}

// The pan keeps a voice's power whatever its place, and the far side never drops below -9 dB: a sound
// at one edge of the window is still heard in both ears.
TEST_F(AudioEngineTest, ThePanIsConstantPowerAndItsFarSideNeverBelowMinus9Decibels) {
    const int group = audio->addGroup("knocks", 1);
    audio->play(clunk, group, kUnlimited, 0.0f);
    const auto centre = loudest(kClunkFrames);
    const double centrePower = 2.0 * centre.first * centre.first;
    for (float pan : {-1.0f, -0.75f, -0.5f, -0.1f, 0.0f, 0.3f, 0.6f, 0.9f, 1.0f, -3.0f, 3.0f}) {
        float l = 0.0f, r = 0.0f;
        AudioEngine::panGains(pan, &l, &r);
        const double far = 20.0 * std::log10(std::min(l, r));
        EXPECT_GE(far, -9.0 - 1e-3) << "pan " << pan << ": the far side's gain";
        EXPECT_NEAR(l * l + r * r, 1.0, 1e-5) << "pan " << pan << ": the power";
        if (pan != 0.0f) EXPECT_EQ(l > r, pan < 0.0f) << "pan " << pan << ": the near side is louder";

        // And in the mix: each side's loudest sample follows its gain.
        audio->play(clunk, group, kUnlimited, pan);
        const auto mixed = loudest(kClunkFrames);
        const double power =
            static_cast<double>(mixed.first) * mixed.first + static_cast<double>(mixed.second) * mixed.second;
        EXPECT_NEAR(10.0 * std::log10(power / centrePower), 0.0, 0.1) << "pan " << pan << ": the mixed power";
        const double farMixed =
            20.0 * std::log10(std::min(mixed.first, mixed.second) / (centre.first * std::sqrt(2.0)));
        EXPECT_GE(farMixed, -9.1) << "pan " << pan << ": the far side in the mix";
    }
    float l = 0.0f, r = 0.0f;
    AudioEngine::panGains(-1.0f, &l, &r);
    EXPECT_NEAR(20.0 * std::log10(r), -9.0, 0.01) << "hard left takes the right side to -9 dB, no lower";
}

// A voice that stops fades over at least 10 ms, so that a looping rumble that stops never clicks (and a
// loop fades in as it starts); its channel is busy until the fade is over.
TEST_F(AudioEngineTest, AStoppedVoiceFadesOutOverAtLeast10MillisecondsThenItsChannelIsFree) {
    const int engine = audio->preload("sounds/engine_loop.wav");
    ASSERT_GE(engine, 0);
    const int group = audio->addGroup("rumble", 1);
    const int voice = audio->play(engine, group, 1.0f, 0.0f, true);
    std::vector<int16_t> out;
    audio->mixNull(AudioEngine::kSampleRate / 10, &out);
    int before = 0, start = 0;
    for (size_t i = out.size() - 2 * 441; i < out.size(); ++i)
        before = std::max(before, std::abs(static_cast<int>(out[i])));
    for (size_t i = 0; i < 2 * 44; ++i)
        start = std::max(start, std::abs(static_cast<int>(out[i])));
    ASSERT_GT(before, 1000) << "the rumble plays";
    EXPECT_LT(start, before / 4) << "a loop starts mid-wave: it fades in, its first millisecond quiet";
    audio->stop(voice);
    EXPECT_FALSE(audio->isPlaying(voice)) << "stopped at once for its caller";
    EXPECT_EQ(audio->play(engine, group, 1.0f, 0.0f, true), -1) << "its channel is busy while it fades";

    out.clear();
    audio->mixNull(AudioEngine::kSampleRate / 20, &out);  // 50 ms
    // Sample frames (44.1 a millisecond) of what follows the stop: each millisecond no louder than it
    // may be on a linear fade, sound until 10 ms, nothing after the fade.
    const int perMs = AudioEngine::kSampleRate / 1000;
    int lastHeard = -1, largestStep = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0) lastHeard = static_cast<int>(i / 2);
        if (i >= 2) largestStep = std::max(largestStep, std::abs(out[i] - out[i - 2]));
    }
    EXPECT_GE(lastHeard, 10 * perMs) << "still fading 10 ms after the stop";
    EXPECT_LE(lastHeard, AudioEngine::kStopFadeFrames) << "and gone at the fade's end";
    EXPECT_LT(largestStep, before / 2) << "no jump of a cut";
    EXPECT_GE(audio->play(engine, group, 1.0f, 0.0f, true), 0) << "after the fade its channel is free";
    audio->stop(-1);
    audio->stop(1000);
}

TEST_F(AudioEngineTest, ALoopPlaysUntilStoppedAndMutingSilencesWithoutStopping) {
    const int group = audio->addGroup("rumble", 1);
    const int voice = audio->play(clunk, group, 1.0f, 0.0f, true);
    EXPECT_GT(loudest(kClunkFrames * 3).first, 10000);
    EXPECT_TRUE(audio->isPlaying(voice));
    EXPECT_GT(loudest(kClunkFrames / 4).first, 1000) << "still going after three rounds";

    audio->setMuted(true);
    EXPECT_EQ(loudest(kClunkFrames).first, 0);
    EXPECT_TRUE(audio->isPlaying(voice)) << "muted voices go on";
    audio->setMuted(false);
    EXPECT_GT(loudest(kClunkFrames).first, 1000);

    audio->stop(voice);
    EXPECT_FALSE(audio->isPlaying(voice));
    loudest(AudioEngine::kStopFadeFrames);
    EXPECT_EQ(loudest(kClunkFrames).first, 0) << "silent once its fade is over";
}

TEST_F(AudioEngineTest, APausedLoopFallsSilentAndGoesOnWhereItWas) {
    const int group = audio->addGroup("rumble", 1);
    // Quiet enough that the limiter never acts: both runs see the same mix.
    const int voice = audio->play(clunk, group, 0.25f, 0.0f, true);
    std::vector<int16_t> before, after, straight;
    audio->mixNull(kClunkFrames / 2, &before);
    audio->setPaused(true);
    EXPECT_EQ(loudest(kClunkFrames).first, 0) << "paused";
    EXPECT_TRUE(audio->isPlaying(voice)) << "a paused voice is still playing";
    audio->setPaused(false);
    audio->mixNull(kClunkFrames / 2, &after);
    // The same loop played without a pause: the second half-clunk is what came after the pause.
    // The stopped voice fades out, and the master's limiter lets go, in a second of silence before the
    // second run starts.
    audio->stop(voice);
    std::vector<int16_t> silence;
    audio->mixNull(44100, &silence);
    audio->play(clunk, group, 0.25f, 0.0f, true);
    audio->mixNull(kClunkFrames, &straight);
    ASSERT_EQ(straight.size(), before.size() + after.size());
    EXPECT_TRUE(std::equal(after.begin(), after.end(), straight.begin() + static_cast<long>(before.size())))
        << "resumed where it stopped";
}

TEST_F(AudioEngineTest, TheMasterVolumeScalesTheWholeMixAndMutingGoesOverIt) {
    const int group = audio->addGroup("knocks", 1);
    audio->play(clunk, group, 1.0f, 0.0f);
    const int full = loudest(kClunkFrames).first;
    struct Case {
        float volume;
        bool muted;
        double share;
    } cases[] = {
        {0.5f, false, 0.5}, {0.25f, false, 0.25}, {0.0f, false, 0.0}, {0.5f, true, 0.0}, {1.0f, false, 1.0}};
    for (const Case& c : cases) {
        audio->setMasterVolume(c.volume);
        audio->setMuted(c.muted);
        audio->play(clunk, group, 1.0f, 0.0f);
        EXPECT_NEAR(loudest(kClunkFrames).first, full * c.share, full / 50.0)
            << "master volume " << c.volume << (c.muted ? ", muted" : "");
    }
}

TEST_F(AudioEngineTest, AMissingOrBrokenSoundIsNamedOnceAndPlaysNothing) {
    for (const char* file : {"sounds/no-such.wav", "particles/LavaFlow.plist"}) {
        testing::internal::CaptureStderr();
        const int sound = audio->preload(file);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sound, -1) << file;
        // `rfind` with position 0 matches only at the start, so the line must begin with the path
        // as it was given.
        EXPECT_EQ(err.rfind(file, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // `sound` is -1 here: a failed preload's result can be handed straight to `play`, which
        // refuses it.
        EXPECT_EQ(audio->play(sound, audio->addGroup("any", 1), 1.0f, 0.0f), -1);
    }
    EXPECT_EQ(audio->preload("sounds/clunk.wav"), clunk) << "a sound loads once";
}

// Uses no fixture, because the fixture would open an output.
TEST(AudioEngineClosed, WithoutAnOutputEveryCallIsSilentAndHarmless) {
    AudioEngine* audio = AudioEngine::getInstance();
    testing::internal::CaptureStderr();
    EXPECT_EQ(audio->preload("sounds/clunk.wav"), -1);
    EXPECT_EQ(audio->addGroup("any", 2), -1);
    EXPECT_EQ(audio->play(0, 0, 1.0f, 0.0f), -1);
    audio->setVolume(0, 1.0f);
    audio->stop(0);
    audio->setMuted(true);
    std::vector<int16_t> out;
    // Even without an output the buffer is filled: 100 frames of two samples give 200 zeros.
    audio->mixNull(100, &out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(out, std::vector<int16_t>(200, 0));
    AudioEngine::end();
}

TEST(AudioEngineDevice, OnADeviceVoicesPlayThroughTheMixerAndGroupsStillDropTheRest) {
    // The tests' device is SDL's dummy one: SDL_mixer mixes on its own thread and nothing is heard.
    AudioEngine* audio = AudioEngine::getInstance();
    if (!audio->open(AudioEngine::Output::Device)) GTEST_SKIP() << "no audio device at all here";
    EXPECT_EQ(audio->output(), AudioEngine::Output::Device);
    const int sound = audio->preload("sounds/engine_loop.wav");
    const int group = audio->addGroup("rumble", 3);
    const int a = audio->play(sound, group, 0.5f, -0.5f, true);
    const int b = audio->play(sound, group, 0.5f, 0.5f, true);
    const int c = audio->play(sound, group, 0.5f, 0.0f, true);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_GE(c, 0);
    EXPECT_EQ(audio->play(sound, group, 1.0f, 0.0f, true), -1);
    EXPECT_TRUE(audio->isPlaying(a));
    audio->setVolume(a, 1.0f);
    audio->setPan(a, 1.0f);
    audio->setMuted(true);
    EXPECT_TRUE(audio->isPlaying(a)) << "muted voices go on";
    audio->stop(a);
    EXPECT_FALSE(audio->isPlaying(a)) << "stopped, fading out on the mixer's thread";
    EXPECT_TRUE(audio->isPlaying(b));
    AudioEngine::end();
}

}  // namespace
