#pragma once

// Plays a pad script through SDL's virtual game controllers: each scripted pad is a controller SDL
// treats like a plugged-in one, holding the script's pad index as its player index, so the game reads it
// through XInputGetState exactly as it reads a real pad; a key line goes into SDL's event queue as a key
// of the keyboard. Parsing is PadScript's; what the game does with the pads is the game's.

#include <cstdint>
#include <string>
#include <vector>

#include "xinput/PadScript.h"

typedef struct _SDL_Joystick SDL_Joystick;

/// The scripted pads of one run. Main thread only; not copyable.
class VirtualPads {
public:
    explicit VirtualPads(const PadScript& script);
    /// Pulls out every pad still connected and stops the SDL subsystems it started.
    ~VirtualPads();
    VirtualPads(const VirtualPads&) = delete;
    VirtualPads& operator=(const VirtualPads&) = delete;

    /// Applies, in script order, every event of a frame up to and including `frame` not applied yet, then
    /// has SDL take the new state so that the next XInputGetState sees it. Call with frame 0 before the
    /// level is set up and with k just before the k-th frame update. Returns false, with error() naming
    /// the script line, when SDL refuses a controller; the events after it are then not applied.
    bool playFrame(int64_t frame);
    /// The frame time a `dt` line gives the frame last played, or `fixed` when it has none.
    float frameTime(float fixed) const { return hasFrameTime_ ? frameTime_ : fixed; }

    /// Adds events after the script's (frames never below those already given), for pads made up as a
    /// run goes; events already applied are forgotten, so a long run keeps only what is still to come.
    void append(const std::vector<PadEvent>& more);
    /// Whether the script has pad `pad` (0 to 3) plugged in at this point.
    bool connected(int pad) const;
    /// Why the last playFrame() failed; empty otherwise.
    const std::string& error() const { return error_; }

    /// SDL's axis value for a trigger byte 0..255, which the XInput layer reads back as the same byte.
    static int16_t triggerToAxis(int byteValue);
    /// SDL's axis value for an XInput stick y (up); -32768 has no mirror and comes back as -32767.
    static int16_t stickYToAxis(int up);

private:
    bool apply(const PadEvent& event);
    bool fail(const PadEvent& event, const std::string& what);
    void disconnect(int pad);

    std::vector<PadEvent> events_;
    std::string sourceName_;
    size_t next_ = 0;
    /// The frame time of the frame last played, when a line gave it one.
    float frameTime_ = 0.0f;
    bool hasFrameTime_ = false;
    bool started_ = false;
    /// The opened virtual joystick of each pad index, or null; owned.
    SDL_Joystick* joysticks_[4] = {};
    /// SDL's instance id of each pad's virtual joystick, or -1.
    int32_t instances_[4] = {-1, -1, -1, -1};
    std::string error_;
};
