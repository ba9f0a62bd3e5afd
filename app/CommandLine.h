#pragma once

#include <string>
#include <vector>

#include "app/NetPlayArgs.h"
#include "bots/BotLevel.h"

/// What the game's command line asks for, read before anything starts.
///
/// Scope: turning the arguments after the program name into one action and the one line to print for
/// it. Printing and exiting are for the entry point; nothing here touches the window, pads or files.
/// `--version` prints one line and `--help` the usage (several lines within 80 columns), and both end; no
/// argument plays at one machine; `--host [PORT]` or
/// `--join HOST[:PORT]` (with `--delay FRAMES` and `--name NAME`) play over the network; `--match` plays a
/// match (at one machine, or hosting: guests play the host's mode); anything else is refused.
/// `--keyboard 1|2` adds that many keyboard players, at one machine or online; `--bots N` (0 to 4) that
/// many computer players, at `--bot-level` (one level or a comma-separated list, one per bot).
struct CommandLine {
    enum class Action {
        Play,         ///< start the game
        ShowVersion,  ///< print `line` on standard output, exit 0
        ShowHelp,     ///< print `line` on standard output, exit 0
        Refuse,       ///< print `line` on standard error, exit 2
    };

    Action action = Action::Play;
    /// The version line, the usage text (lines of at most 80 columns, the first "usage: glimmerhull"),
    /// or for Refuse the one line naming the argument and what is wrong. Empty for Play. Has no
    /// newline at its end; only the usage has any inside.
    std::string line;
    /// For Play: the networked game asked for, if any.
    NetPlayArgs net;
    /// For Play: the keyboard players asked for (1 or 2), or -1 when --keyboard was not given.
    int keyboardPlayers = -1;
    /// For Play: the computer players asked for (0 to 4), or -1 when --bots was not given.
    int bots = -1;
    /// For Play: the levels of --bot-level, one per bot (the last for the rest); empty when not given.
    std::vector<BotLevel> botLevels;
    /// For Play: `--match` was given.
    bool match = false;

    /// Reads `args`, the arguments without the program name.
    static CommandLine parse(const std::vector<std::string>& args);
    /// The process exit code of an action that ends the program (0, or 2 for Refuse).
    int exitCode() const { return action == Action::Refuse ? 2 : 0; }
};
