#include "xinput/VirtualController.h"

#include <SDL.h>

#include "xinput/VirtualPads.h"
#include "xinput/XInput.h"

namespace VirtualController {

namespace {

int deviceIndexOf(SDL_JoystickID instance) {
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device)
        if (SDL_JoystickGetDeviceInstanceID(device) == instance) return device;
    return -1;
}

SDL_GameControllerButton sdlButton(PadInput input) {
    switch (input) {
        case PadInput::A:
            return SDL_CONTROLLER_BUTTON_A;
        case PadInput::B:
            return SDL_CONTROLLER_BUTTON_B;
        case PadInput::X:
            return SDL_CONTROLLER_BUTTON_X;
        case PadInput::Y:
            return SDL_CONTROLLER_BUTTON_Y;
        case PadInput::LB:
            return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
        case PadInput::RB:
            return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
        case PadInput::START:
            return SDL_CONTROLLER_BUTTON_START;
        case PadInput::BACK:
            return SDL_CONTROLLER_BUTTON_BACK;
        case PadInput::UP:
            return SDL_CONTROLLER_BUTTON_DPAD_UP;
        case PadInput::DOWN:
            return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        case PadInput::LEFT:
            return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
        case PadInput::RIGHT:
            return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        default:
            return SDL_CONTROLLER_BUTTON_INVALID;
    }
}

}  // namespace

std::string mappingFor(int device) {
    // The mapping SDL makes for a virtual controller when no other applies (the same text): button i is
    // SDL_GameControllerButton i, axis i SDL_GameControllerAxis i. Mappings name a GUID without the
    // checksum of the name that SDL keeps in its bytes 2 and 3.
    SDL_JoystickGUID id = SDL_JoystickGetDeviceGUID(device);
    id.data[2] = id.data[3] = 0;
    char guid[64];
    SDL_JoystickGetGUIDString(id, guid, sizeof guid);
    return std::string(guid) +
           ",Virtual Controller,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
           "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,"
           "dpright:b14,misc1:b15,paddle1:b16,paddle2:b17,paddle3:b18,paddle4:b19,"
           "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
}

bool start(bool (&taken)[4], std::string* error) {
    // Asking the pad layer also takes up every pad SDL found when its controllers started.
    for (int i = 0; i < 4; ++i) {
        XINPUT_STATE state = {};
        taken[i] = XInputReadDevice(static_cast<DWORD>(i), &state) == ERROR_SUCCESS;
    }
    SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        *error = std::string("cannot start SDL's game controllers: ") + SDL_GetError();
        return false;
    }
    return true;
}

SDL_Joystick* open(int playerIndex, std::string* error) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0) {
        *error = std::string("cannot attach a virtual controller: ") + SDL_GetError();
        return nullptr;
    }
    // Before the open: the game controller SDL makes of it takes the mapping found at that moment.
    if (SDL_GameControllerAddMapping(mappingFor(device).c_str()) < 0) {
        *error = std::string("cannot give a virtual controller its mapping: ") + SDL_GetError();
        SDL_JoystickDetachVirtual(device);
        return nullptr;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    if (!joystick) {
        *error = std::string("cannot open a virtual controller: ") + SDL_GetError();
        SDL_JoystickDetachVirtual(device);
        return nullptr;
    }
    // SDL gave it the lowest free player index; a controller holding `playerIndex` already moves to
    // another.
    SDL_JoystickSetPlayerIndex(joystick, playerIndex);
    releaseAll(joystick);
    return joystick;
}

void close(SDL_Joystick* joystick) {
    if (!joystick) return;
    const int device = deviceIndexOf(SDL_JoystickInstanceID(joystick));
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    SDL_JoystickClose(joystick);
}

void releaseAll(SDL_Joystick* joystick) {
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button)
        SDL_JoystickSetVirtualButton(joystick, button, 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 0);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTY, 0);
    // Its triggers use the whole axis range: -32768 is released.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
}

}  // namespace VirtualController

namespace VirtualController {

void press(SDL_Joystick* joystick, PadInput input, bool down) {
    if (KeyBindings::isTrigger(input)) {
        const int axis =
            input == PadInput::LT ? SDL_CONTROLLER_AXIS_TRIGGERLEFT : SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        SDL_JoystickSetVirtualAxis(joystick, axis, VirtualPads::triggerToAxis(down ? 255 : 0));
    } else {
        SDL_JoystickSetVirtualButton(joystick, sdlButton(input), down ? 1 : 0);
    }
}

}  // namespace VirtualController
