#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/WavWriter.h"

/// The mixed sound of a simulated run, written as a WAV file: the audio engine plays into its null
/// output, and after every frame the sound of that frame's time is pulled from it and appended.
///
/// Frame k's sound starts at the run's time before frame k (the sum of the earlier frames' `dt`), so a
/// sound the k-th frame update starts begins at sample frame round(t * 44100) of the file.
class SoundTrack {
public:
    /// Opens the audio engine's null output and creates `path`. False, with error(), when either fails.
    bool open(const std::string& path);
    /// Appends the sound of a frame of `dt` seconds that has just run.
    bool addFrame(float dt);
    /// Fills in the file's sizes and closes it.
    bool close();
    const std::string& error() const;

private:
    cocos2d::WavWriter wav_;
    std::vector<int16_t> samples_;
    double seconds_ = 0.0;
    int64_t written_ = 0;
    std::string error_;
};
