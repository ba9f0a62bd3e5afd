/*
 * Works through a list of pad events in frame order and turns them into states of SDL virtual
 * joysticks or into key events in SDL's queue. playFrame() drives it: it starts SDL's controllers
 * at the first due event, keeps frame times for frameTime(), hands the other due events to apply()
 * and closes with a single controller update. next_ marks the first event not yet played, and
 * append() relies on it to drop the played ones. The scan stops at the first event of a later
 * frame, so the list must stay sorted by frame.
 */
#include "xinput/VirtualPads.h"

#include <SDL.h>

#include <algorithm>

#include "xinput/VirtualController.h"
#include "xinput/XInput.h"

namespace {

// SDL button of an XINPUT_GAMEPAD_* bit: the inverse of what the XInput layer reads.
SDL_GameControllerButton sdlButton(uint16_t bit) {
    // Matches one bit at a time: a value with two bits set, or with an unlisted one, ends up as
    // INVALID, which apply() passes over without an error.
    switch (bit) {
        case XINPUT_GAMEPAD_A:
            return SDL_CONTROLLER_BUTTON_A;
        case XINPUT_GAMEPAD_B:
            return SDL_CONTROLLER_BUTTON_B;
        case XINPUT_GAMEPAD_X:
            return SDL_CONTROLLER_BUTTON_X;
        case XINPUT_GAMEPAD_Y:
            return SDL_CONTROLLER_BUTTON_Y;
        case XINPUT_GAMEPAD_LEFT_SHOULDER:
            return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case XINPUT_GAMEPAD_RIGHT_SHOULDER:
            return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
        case XINPUT_GAMEPAD_START:
            return SDL_CONTROLLER_BUTTON_START;
        case XINPUT_GAMEPAD_BACK:
            return SDL_CONTROLLER_BUTTON_BACK;
        case XINPUT_GAMEPAD_DPAD_UP:
            return SDL_CONTROLLER_BUTTON_DPAD_UP;
        case XINPUT_GAMEPAD_DPAD_DOWN:
            return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        case XINPUT_GAMEPAD_DPAD_LEFT:
            return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        case XINPUT_GAMEPAD_DPAD_RIGHT:
            return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        case XINPUT_GAMEPAD_LEFT_THUMB:
            return SDL_CONTROLLER_BUTTON_LEFTSTICK;
        case XINPUT_GAMEPAD_RIGHT_THUMB:
            return SDL_CONTROLLER_BUTTON_RIGHTSTICK;
        default:
            return SDL_CONTROLLER_BUTTON_INVALID;
    }
}

}  // namespace

// The object holds its own event list, so append() can trim it without touching the script. SDL is
// left alone until playFrame() meets a due event.
VirtualPads::VirtualPads(const PadScript& script)
    : events_(script.events()), sourceName_(script.sourceName()) {}

