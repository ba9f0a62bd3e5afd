#pragma once

// Attaching and detaching one of SDL's virtual game controllers, the one way every virtual pad of the
// game (scripted pads, keyboard players, the page's touch pad) comes into being.
//
// Scope: a virtual controller numbers its buttons and axes as SDL_GameControllerButton and
// SDL_GameControllerAxis do, and each one attached here is given that mapping outright, so no default
// mapping of the system is laid over it: SDL for the browser maps every controller it has no mapping for
// by the browser's standard Gamepad layout, which numbers the buttons otherwise (its START is
// SDL_CONTROLLER_BUTTON_LEFTSHOULDER's number, its A SDL's A, its LEFT SDL's DPAD_DOWN...). Not covered:
// what the buttons mean to the game (the XInput layer's).

#include <cstdint>
#include <string>

#include "xinput/KeyBindings.h"

typedef struct _SDL_Joystick SDL_Joystick;

namespace VirtualController {

/// Starts SDL's game controllers for virtual pads and marks in `taken` the pad indices (0 to 3) the pad
/// layer already sees, which keep their players; the caller attaches its pads at the others. False, with
/// `*error` saying why, when SDL's controllers do not start; on true the caller must quit SDL's joystick
/// and game-controller subsystems once it is done with them.
bool start(bool (&taken)[4], std::string* error);
/// Attaches a virtual game controller with every button up, both sticks centred and both triggers
/// released, opens it and gives it the player index `playerIndex` (0 to 3). Returns the opened joystick
/// (the caller owns it: close() it), or null with `*error` saying why (SDL's reason included). SDL's
/// joystick subsystem must be started.
SDL_Joystick* open(int playerIndex, std::string* error);
/// Detaches and closes a joystick open() gave; null does nothing.
void close(SDL_Joystick* joystick);
/// Lets go of every button and trigger and centres the sticks.
void releaseAll(SDL_Joystick* joystick);
/// Holds `input` down or lets it go: a button, or a trigger at its full pull or released.
void press(SDL_Joystick* joystick, PadInput input, bool down);
/// The mapping open() gives the virtual controllers, as SDL_GameControllerAddMapping takes it, for the
/// virtual controller at device index `device`.
std::string mappingFor(int device);

}  // namespace VirtualController
