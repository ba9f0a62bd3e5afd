#pragma once

// The game's view of its pads: the XInput 9.1.0 calls and records it uses, with the Windows names and
// types, read from SDL2's game-controller layer. A pad's XInput user index is the SDL player index of
// the controller. Only what the game reads is filled: buttons, the two trigger bytes and the four stick
// axes. Vibration, battery, capabilities and keystrokes are not provided.

// On Windows this header can share a translation unit with <windows.h>, before or after it: the types
// are declared as Windows declares them (a repeated identical typedef is allowed) and the error codes
// come from the system's own <winerror.h>.
#ifdef _WIN32
#include <winerror.h>
typedef unsigned long DWORD;
typedef unsigned short WORD;
typedef unsigned char BYTE;
typedef short SHORT;
#else
#include <cstdint>
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int16_t SHORT;
#endif

#ifndef ERROR_SUCCESS
/// The call succeeded and the state was written.
#define ERROR_SUCCESS 0L
#endif
#ifndef ERROR_DEVICE_NOT_CONNECTED
/// No controller holds the asked user index.
#define ERROR_DEVICE_NOT_CONNECTED 1167L
#endif
#ifndef ERROR_BAD_ARGUMENTS
/// The user index is not 0 to 3 or the state pointer is null.
#define ERROR_BAD_ARGUMENTS 160L
#endif

/// Number of XInput user indices (0 to 3).
#define XUSER_MAX_COUNT 4

#define XINPUT_GAMEPAD_DPAD_UP 0x0001
#define XINPUT_GAMEPAD_DPAD_DOWN 0x0002
#define XINPUT_GAMEPAD_DPAD_LEFT 0x0004
#define XINPUT_GAMEPAD_DPAD_RIGHT 0x0008
#define XINPUT_GAMEPAD_START 0x0010
#define XINPUT_GAMEPAD_BACK 0x0020
#define XINPUT_GAMEPAD_LEFT_THUMB 0x0040
#define XINPUT_GAMEPAD_RIGHT_THUMB 0x0080
#define XINPUT_GAMEPAD_LEFT_SHOULDER 0x0100
#define XINPUT_GAMEPAD_RIGHT_SHOULDER 0x0200
#define XINPUT_GAMEPAD_A 0x1000
#define XINPUT_GAMEPAD_B 0x2000
#define XINPUT_GAMEPAD_X 0x4000
#define XINPUT_GAMEPAD_Y 0x8000

/// One pad's buttons, triggers and sticks.
struct XINPUT_GAMEPAD {
    /// XINPUT_GAMEPAD_* bits of the buttons held down.
    WORD wButtons;
    /// Left trigger travel, 0 (released) to 255 (fully pulled).
    BYTE bLeftTrigger;
    /// Right trigger travel, 0 to 255.
    BYTE bRightTrigger;
    /// Left stick, -32768 (left) to 32767 (right).
    SHORT sThumbLX;
    /// Left stick, -32768 (down) to 32767 (up).
    SHORT sThumbLY;
    /// Right stick, -32768 (left) to 32767 (right).
    SHORT sThumbRX;
    /// Right stick, -32768 (down) to 32767 (up).
    SHORT sThumbRY;
};

/// A pad's state as one read returns it.
struct XINPUT_STATE {
    /// Grows when the state changed since the previous read of the same controller.
    DWORD dwPacketNumber;
    XINPUT_GAMEPAD Gamepad;
};

/// Reads the pad holding user index `dwUserIndex` (0 to 3) into `*pState`. Returns ERROR_SUCCESS when
/// such a pad is connected, ERROR_DEVICE_NOT_CONNECTED when none is (`*pState` is then left as it was),
/// ERROR_BAD_ARGUMENTS for an index above 3 or a null `pState`. The first call starts SDL's joystick and
/// game-controller subsystems and loads a `gamecontrollerdb.txt` found next to the executable; each call
/// takes up controllers SDL has found since and lets go of those it lost, so pads can come and go at any
/// time. A device that SDL's SDL_GAMECONTROLLER_IGNORE_DEVICES (or ..._EXCEPT) hint leaves out is never
/// taken up, virtual ones included, so a pad that a desktop input layer shows twice counts once.
/// A controller SDL posted no event for since its last read is not asked again (its buttons and axes
/// are as they were); with an event filter installed, or controller or joystick events turned off,
/// every read asks. Allocates nothing unless a controller has just appeared. Main thread only.
DWORD XInputGetState(DWORD dwUserIndex, XINPUT_STATE* pState);

// Calls of this stand-in beyond the Windows API.

/// Closes every controller taken up by XInputGetState and stops the SDL subsystems it started. The next
/// XInputGetState starts again from scratch (mappings are loaded again). Safe to call more than once.
void XInputShutdown();

/// When true, only SDL's virtual controllers (the scripted pads of the simulator and the tests) count
/// as pads and real devices are left alone, so a run does not depend on what is plugged in. Default false.
void XInputSetVirtualOnly(bool virtualOnly);

/// Called with every read of a valid user index, after it: `result` is what XInputGetState returned and
/// `pad` the state it wrote (null when not connected). For a recorder of what the game saw.
typedef void (*XInputReadObserver)(void* user, DWORD userIndex, DWORD result, const XINPUT_GAMEPAD* pad);

/// Installs `observer` (null removes it); one at a time, the last one set wins.

/// One sweep of reads, as the game reads every player's pad in a frame: while an XInputSweep lives,
/// SDL looks at its devices at the first XInputGetState only, not at every one (each look updates every
/// controller and posts their events). A device that changes during the sweep reads as it was at the
/// first read until the sweep ends (or until something else has SDL look, as VirtualPads does after
/// playing a frame). Sweeps nest; main thread only.
class XInputSweep {
public:
    XInputSweep();
    ~XInputSweep();
    XInputSweep(const XInputSweep&) = delete;
    XInputSweep& operator=(const XInputSweep&) = delete;
};
void XInputSetReadObserver(XInputReadObserver observer, void* user);

/// Called after every read of a device (by XInputGetState while not fed, or XInputReadDevice) that found
/// one at `userIndex`, once its state is taken: the keyboard players let go of a key tapped within one
/// frame only once a read has seen it down.
typedef void (*XInputDeviceReadHook)(void* user, DWORD userIndex);

/// Installs `hook` (null removes it); one at a time, the last one set wins.
void XInputSetDeviceReadHook(XInputDeviceReadHook hook, void* user);

/// Reads the device holding `dwUserIndex` as XInputGetState does when nothing is fed, whether fed or
/// not, and unseen by the read observer: a networked game samples the pads of this machine with it.
DWORD XInputReadDevice(DWORD dwUserIndex, XINPUT_STATE* pState);

/// Networked play: while fed, XInputGetState answers every user index from the states last given to
/// XInputFeed (the pads all machines agreed on for the frame being played) and never asks a device;
/// the read observer sees these reads.
/// Off by default; turning it on starts with every index disconnected.
void XInputSetFed(bool fed);
/// The state XInputGetState gives for `dwUserIndex` while fed; `connected` false reads as no pad.
void XInputFeed(DWORD dwUserIndex, bool connected, const XINPUT_GAMEPAD& pad);
