#pragma once

#include <string>

#include "game/GameMode.h"

namespace cocos2d {
class UserDefault;
}

/// The game's rules as the player chose them: `--match` on the command line, or the settings
/// `mode=match|sandbox` and `matchPoints=1..99` (how many points win a round; GameMode::kDefaultPoints, 3,
/// when not set).
///
/// Scope: reading the choice; GameMode::chosen() is set by whoever starts the game.
namespace ModeSettings {

/// The mode from `settings` and `matchAsked` (`--match`, which plays a match whatever the setting says).
/// False, with one line in `error` naming the setting, its value and the file, for a value it cannot take.
bool read(const cocos2d::UserDefault& settings, bool matchAsked, GameMode* mode, std::string* error);

}  // namespace ModeSettings
