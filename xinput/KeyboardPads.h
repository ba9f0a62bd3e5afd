#pragma once

// Keyboard players: each is a virtual game controller of SDL's, like a scripted pad, whose buttons and
// triggers follow the keys of its layout. SDL's key events reach it through an event watch as they enter
// the queue (from the keyboard, or pushed by a pad script), so the game reads it with XInputGetState at
// the next read like any pad, a recorder records it like any pad and a networked game sends it like any
// pad of this machine.

#include <cstdint>
#include <string>
#include <vector>

#include "xinput/KeyBindings.h"

typedef struct _SDL_Joystick SDL_Joystick;
union SDL_Event;

/// The keyboard players of a game. Main thread only; not copyable.
///
/// Scope: connecting them at the pad indices no pad holds, feeding them from key events, pulling them out.
/// A key that goes down gives its button, or its trigger's full pull; going up releases it; repeats
/// change nothing. A key tapped so briefly that no read of its pad came between its going down and up
/// (within one frame) stays down until the next read of its pad has seen it, so the tap counts for that
/// frame. Not covered: sticks, several keys for one input.
class KeyboardPads {
public:
    KeyboardPads() = default;
    /// disconnect().
    ~KeyboardPads();
    KeyboardPads(const KeyboardPads&) = delete;
    KeyboardPads& operator=(const KeyboardPads&) = delete;

    /// Plugs in one pad per layout, at the lowest pad indices (of 0 to 3) that no connected pad holds,
    /// after the pads already there; all released. Layouts beyond the free indices get none, with one line
    /// in `error`. False with one line in `error` when SDL refuses a controller (those connected stay).
    bool connect(const std::vector<KeyLayout>& layouts, std::string* error);
    /// Pulls every keyboard pad out; stops the SDL subsystems connect() started.
    void disconnect();

    /// How many keyboard players are connected.
    int count() const { return static_cast<int>(players_.size()); }
    /// The pad index of keyboard player `player` (0-based), or -1.
    int padIndex(int player) const;
    /// The layout of keyboard player `player` (0-based); the defaults of one player when there is none.
    KeyLayout layout(int player) const;

    /// What a key (an SDL scancode) going down or up does to the players' pads; the event watch calls it.
    void key(int scancode, bool down);
    /// A read of pad index `index` has seen its state: keys tapped since go up now; the pad layer's read
    /// hook calls it.
    void padRead(int index);

private:
    static int watch(void* self, SDL_Event* event);

    struct Player {
        KeyLayout layout;
        int index = -1;
        SDL_Joystick* joystick = nullptr;
        int32_t instance = -1;
        /// Per input: its key is down; it went down since the last read of the pad; it went up before
        /// such a read (a tap being held down until one has seen it).
        bool held[KeyLayout::kInputs] = {};
        bool unread[KeyLayout::kInputs] = {};
        bool tapped[KeyLayout::kInputs] = {};
    };
    /// Sets `input` of `player`'s controller down or up.
    static void setInput(Player& player, PadInput input, bool down);
    std::vector<Player> players_;
    bool started_ = false;
    bool watching_ = false;
};
