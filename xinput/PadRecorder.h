#pragma once

// Records what a game reads from its pads as a pad script (the language of PadScript), so that the
// simulator's `--pads FILE` plays the same game again. The recorder sees every XInputGetState through the
// XInput layer's read observer and is told when each frame starts and with which frame time; the pad
// lines of a frame are those the game read during it (frame 0 is the set-up), the last read of a pad in a
// frame standing for the frame. A frame whose time differs from the fixed interval gets a `dt` line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "xinput/XInput.h"

/// One recording into one file. Main thread only; not copyable.
///
/// Scope: formats the reads into a buffer of fixed size and writes it out every `flushFrames` frames,
/// when it fills up, and at finish(); once open it allocates nothing. A file that cannot be opened or
/// written stops the recording with one line on standard error; the game is never told. Not covered:
/// buttons the pad script cannot name (the thumb-stick presses), which the game does not read either.
class PadRecorder {
public:
    /// `fixedInterval` is the frame time that needs no `dt` line: the simulator's default one.
    explicit PadRecorder(float fixedInterval = 1.0f / 60, int64_t flushFrames = 300);
    /// finish(), and lets go of the XInput layer's observer.
    ~PadRecorder();
    PadRecorder(const PadRecorder&) = delete;
    PadRecorder& operator=(const PadRecorder&) = delete;

    /// Creates (or empties) `path` (UTF-8), writes `header` as comment lines and starts observing XInput.
    /// False, with one line on standard error naming the file, when it cannot be created.
    bool open(const std::string& path, const std::string& header);
    /// The next frame starts (1, 2, ...) with frame time `dt` in seconds: the reads of the frame before
    /// become its pad lines.
    void beginFrame(float dt);
    /// Names the game's mode: before its first pad line the record gets the line `source()` returns
    /// (a `mode=` line of the pad script), asked for once the set-up has run, so that a game whose mode
    /// is known only then (a network guest's) is named right. Null for no such line.
    void nameModeWith(std::string (*source)()) { modeSource_ = source; }
    /// Writes the last frame's pad lines, a closing comment with the number of frames, and closes the
    /// file. Does nothing when not recording.
    void finish();

    /// True from a successful open() until finish() or a write failure.
    bool recording() const { return file_ != nullptr; }
    /// The frame updates begun so far.
    int64_t frames() const { return frame_; }
    const std::string& path() const { return path_; }

    /// What the XInput layer calls after each read.
    static void observe(void* recorder, DWORD userIndex, DWORD result, const XINPUT_GAMEPAD* pad);

private:
    struct Pad {
        bool connected = false;
        XINPUT_GAMEPAD state = {};
    };

    /// The pad lines of the frame that just ended, from what differs between `seen_` and `written_`.
    void writeReads();
    void append(const char* text, size_t length);
    /// Writes the buffer to the file; on failure, stops recording with one line on standard error.
    bool flush();
    void stop(const char* why);

    std::string (*modeSource_)() = nullptr;
    bool modeNamed_ = false;
    float fixedInterval_;
    int64_t flushFrames_;
    std::FILE* file_ = nullptr;
    std::string path_;
    int64_t frame_ = 0;
    int64_t lastFlush_ = 0;
    /// Each pad as the script has it so far, and as the game read it last.
    Pad written_[XUSER_MAX_COUNT];
    Pad seen_[XUSER_MAX_COUNT];
    bool readThisFrame_[XUSER_MAX_COUNT] = {};
    /// Text waiting to be written; its size is fixed at open().
    std::vector<char> buffer_;
    size_t used_ = 0;
};
