/*
 * Pulls each frame's share of sound from the audio engine's null output and appends it to a WAV
 * file; open comes first and close last.
 */
#include "tools/sim/SoundTrack.h"

#include <cmath>

#include "engine/audio/AudioEngine.h"

using cocos2d::AudioEngine;

bool SoundTrack::open(const std::string& path) {
    AudioEngine* audio = AudioEngine::getInstance();
    if (!audio->open(AudioEngine::Output::Null) || audio->output() != AudioEngine::Output::Null) {
        error_ = path + ": the null audio output cannot be opened";
        return false;
    }
    // A few frames' worth, kept: pulling a frame allocates nothing.
    samples_.reserve(AudioEngine::kSampleRate * AudioEngine::kChannels / 10);
    return wav_.open(path, AudioEngine::kChannels, AudioEngine::kSampleRate);
}

bool SoundTrack::addFrame(float dt) {
    seconds_ += dt;
    // Rounding the running total, not each frame, keeps the file from drifting: at 1/128 s, 344.53
    // samples a frame, the first two pulls are 345 and 344.
    const int64_t due = std::llround(seconds_ * AudioEngine::kSampleRate);
    samples_.clear();
    AudioEngine::getInstance()->mixNull(static_cast<int>(due - written_), &samples_);
    written_ = due;
    return wav_.write(samples_.data(), samples_.size() / AudioEngine::kChannels);
}

bool SoundTrack::close() {
    return wav_.close();
}

const std::string& SoundTrack::error() const {
    return error_.empty() ? wav_.error() : error_;
}