VirtualPads::~VirtualPads() {
    for (int pad = 0; pad < XUSER_MAX_COUNT; ++pad)
        disconnect(pad);
    // SDL counts the starts of a subsystem, so this takes back just the one playFrame() made. The
    // pads go first because detaching them needs the joystick subsystem running.
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

// The clamp keeps the result within 16 bits: 0 gives -32768, 128 gives 128 and 255 gives 32767.
int16_t VirtualPads::triggerToAxis(int byteValue) {
    // The controller maps the full axis -32768..32767 onto the trigger's 0..32767; 257 raw steps make one
    // byte step (255 * 257 = 65535).
    return static_cast<int16_t>(std::clamp(byteValue, 0, 255) * 257 - 32768);
}

// The sign is turned in int, so -32768 becomes 32768 and is clamped to 32767; negated in 16 bits
// it would wrap back to -32768.
int16_t VirtualPads::stickYToAxis(int up) {
    return static_cast<int16_t>(std::clamp(-up, -32768, 32767));
}

bool VirtualPads::connected(int pad) const {
    return pad >= 0 && pad < XUSER_MAX_COUNT && joysticks_[pad] != nullptr;
}

// Reads SDL's last error, so call it right after the SDL call that failed, before another one can
// replace the text. The constant false lets apply() return it directly.
bool VirtualPads::fail(const PadEvent& event, const std::string& what) {
    error_ = sourceName_ + ":" + std::to_string(event.line) + ": " + what + ": " + SDL_GetError();
    return false;
}

// Indexes the array unchecked, so pad must be 0 to 3. An empty slot is left as it is, which lets
// the destructor run over all of them.
void VirtualPads::disconnect(int pad) {
    if (!joysticks_[pad]) return;
    VirtualController::close(joysticks_[pad]);
    joysticks_[pad] = nullptr;
    instances_[pad] = -1;
}

// Returns false only when SDL refuses something, with error_ set. Button and axis events for a pad
// that is not plugged in count as done.
bool VirtualPads::apply(const PadEvent& event) {
    const int pad = event.pad;
    // Frame times and keys concern no pad (index -1).
    SDL_Joystick* joystick = pad >= 0 && pad < XUSER_MAX_COUNT ? joysticks_[pad] : nullptr;
    switch (event.kind) {
        case PadEventKind::Connect: {
            if (joystick) return true;  // The script checker refuses this; nothing to do.
            // The script says which player index it holds.
            std::string why;
            joystick = VirtualController::open(pad, &why);
            if (!joystick) {
                // Not through fail(): the text from open() already includes SDL's reason.
                error_ = sourceName_ + ":" + std::to_string(event.line) + ": pad " + std::to_string(pad) +
                         ": " + why;
                return false;
            }
            joysticks_[pad] = joystick;
            instances_[pad] = SDL_JoystickInstanceID(joystick);
            return true;
        }
        case PadEventKind::Disconnect:
            disconnect(pad);
            return true;
        case PadEventKind::Press:
        case PadEventKind::Release: {
            if (!joystick) return true;
            const SDL_GameControllerButton button = sdlButton(event.button);
            if (button == SDL_CONTROLLER_BUTTON_INVALID) return true;
            // The value waits in the virtual joystick until the update that ends playFrame(). A
            // press and a release of one button played in the same call therefore show up as
            // released only.
            if (SDL_JoystickSetVirtualButton(joystick, button, event.kind == PadEventKind::Press ? 1 : 0) !=
                0)
                return fail(event, "cannot set a button of pad " + std::to_string(pad));
            return true;
        }
        case PadEventKind::FrameTime:
            return true;  // taken by playFrame
        case PadEventKind::KeyDown:
        case PadEventKind::KeyUp: {
            // Into SDL's queue as a keyboard would put it: keyboard players hear it as it goes in, the
            // window's hot keys when the events are next read.
            const bool down = event.kind == PadEventKind::KeyDown;
            SDL_Event key = {};
            key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            key.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            key.key.keysym.scancode = static_cast<SDL_Scancode>(event.scancode);
            // The script names the physical key; its symbol is looked up in the current keyboard
            // layout, so both fields describe the same key.
            key.key.keysym.sym = SDL_GetKeyFromScancode(key.key.keysym.scancode);
            // Zero is no failure here: it means an event filter dropped the key, and the script
            // goes on.
            if (SDL_PushEvent(&key) < 0) return fail(event, "cannot queue a key");
            return true;
        }
        case PadEventKind::Axis: {
            if (!joystick) return true;
            int axis = SDL_CONTROLLER_AXIS_LEFTX;
            int16_t value = 0;
            // Triggers are stretched from a byte to the whole axis and y is flipped, since SDL's
            // grows downward. An x value is only cast, so it must already fit 16 bits.
            switch (event.axis) {
                case PadAxis::LeftTrigger:
                    axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
                    value = triggerToAxis(event.value);
                    break;
                case PadAxis::RightTrigger:
                    axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
                    value = triggerToAxis(event.value);
                    break;
                case PadAxis::LeftX:
                    axis = SDL_CONTROLLER_AXIS_LEFTX;
                    value = static_cast<int16_t>(event.value);
                    break;
                case PadAxis::LeftY:
                    axis = SDL_CONTROLLER_AXIS_LEFTY;
                    value = stickYToAxis(event.value);
                    break;
                case PadAxis::RightX:
                    axis = SDL_CONTROLLER_AXIS_RIGHTX;
                    value = static_cast<int16_t>(event.value);
                    break;
                case PadAxis::RightY:
                    axis = SDL_CONTROLLER_AXIS_RIGHTY;
                    value = stickYToAxis(event.value);
                    break;
            }
            if (SDL_JoystickSetVirtualAxis(joystick, axis, value) != 0)
                return fail(event, "cannot set an axis of pad " + std::to_string(pad));
            return true;
        }
    }
    return true;
}

void VirtualPads::append(const std::vector<PadEvent>& more) {
    // With 10 events and next_ at 7, three remain and next_ returns to 0; the new ones then follow
    // them unsorted.
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(next_));
    next_ = 0;
    events_.insert(events_.end(), more.begin(), more.end());
}

bool VirtualPads::playFrame(int64_t frame) {
    error_.clear();
    // Cleared before the early return, or a frame with nothing due would keep the previous frame's
    // time.
    hasFrameTime_ = false;
    if (next_ >= events_.size() || events_[next_].frame > frame) return true;
    if (!started_) {
        // A scripted pad plays into a window that never has the focus (offscreen); like XInput, it must
        // be read all the same, from the first event on.
        SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_DEFAULT);
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
            error_ = sourceName_ + ": cannot start SDL's game controllers: " + SDL_GetError();
            return false;
        }
        // Set only after a successful start, so a failed one is tried again at the next due event
        // and the destructor has nothing to take back.
        started_ = true;
    }
    // Also catches up on skipped frames: with events at 2, 4 and 7, playing frame 5 after frame 1
    // applies the first two and leaves next_ at the third.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        const PadEvent& event = events_[next_];
        if (event.kind == PadEventKind::FrameTime) {
            // Only a line of this very frame counts: one of a frame skipped over is stale.
            hasFrameTime_ = event.frame == frame;
            // A stale time is stored too, but frameTime() ignores it while the flag is false. Of
            // several times for this frame the last one wins.
            frameTime_ = event.seconds;
            ++next_;
            continue;
        }
        // next_ stays on the refused event, so the next call begins with it again.
        if (!apply(event)) return false;
        ++next_;
    }
    // Virtual controllers hand their new values to SDL only on an update.
    SDL_GameControllerUpdate();
    return true;
}
