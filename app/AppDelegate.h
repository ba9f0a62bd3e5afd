#pragma once

#include "engine/platform/Application.h"

/// The game's application object: opens the window, turns the statistics overlay on, sets 60 frames per
/// second and runs the one scene with the game layer (for a networked game: with its lobby, the level
/// coming once every machine has the slot table); F11, Alt+Enter and M work throughout (HotKeys), and a
/// start with no pad shows a line saying so.
class NetGame;

class AppDelegate : public cocos2d::Application {
public:
    /// Makes the launch start a networked game (its lobby first) instead of a game at one machine; `game`
    /// is not owned and must outlive the application's run.
    void setNetGame(NetGame* game) { netGame_ = game; }

    ~AppDelegate() override;

    /// The launch sequence. False (with one line on standard error) when the window cannot be opened, a
    /// resource of the game does not load, or the game layer cannot be made.
    bool applicationDidFinishLaunching() override;
    /// Stops the Director's frames: no update and no physics step run in the background.
    void applicationDidEnterBackground() override;
    /// Runs the Director's frames again.
    void applicationWillEnterForeground() override;

private:
    NetGame* netGame_ = nullptr;
};
