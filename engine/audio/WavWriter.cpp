/*
 * Writes a WAV file in one pass and patches its header at the end. open() puts down a header with
 * zero sizes, write() appends samples and counts their bytes, and close() goes back to rewrite the
 * header with the final count. The first failure sticks: later writes are refused until open()
 * starts again.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/platform/FileUtils.h"

namespace cocos2d {

namespace {

constexpr uint32_t kHeaderBytes = 44;

void put16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value & 0xff);
    at[1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

void put32(unsigned char* at, uint32_t value) {
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
}

/// The 44-byte header of a 16-bit PCM file holding `dataBytes` bytes of samples.
void header(unsigned char* out, int channels, int rate, uint32_t dataBytes) {
    std::memcpy(out, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the samples.
    put32(out + 4, 36 + dataBytes);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    put32(out + 16, 16);  // the size of the format block
    put16(out + 20, 1);   // PCM
    put16(out + 22, static_cast<uint32_t>(channels));
    put32(out + 24, static_cast<uint32_t>(rate));
    put32(out + 28, static_cast<uint32_t>(rate * channels * 2));  // bytes per second
    put16(out + 32, static_cast<uint32_t>(channels * 2));         // bytes per sample frame
    put16(out + 34, 16);                                          // bits per sample
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, dataBytes);
}

}  // namespace

WavWriter::~WavWriter() {
    close();
}

// Keeps the message of the first failure, as later ones are often only its consequences. Returns
// false so that callers can return it directly.
bool WavWriter::fail(const char* what) {
    if (!_failed) _error = _path + ": cannot write the sound: " + what;
    _failed = true;
    return false;
}

bool WavWriter::open(const std::string& path, int channels, int rate) {
    // A file still open is finished first, while its path, rate and byte count are still in place.
    close();
    _path = path;
    _error.clear();
    _failed = false;
    _channels = channels;
    _dataBytes = 0;
    _file = FileUtils::openFile(path, "wb");
    if (!_file) return fail(std::strerror(errno));
    unsigned char bytes[kHeaderBytes];
    header(bytes, channels, rate, 0);
    if (std::fwrite(bytes, 1, kHeaderBytes, _file) != kHeaderBytes) return fail(std::strerror(errno));
    _rate = rate;
    return true;
}

bool WavWriter::write(const int16_t* samples, size_t frames) {
    if (!_file || _failed) return false;
    const size_t count = frames * static_cast<size_t>(_channels);
    // The header's size fields are 32 bits wide, so a piece that would overflow them is refused
    // whole, before any of it is written.
    if (_dataBytes + count * 2 > 0xffffffffu - kHeaderBytes) return fail("more than 4 GiB of sound");
    // Little-endian on disk, whatever the machine.
    unsigned char buffer[4096];
    size_t done = 0;
    while (done < count) {
        // The buffer holds 2048 samples, so 5000 samples go out as 2048, 2048 and 904.
        const size_t n = std::min(count - done, sizeof buffer / 2);
        for (size_t i = 0; i < n; ++i)
            put16(buffer + 2 * i, static_cast<uint16_t>(samples[done + i]));
        if (std::fwrite(buffer, 2, n, _file) != n) return fail(std::strerror(errno));
        done += n;
    }
    _dataBytes += static_cast<uint32_t>(count * 2);
    return true;
}

bool WavWriter::close() {
    // Without an open file this only repeats the last outcome, so the destructor may run after an
    // explicit close().
    if (!_file) return !_failed;
    unsigned char bytes[kHeaderBytes];
    header(bytes, _channels, _rate, _dataBytes);
    // After a failure the header is left as it is, but the file is still closed below.
    if (!_failed &&
        (std::fseek(_file, 0, SEEK_SET) != 0 || std::fwrite(bytes, 1, kHeaderBytes, _file) != kHeaderBytes))
        fail(std::strerror(errno));
    // fclose flushes what stdio still buffers, so a full disk may show up only here.
    if (std::fclose(_file) != 0) fail(std::strerror(errno));
    _file = nullptr;
    return !_failed;
}

}  // namespace cocos2d
