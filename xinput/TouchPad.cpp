/*
 * Plugs one virtual SDL controller in at the lowest index where no pad answers, and passes touches
 * on to it as button and trigger states. A failed or repeated connect goes through disconnect(),
 * so the joystick, the index and the SDL subsystem start are given up together.
 */
#include "xinput/TouchPad.h"

#include <SDL.h>

#include "xinput/VirtualController.h"
#include "xinput/XInput.h"

TouchPad::~TouchPad() {
    disconnect();
}

bool TouchPad::connect(std::string* error) {
    disconnect();
    error->clear();
    // The pads already there keep their indices.
    int free = -1;
    // Counting down leaves the lowest free index in free: with pads at 0 and 2 it becomes 3, then
    // 1.
    for (int i = XUSER_MAX_COUNT - 1; i >= 0; --i) {
        XINPUT_STATE state = {};
        if (XInputReadDevice(static_cast<DWORD>(i), &state) != ERROR_SUCCESS) free = i;
    }
    if (free < 0) {
        *error = "the touch pad has no pad index left: four players already";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        *error = std::string("the touch pad: cannot start SDL's game controllers: ") + SDL_GetError();
        return false;
    }
    // Set before the open, so that disconnect() after a failed open also gives back the subsystem
    // start.
    started_ = true;
    std::string why;
    joystick_ = VirtualController::open(free, &why);
    if (!joystick_) {
        *error = "the touch pad: " + why;
        disconnect();
        return false;
    }
    index_ = free;
    // Virtual controllers hand their values to SDL only on an update.
    SDL_GameControllerUpdate();
    return true;
}

void TouchPad::disconnect() {
    VirtualController::close(joystick_);
    joystick_ = nullptr;
    index_ = -1;
    if (started_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void TouchPad::set(PadInput input, bool down) {
    if (joystick_) VirtualController::press(joystick_, input, down);
}
