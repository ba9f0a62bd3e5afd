#pragma once

// Computer players: each is a virtual game controller of SDL's, like a keyboard player, plugged in at the
// set-up after the pads and the keyboard players, whose buttons its BotController sets once per frame
// update from the game's state. The game reads them with XInputGetState like any pad, a recorder records
// them like any pad and a networked game sends them as pads of this machine, so nothing but this class
// runs bot code, and a record of a game with bots replays without them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bots/BotController.h"
#include "bots/BotLevel.h"
#include "xinput/XInput.h"

typedef struct _SDL_Joystick SDL_Joystick;

namespace cocos2d {
class Node;
}
class HelloWorld;

/// The computer players of a game. Main thread only; not copyable.
///
/// Scope: connecting them at the lowest free pad indices, driving their pads each frame, pulling them
/// out, and saying which pad index is whose. Not covered: deciding (BotController).
class ComputerPlayers {
public:
    /// The most computer players a game has: every pad index.
    static constexpr int kMaxBots = 4;

    ComputerPlayers() = default;
    /// disconnect().
    ~ComputerPlayers();
    ComputerPlayers(const ComputerPlayers&) = delete;
    ComputerPlayers& operator=(const ComputerPlayers&) = delete;

    /// Plugs in one pad per level, at the lowest pad indices (of 0 to 3) that no connected pad holds, all
    /// released; `seed` is the game's, from which each bot's own generator is seeded with its pad index.
    /// Levels beyond the free indices get none, with one line in `error`. False with one line in `error`
    /// when SDL refuses a controller (those connected stay).
    bool connect(const std::vector<BotLevel>& levels, uint64_t seed, std::string* error);
    /// Pulls every computer pad out; stops the SDL subsystems connect() started.
    void disconnect();

    int count() const { return static_cast<int>(bots_.size()); }
    /// The pad index of computer player `bot` (0-based), or -1.
    int padIndex(int bot) const;
    /// The computer player at pad index `index`, or null when that pad is nobody's computer.
    const BotController* atPad(int index) const;

    /// Sets every bot's pad from `layer` as the last frame update left it; the next read sees it.
    void drive(const HelloWorld& layer);
    /// A node that calls drive() with the current game layer after each of its frame updates while it is
    /// in the running scene; autoreleased. It must not outlive this object.
    cocos2d::Node* createDriver();
    /// "#N computer (level)" for each computer player, in pad order; N is the player's number.
    std::vector<std::string> names() const;
    /// Puts a small "#N computer (level)" tag under the score line of each bot's player on `layer`.
    void tagScoreLines(HelloWorld* layer) const;

private:
    struct Bot {
        std::unique_ptr<BotController> controller;
        SDL_Joystick* joystick = nullptr;
        /// What the pad was last set to.
        XINPUT_GAMEPAD last = {};
        bool set = false;
    };
    std::vector<Bot> bots_;
    bool started_ = false;
};

/// How many computer players and at which levels, from the command line or the settings.
///
/// Scope: reading `N` (0 to 4) and a level list ("easy", "normal" or "hard", or a comma-separated list
/// of them, one per bot in order; the last one counts for the bots after it).
namespace ComputerPlayerArgs {

/// Reads a count 0 to 4; false for anything else.
bool parseCount(const std::string& text, int* count);
/// Reads one level or a comma-separated list; false for anything else (an empty list included).
bool parseLevels(const std::string& text, std::vector<BotLevel>* levels);
/// One level for each of `count` bots from `levels` (normal when empty).
std::vector<BotLevel> levelsFor(int count, const std::vector<BotLevel>& levels);

}  // namespace ComputerPlayerArgs
