#pragma once

#include <string>
#include <vector>

#include "app/NetPlayArgs.h"

/// What the game's command line asks for, read before anything starts.
///
/// Scope: turning the arguments after the program name into one action and the one line to print for
/// it. Printing and exiting are for the entry point; nothing here touches the window, pads or files.
/// `--version` and `--help` print one line and end; no argument plays at one machine; `--host [PORT]` or
/// `--join HOST[:PORT]` (with `--delay FRAMES` and `--name NAME`) play over the network; `--match` plays a
/// match (at one machine, or hosting: guests play the host's mode); anything else is refused.
struct CommandLine {
    enum class Action {
        Play,         ///< start the game
        ShowVersion,  ///< print `line` on standard output, exit 0
        ShowHelp,     ///< print `line` on standard output, exit 0
        Refuse,       ///< print `line` on standard error, exit 2
    };

    Action action = Action::Play;
    /// The version or usage line, or for Refuse the one line naming the argument and what is wrong.
    /// Empty for Play. Starts with the program's name, has no newline.
    std::string line;
    /// For Play: the networked game asked for, if any.
    NetPlayArgs net;
    /// For Play: `--match` was given.
    bool match = false;

    /// Reads `args`, the arguments without the program name.
    static CommandLine parse(const std::vector<std::string>& args);
    /// The process exit code of an action that ends the program (0, or 2 for Refuse).
    int exitCode() const { return action == Action::Refuse ? 2 : 0; }
};
