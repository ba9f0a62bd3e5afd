#pragma once

#include "engine/platform/Application.h"

/// The game's application object: opens the window, turns the statistics overlay on, sets 60 frames per
/// second and runs the one scene with the game layer; F11, Alt+Enter and M work throughout (HotKeys),
/// and a start with no pad shows a line saying so.
class AppDelegate : public cocos2d::Application {
public:
    ~AppDelegate() override;

    /// The launch sequence. False (with one line on standard error) when the window cannot be opened, a
    /// resource of the game does not load, or the game layer cannot be made.
    bool applicationDidFinishLaunching() override;
    /// Stops the Director's frames: no update and no physics step run in the background.
    void applicationDidEnterBackground() override;
    /// Runs the Director's frames again.
    void applicationWillEnterForeground() override;
};
