#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bots/BotLevel.h"
#include "engine/platform/Application.h"
#include "xinput/KeyBindings.h"

/// The game's application object: opens the window, turns the statistics overlay on, sets 60 frames per
/// second and runs the one scene with the game layer (for a networked game: with its lobby, the level
/// coming once every machine has the slot table); F11, Alt+Enter and M work throughout (HotKeys), F1
/// shows the controls card and F1 or Escape hides it, and a start with no pad shows a line saying so,
/// where 1 or 2 starts the game again with that many keyboard players, and C with one keyboard player
/// against computer players.
namespace cocos2d {
class Node;
}
class NetGame;
class KeyboardPads;
class ComputerPlayers;
class ControlsCard;
class HelloWorld;

class AppDelegate : public cocos2d::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    /// Makes the launch start a networked game (its lobby first) instead of a game at one machine; `game`
    /// is not owned and must outlive the application's run.
    void setNetGame(NetGame* game) { netGame_ = game; }
    /// Keyboard players (0 to 2) plugged in at the launch, after the pads already there; their keys are
    /// the defaults with the UserDefault's bindings over them. Set before the launch.
    void setKeyboardPlayers(int players) { keyboardPlayers_ = players; }
    /// The setting `keyboardPlayers` of the UserDefault: 0 (also when there is none), 1 or 2; another
    /// value gets one line on standard error naming the file and counts as 0.
    static int keyboardPlayersSetting();
    /// `count` computer players (0 to 4) plugged in at the launch after the pads and the keyboard players,
    /// at `levels` (one per bot in order, the last for the rest; normal when empty), with `seed` the
    /// game's seed for their own generators. Set before the launch.
    void setComputerPlayers(int count, const std::vector<BotLevel>& levels, uint64_t seed = 0) {
        botCount_ = count;
        botLevels_ = levels;
        botSeed_ = seed;
    }
    /// The setting `computerPlayers` of the UserDefault: 0 (also when there is none) to 4; another value
    /// gets one line on standard error naming the file and counts as 0.
    static int computerPlayersSetting();
    /// The setting `computerLevel`: a level or a comma-separated list (empty when there is none); another
    /// value gets one line on standard error naming the file and counts as none.
    static std::vector<BotLevel> computerLevelSetting();
    /// Called when 1 or 2 starts a new game, after the last game is gone and before the new one's set-up
    /// reads the pads (the game's record starts again there); empty for none.
    void setNewGameCallback(std::function<void()> callback) { newGame_ = std::move(callback); }

    /// The launch sequence. False (with one line on standard error) when the window cannot be opened, a
    /// resource of the game does not load, or the game layer cannot be made.
    bool applicationDidFinishLaunching() override;
    /// Stops the Director's frames: no update and no physics step run in the background.
    void applicationDidEnterBackground() override;
    /// Runs the Director's frames again.
    void applicationWillEnterForeground() override;

    /// Ends the game at one machine and sets up a fresh one, as at a new start (the generator and the
    /// objects' ids from their first values), with `keyboardPlayers` keyboard players. False, with one
    /// line on standard error, when the new game cannot be made.
    /// `bots` computer players (at the levels set, or normal) come after them.
    bool startAgain(int keyboardPlayers, int bots = 0);
    /// Shows the controls card, or hides it when shown.
    void toggleControlsCard();
    /// Whether the controls card is on screen.
    bool controlsCardShown() const { return card_ != nullptr; }
    /// The pad index of keyboard player `player` (0-based), or -1.
    int keyboardPadIndex(int player) const;
    /// The keyboard players' layouts, in player order.
    std::vector<KeyLayout> keyboardLayouts() const;
    /// The computer players of the game; none in a networked game's guest.
    const ComputerPlayers& computerPlayers() const { return *bots_; }

private:
    /// Plugs in the keyboard players asked for; a fault costs them, with one line, never the game.
    void connectKeyboardPlayers();
    /// Plugs in the computer players asked for; a fault costs them, with one line, never the game.
    void connectComputerPlayers();
    /// A game at one machine on `scene`, which then runs. False when the game layer cannot be made.
    bool runLocalGame();
    /// F1, Escape, and on the screen without pads 1, 2 and C, while `scene` runs.
    void installKeys(cocos2d::Node* scene);

    NetGame* netGame_ = nullptr;
    int keyboardPlayers_ = 0;
    std::unique_ptr<KeyboardPads> keyboard_;
    std::unique_ptr<ComputerPlayers> bots_;
    int botCount_ = 0;
    std::vector<BotLevel> botLevels_;
    uint64_t botSeed_ = 0;
    std::function<void()> newGame_;
    HelloWorld* layer_ = nullptr;
    ControlsCard* card_ = nullptr;
};
