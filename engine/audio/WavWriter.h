#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace cocos2d {

/// Writes 16-bit PCM sound as a RIFF WAVE file, a piece at a time.
///
/// Scope: one file of signed 16-bit samples, interleaved channels, any rate; the header's sizes are
/// filled in by close(). Not covered: other sample formats, reading.
class WavWriter {
public:
    WavWriter() = default;
    /// close().
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// Creates (or empties) `path` (UTF-8) for `channels` channels at `rate` sample frames per second.
    /// False, with error() naming the file, when it cannot be created.
    bool open(const std::string& path, int channels, int rate);
    /// Appends `frames` sample frames of `channels` interleaved samples each.
    bool write(const int16_t* samples, size_t frames);
    /// Fills in the sizes and closes the file; false, with error(), when anything could not be written.
    bool close();

    const std::string& error() const { return _error; }

private:
    bool fail(const char* what);

    std::FILE* _file = nullptr;
    std::string _path;
    std::string _error;
    int _channels = 0;
    int _rate = 0;
    uint32_t _dataBytes = 0;
    bool _failed = false;
};

}  // namespace cocos2d
