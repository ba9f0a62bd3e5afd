#pragma once

// The on-screen pad of a touch screen: one virtual game controller of SDL's, like a keyboard player's,
// whose buttons and triggers the page's touches set, so the game reads it with XInputGetState like any
// pad, a recorder records it and nothing of the rules knows it is touched.

#include <string>

#include "xinput/KeyBindings.h"

typedef struct _SDL_Joystick SDL_Joystick;

/// The touch player's pad. Main thread only; not copyable.
///
/// Scope: plugging it in at the lowest pad index (of 0 to 3) no connected pad holds, holding an input
/// down or letting it go (a trigger goes from released to its full pull), pulling it out. Not covered:
/// sticks (the on-screen pad has a D-pad), where the touches are (the page's).
class TouchPad {
public:
    TouchPad() = default;
    /// disconnect().
    ~TouchPad();
    TouchPad(const TouchPad&) = delete;
    TouchPad& operator=(const TouchPad&) = delete;

    /// Plugs the pad in, all released. False with one line in `error` when every pad index is taken or
    /// SDL refuses a controller.
    bool connect(std::string* error);
    /// Pulls the pad out; stops the SDL subsystems connect() started.
    void disconnect();
    bool connected() const { return joystick_ != nullptr; }
    /// The pad index it holds, or -1.
    int padIndex() const { return index_; }

    /// Holds `input` down or lets it go; nothing when not connected.
    void set(PadInput input, bool down);

private:
    SDL_Joystick* joystick_ = nullptr;
    int index_ = -1;
    bool started_ = false;
};
