/*
 * Records what the game's pad reads returned as pad-script text, writing only what changed. Once
 * open() has registered observe(), each read just updates seen_; beginFrame() then compares it
 * with written_, the state the script has reached, and appends a line per changed pad. Text
 * collects in buffer_ until flush() hands it to the file. A write error ends the recording through
 * stop(), a normal end goes through finish(), and both remove the observer.
 */
#include "xinput/PadRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/platform/FileUtils.h"
#include "xinput/PadScript.h"

namespace {

/// Room for several seconds of four busy pads; a full buffer is written out at once.
constexpr size_t kBufferBytes = 32 * 1024;
/// The longest line one frame can give: a dt line, or one pad's connect with every button and axis.
constexpr size_t kLongestLine = 256;

/// Appends what turns `from` into `to` as pad-script tokens to `line` at `at`; returns the new end.
int changes(const XINPUT_GAMEPAD& from, const XINPUT_GAMEPAD& to, char* line, int at) {
    // Only differences give tokens: A pressed and B released since the last line adds +A and -B.
    for (const PadScript::Button& b : PadScript::kButtons) {
        const bool was = (from.wButtons & b.bit) != 0;
        const bool is = (to.wButtons & b.bit) != 0;
        if (was != is) at += std::snprintf(line + at, kLongestLine - at, " %c%s", is ? '+' : '-', b.name);
    }
    // Axes are written as absolute values, so a trigger pulled from 0 to 255 gives LT=255.
    // snprintf returns the length it wanted, so a line must fit kLongestLine or `at` would run
    // past the buffer.
    const struct {
        const char* name;
        int from, to;
    } axes[] = {
        {"LT", from.bLeftTrigger, to.bLeftTrigger}, {"RT", from.bRightTrigger, to.bRightTrigger},
        {"LX", from.sThumbLX, to.sThumbLX},         {"LY", from.sThumbLY, to.sThumbLY},
        {"RX", from.sThumbRX, to.sThumbRX},         {"RY", from.sThumbRY, to.sThumbRY},
    };
    for (const auto& a : axes)
        if (a.from != a.to) at += std::snprintf(line + at, kLongestLine - at, " %s=%d", a.name, a.to);
    return at;
}

/// The buttons a pad script can name; the rest the game never reads.
constexpr WORD kScriptButtons =
    XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_LEFT_SHOULDER |
    XINPUT_GAMEPAD_RIGHT_SHOULDER | XINPUT_GAMEPAD_START | XINPUT_GAMEPAD_BACK | XINPUT_GAMEPAD_DPAD_UP |
    XINPUT_GAMEPAD_DPAD_DOWN | XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_DPAD_RIGHT;

}  // namespace

// An interval of 0 or less becomes 1, a flush every frame.
PadRecorder::PadRecorder(float fixedInterval, int64_t flushFrames)
    : fixedInterval_(fixedInterval), flushFrames_(flushFrames > 0 ? flushFrames : 1) {}

PadRecorder::~PadRecorder() {
    finish();
}

