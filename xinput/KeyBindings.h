#pragma once

// Which key of the keyboard plays which input of a keyboard player's pad.
//
// Scope: the default layouts and reading a player's own bindings from the settings' `key=value` lines,
// `keyboard1.A=Space` (player 1 or 2, then an input name, then SDL's name of the key: the rest of the
// line, so "Left Shift" is one). Keys are SDL scancodes: a binding names a place on the keyboard, which
// on another layout (AZERTY) carries another letter; keyName() gives the letter of the layout in use.
// Not covered: several keys for one input, sticks (a key gives no analogue travel), BACK's thumb-stick
// siblings.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "xinput/XInput.h"

/// The inputs a key can play, in the order of a layout.
enum class PadInput { A, B, X, Y, LB, RB, LT, RT, START, BACK, UP, DOWN, LEFT, RIGHT };

/// One keyboard player's keys, one SDL scancode per PadInput.
struct KeyLayout {
    static constexpr int kInputs = 14;
    std::array<int, kInputs> keys = {};

    int key(PadInput input) const { return keys[static_cast<size_t>(input)]; }
};

namespace KeyBindings {

/// The most keyboard players one keyboard gives.
constexpr int kMaxPlayers = 2;

/// The input's name in settings and on the controls card: A B X Y LB RB LT RT START BACK UP DOWN LEFT
/// RIGHT, as in pad scripts.
const char* inputName(PadInput input);
/// The XINPUT_GAMEPAD_* bit of a button input; 0 for the triggers.
WORD buttonBit(PadInput input);
bool isTrigger(PadInput input);

/// The default layout of keyboard player `player` (0 or 1) in a game of `players` keyboard players (1
/// or 2): a player alone has both hands (the four groups under the left hand, the cursor and the turns
/// under the right); two share the keyboard, the first at its left, the second at its right.
KeyLayout defaults(int player, int players);

/// The layouts of `players` keyboard players (1 or 2): each player's defaults with the bindings of
/// `settings` (every `key=value` line of the settings file) laid over them. A player whose bindings
/// name an unknown input or no key, give a key twice (in the player's layout or the other player's),
/// or take one of the game's own keys (F1, Escape, F11, M) keeps the default layout, and `errors` gets
/// one line naming `fileName`, the binding and what is wrong (a player's first fault only).
std::vector<KeyLayout> resolve(int players, const std::vector<std::pair<std::string, std::string>>& settings,
                               const std::string& fileName, std::vector<std::string>* errors);

/// The label of the key at `scancode` in the keyboard layout in use ("A", "Space", "Left Shift").
std::string keyName(int scancode);

/// Whether `scancode` is one of the game's own keys, which no binding may take.
bool isReserved(int scancode);

}  // namespace KeyBindings
