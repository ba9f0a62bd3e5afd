#pragma once

#include <vector>

#include "bots/BotLevel.h"

struct NetPlayArgs;

/// What both process entry points do: one AppDelegate on the stack runs the application, its pads
/// recorded into the user's data folder (SessionRecorder); then the engine and the resource managers are
/// freed. With `net` asking for it (--host or --join) the game is played over the network instead,
/// recorded the same way, and the networked game also keeps every slot's pads to write out if the
/// machines' games go apart. `keyboardPlayers` (1 or 2; -1 for the setting `keyboardPlayers`, 0 when it
/// has none) are added after the pads. `match` (--match) plays a match whatever the settings say; a bad
/// mode setting ends the program with one line and exit code 2. `bots` computer players (-1 for the
/// setting `computerPlayers`) at `botLevels` (empty for the setting `computerLevel`) come after the
/// keyboard players; a guest of a networked game has none. Returns the application's exit code.
int runGame(const NetPlayArgs& net, int keyboardPlayers, bool match, int bots = -1,
            const std::vector<BotLevel>& botLevels = {});