bool PadRecorder::open(const std::string& path, const std::string& header) {
    // Ends a recording still running before path_ changes, so its errors name its own file.
    finish();
    path_ = path;
    file_ = cocos2d::FileUtils::openFile(path, "wb");
    if (!file_) {
        std::fprintf(stderr, "%s: cannot record the pads: %s; the game is not recorded\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    buffer_.assign(kBufferBytes, '\0');
    used_ = 0;
    frame_ = 0;
    lastFlush_ = 0;
    modeNamed_ = false;
    for (int pad = 0; pad < XUSER_MAX_COUNT; ++pad) {
        written_[pad] = Pad{};
        seen_[pad] = Pad{};
        readThisFrame_[pad] = false;
    }
    size_t start = 0;
    // Each header line gets its own comment mark: "a\nb" gives "# a" and "# b". A final newline
    // adds no empty line, and longer lines are cut to kLongestLine.
    while (start < header.size()) {
        size_t end = header.find('\n', start);
        if (end == std::string::npos) end = header.size();
        append("# ", 2);
        append(header.data() + start, std::min(end - start, kLongestLine));
        append("\n", 1);
        start = end + 1;
    }
    XInputSetReadObserver(&PadRecorder::observe, this);
    // Writes the header out at once, so a file that cannot be written already fails here.
    return flush();
}

// Only notes the read; with several reads of a pad in one frame, the last one counts. A failed
// read is kept as a disconnected pad with nothing pressed.
void PadRecorder::observe(void* recorder, DWORD userIndex, DWORD result, const XINPUT_GAMEPAD* pad) {
    auto* self = static_cast<PadRecorder*>(recorder);
    if (!self->recording() || userIndex >= XUSER_MAX_COUNT) return;
    Pad& seen = self->seen_[userIndex];
    seen.connected = result == ERROR_SUCCESS && pad;
    seen.state = seen.connected ? *pad : XINPUT_GAMEPAD{};
    seen.state.wButtons &= kScriptButtons;
    self->readThisFrame_[userIndex] = true;
}

void PadRecorder::writeReads() {
    char line[kLongestLine];
    // Written once per recording, ahead of the pad lines of this call; one byte is left for the
    // newline.
    if (modeSource_ && !modeNamed_) {
        modeNamed_ = true;
        const std::string mode = modeSource_();
        append(mode.data(), std::min(mode.size(), kLongestLine - 1));
        append("\n", 1);
    }
    for (int pad = 0; pad < XUSER_MAX_COUNT; ++pad) {
        // A pad the game did not read gives no line; its changes show up at its next read.
        if (!readThisFrame_[pad]) continue;
        readThisFrame_[pad] = false;
        Pad& written = written_[pad];
        const Pad& seen = seen_[pad];
        int at = std::snprintf(line, sizeof line, "%lld %d", static_cast<long long>(frame_), pad);
        // Length of the frame and pad prefix alone; if nothing is added to it, the line is
        // dropped.
        const int bare = at;
        if (written.connected && !seen.connected) {
            at += std::snprintf(line + at, sizeof line - at, " disconnect");
            written = Pad{};
        } else if (seen.connected) {
            // A pad plugged in starts all released in the script.
            if (!written.connected) at += std::snprintf(line + at, sizeof line - at, " connect");
            // A new pad is compared with a blank state, so a button held while plugging in lands
            // on the same line, as in "120 0 connect +A".
            at = changes(written.connected ? written.state : XINPUT_GAMEPAD{}, seen.state, line, at);
            written = seen;
        }
        if (at == bare) continue;
        line[at++] = '\n';
        append(line, static_cast<size_t>(at));
    }
}

void PadRecorder::beginFrame(float dt) {
    if (!recording()) return;
    // These reads belong to the frame now ending, so they are written before the count goes up.
    // Reads before the first call carry frame 0.
    writeReads();
    ++frame_;
    // An exact comparison: a frame at the fixed interval gets no dt line.
    if (dt != fixedInterval_) {
        char line[kLongestLine];
        char seconds[32];
        PadScript::formatSeconds(dt, seconds);
        const int n =
            std::snprintf(line, sizeof line, "%lld dt=%s\n", static_cast<long long>(frame_), seconds);
        append(line, static_cast<size_t>(n));
    }
    if (frame_ - lastFlush_ >= flushFrames_) flush();
}

void PadRecorder::append(const char* text, size_t length) {
    if (!recording()) return;
    // Makes room by flushing first; if that fails, recording has stopped and the text is dropped.
    // A piece must be no longer than the whole buffer, which kLongestLine ensures for the callers.
    if (used_ + length > buffer_.size() && !flush()) return;
    std::memcpy(buffer_.data() + used_, text, length);
    used_ += length;
}

bool PadRecorder::flush() {
    // Set on every flush, so one forced by a full buffer also restarts the count in beginFrame().
    lastFlush_ = frame_;
    if (!recording()) return false;
    if (used_ > 0 && std::fwrite(buffer_.data(), 1, used_, file_) != used_) {
        stop(std::strerror(errno));
        return false;
    }
    used_ = 0;
    if (std::fflush(file_) != 0) {
        stop(std::strerror(errno));
        return false;
    }
    return true;
}

void PadRecorder::stop(const char* why) {
    std::fprintf(stderr, "%s: cannot write the pad record: %s; recording stops, the game goes on\n",
                 path_.c_str(), why);
    std::fclose(file_);
    file_ = nullptr;
    XInputSetReadObserver(nullptr, nullptr);
}

void PadRecorder::finish() {
    if (!recording()) return;
    // No beginFrame() follows the last frame, so its reads are written here.
    writeReads();
    char line[kLongestLine];
    const int n =
        std::snprintf(line, sizeof line, "# %lld frames: glimmerhull-sim --pads FILE --frames %lld\n",
                      static_cast<long long>(frame_), static_cast<long long>(frame_));
    append(line, static_cast<size_t>(n));
    // On failure stop() has already closed the file and removed the observer.
    if (!flush()) return;
    XInputSetReadObserver(nullptr, nullptr);
    if (std::fclose(file_) != 0)
        std::fprintf(stderr, "%s: cannot write the pad record: %s\n", path_.c_str(), std::strerror(errno));
    file_ = nullptr;
}
