// The audio engine on its null output: what a group's voices let through, how pan and volume shape the
// mix, loops, stops and muting, and the one line a bad sound file gets.
#include <gtest/gtest.h>

#include <algorithm>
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
        ASSERT_TRUE(audio->open(AudioEngine::Output::Null));
        clunk = audio->preload("sounds/clunk.wav");
        ASSERT_GE(clunk, 0);
    }
    void TearDown() override { AudioEngine::end(); }

    /// The loudest sample of each side over the next `frames` sample frames.
    std::pair<int, int> loudest(int frames) {
        std::vector<int16_t> out;
        audio->mixNull(frames, &out);
        int left = 0, right = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            left = std::max(left, std::abs(static_cast<int>(out[i])));
            right = std::max(right, std::abs(static_cast<int>(out[i + 1])));
        }
        return {left, right};
    }

    AudioEngine* audio = nullptr;
    int clunk = -1;
    /// The clunk lasts 0.2 s.
    static constexpr int kClunkFrames = AudioEngine::kSampleRate / 5;
};

TEST_F(AudioEngineTest, AGroupPlaysAsManyVoicesAsItHasAndDropsTheRest) {
    const int group = audio->addGroup("knocks", 2);
    EXPECT_EQ(audio->addGroup("knocks", 5), group) << "the same name is the same group";
    const int a = audio->play(clunk, group, 1.0f, 0.0f);
    const int b = audio->play(clunk, group, 1.0f, 0.0f);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio->play(clunk, group, 1.0f, 0.0f), -1) << "a third at once is dropped";
    EXPECT_GE(audio->play(clunk, audio->addGroup("others", 1), 1.0f, 0.0f), 0) << "other groups are free";

    loudest(kClunkFrames + 10);
    EXPECT_FALSE(audio->isPlaying(a)) << "a sound played once ends";
    EXPECT_GE(audio->play(clunk, group, 1.0f, 0.0f), 0) << "and its voice is free again";
}

TEST_F(AudioEngineTest, PanAndVolumeShapeEachSide) {
    const int group = audio->addGroup("knocks", 1);
    audio->play(clunk, group, 1.0f, 0.0f);
    const auto centre = loudest(kClunkFrames);
    EXPECT_GT(centre.first, 10000);
    EXPECT_EQ(centre.first, centre.second);

    audio->play(clunk, group, 1.0f, -1.0f);
    const auto left = loudest(kClunkFrames);
    EXPECT_EQ(left.first, centre.first);
    EXPECT_EQ(left.second, 0) << "hard left";

    const int voice = audio->play(clunk, group, 0.5f, 1.0f);
    audio->setPan(voice, 0.5f);
    const auto half = loudest(kClunkFrames);
    EXPECT_NEAR(half.second, centre.first / 2, centre.first / 50);
    EXPECT_NEAR(half.first, centre.first / 4, centre.first / 50) << "half way right, half as loud";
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
    EXPECT_EQ(loudest(kClunkFrames).first, 0);
}

TEST_F(AudioEngineTest, APausedLoopFallsSilentAndGoesOnWhereItWas) {
    const int group = audio->addGroup("rumble", 1);
    const int voice = audio->play(clunk, group, 1.0f, 0.0f, true);
    std::vector<int16_t> before, after, straight;
    audio->mixNull(kClunkFrames / 2, &before);
    audio->setPaused(true);
    EXPECT_EQ(loudest(kClunkFrames).first, 0) << "paused";
    EXPECT_TRUE(audio->isPlaying(voice)) << "a paused voice is still playing";
    audio->setPaused(false);
    audio->mixNull(kClunkFrames / 2, &after);
    // The same loop played without a pause: the second half-clunk is what came after the pause.
    audio->stop(voice);
    audio->play(clunk, group, 1.0f, 0.0f, true);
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
        EXPECT_EQ(err.rfind(file, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(audio->play(sound, audio->addGroup("any", 1), 1.0f, 0.0f), -1);
    }
    EXPECT_EQ(audio->preload("sounds/clunk.wav"), clunk) << "a sound loads once";
}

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
    const int group = audio->addGroup("rumble", 2);
    const int a = audio->play(sound, group, 0.5f, -0.5f, true);
    const int b = audio->play(sound, group, 0.5f, 0.5f, true);
    EXPECT_GE(a, 0);
    EXPECT_GE(b, 0);
    EXPECT_EQ(audio->play(sound, group, 1.0f, 0.0f, true), -1);
    EXPECT_TRUE(audio->isPlaying(a));
    audio->setVolume(a, 1.0f);
    audio->setPan(a, 1.0f);
    audio->setMuted(true);
    EXPECT_TRUE(audio->isPlaying(a)) << "muted voices go on";
    audio->stop(a);
    EXPECT_FALSE(audio->isPlaying(a));
    EXPECT_GE(audio->play(sound, group, 1.0f, 0.0f, true), 0) << "a stopped voice's channel is free";
    AudioEngine::end();
}

}  // namespace
