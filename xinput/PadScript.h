#pragma once

// The simulator's pad script: one event per line, `FRAME PAD TOKEN...`, `#` to the end of a line is a
// comment. FRAME is the frame update the line takes effect before (0: before the level is set up) and
// never decreases from line to line; PAD is the XInput user index 0 to 3. Tokens, applied in line order:
//   connect, disconnect   plug the pad in or pull it out (a new pad starts all released)
//   +NAME, -NAME          press and hold, release; NAME is A B X Y LB RB START BACK UP DOWN LEFT RIGHT
//   LT=n, RT=n            trigger travel 0..255
//   LX=n, LY=n, RX=n, RY=n  stick axes -32768..32767, y up
// A pad must be connected before its buttons or axes are set. A state holds until a later line changes
// it. A line `FRAME dt=SECONDS` (no pad) gives that one frame update (FRAME 1 or later) a frame time of
// its own, 0 to 10 seconds; the other frames keep the run's fixed interval. Recorded games carry one for
// every frame whose measured time differs from the fixed interval, written so that it reads back to the
// same float. A line `FRAME key +NAME` or `FRAME key -NAME` (no pad) presses or releases a key of the
// keyboard, NAME being SDL's name of the key (the rest of the line, so "Left Shift" and "Keypad 8" are
// names too): it goes through SDL's event queue as a real key does, to keyboard players and hot keys
// alike. A line `mode=match [matchPoints=N]` or `mode=sandbox`, before the first event and at most once,
// names the rules the game is played by (N 1 to 99; a match without it plays to 5). This class only reads
// and checks the text; VirtualPads plays it.

#include <cstdint>
#include <string>
#include <vector>

/// What one scripted event does.
enum class PadEventKind { Connect, Disconnect, Press, Release, Axis, FrameTime, KeyDown, KeyUp };

/// The analogue inputs a script can set.
enum class PadAxis { LeftTrigger, RightTrigger, LeftX, LeftY, RightX, RightY };

/// One change of one pad.
struct PadEvent {
    /// Frame update the event takes effect before; 0 is before the level is set up.
    int64_t frame = 0;
    /// XInput user index, 0 to 3; -1 for FrameTime, KeyDown and KeyUp, which concern no pad.
    int pad = 0;
    PadEventKind kind = PadEventKind::Connect;
    /// For Press and Release: the one XINPUT_GAMEPAD_* bit of the button.
    uint16_t button = 0;
    /// For Axis: which input.
    PadAxis axis = PadAxis::LeftX;
    /// For Axis: 0..255 for triggers, -32768..32767 for sticks (y up).
    int value = 0;
    /// For FrameTime: the frame update's `dt` in seconds, 0 to 10.
    float seconds = 0.0f;
    /// For KeyDown and KeyUp: the key's SDL scancode (never SDL_SCANCODE_UNKNOWN).
    int scancode = 0;
    /// Line of the script the event comes from, counting from 1.
    int line = 0;
};

/// A checked pad script.
class PadScript {
public:
    /// Reads and checks the file at `path`. On failure the script is empty and error() is one line
    /// naming the file (and the line, for a malformed one) and what is wrong.
    bool load(const std::string& path);
    /// Checks `text`; `sourceName` names it in messages (a file name as a rule).
    bool parse(const std::string& text, const std::string& sourceName);

    /// Writes `seconds` as the text of a `dt=` value that reads back to the same float ("dt=" not
    /// included); `out` must hold 32 bytes. Allocates nothing.
    static void formatSeconds(float seconds, char* out);

    /// A button's name in a script and its XINPUT_GAMEPAD_* bit.
    struct Button {
        const char* name;
        uint16_t bit;
    };
    /// Every button a script names, in the order a recorded line lists them.
    static const Button kButtons[12];

    /// The events in script order; frames never decrease.
    const std::vector<PadEvent>& events() const { return events_; }
    /// The mode the script names ("match" or "sandbox"), empty when it names none.
    const std::string& mode() const { return mode_; }
    /// The points of a round the script's mode line gives, 0 when it gives none.
    int matchPoints() const { return matchPoints_; }
    /// The name given to load() or parse().
    const std::string& sourceName() const { return sourceName_; }
    /// Why the last load() or parse() failed; empty after a success.
    const std::string& error() const { return error_; }

private:
    bool fail(int line, const std::string& what);

    bool parseMode(int line, const std::vector<std::string>& tokens);

    std::vector<PadEvent> events_;
    std::string mode_;
    int matchPoints_ = 0;
    std::string sourceName_;
    std::string error_;
};
