#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/LockstepSession.h"

/// The options of networked play, read the same way by the game's command line and the simulator's:
///   --host [PORT]        host a game on UDP PORT (default 27960; 0 takes any free port and says which)
///   --join [HOST[:PORT]] join the game hosted at HOST (a name or an IPv4 address); without HOST, the
///                        one game found on the local network
///   --no-port-mapping    host: do not ask the home router to forward the port
///   --delay auto|FRAMES  input delay, 0..40 frames, or auto (the default): the host chooses it from
///                        the round trips it measures (the host's counts; a guest's is ignored)
///   --name NAME          this machine's name for the others, 1..16 printable characters
///   --password TEXT      host: asked of every joining machine; guest: the one to give (1..128 bytes;
///                        never shown or sent: the secure channel's keys are bound to it)
///
/// Scope: reading and checking these options into a LockstepConfig; nothing starts here.
struct NetPlayArgs {
    bool host = false;
    bool join = false;
    std::string address;
    uint16_t port = LockstepConfig::kDefaultPort;
    int inputDelay = LockstepConfig::kAutoDelay;
    std::string name;
    std::string password;
    bool delayGiven = false;
    bool nameGiven = false;
    bool passwordGiven = false;
    /// Host: ask the router to forward the port (off with --no-port-mapping).
    bool portMapping = true;
    bool portMappingGiven = false;
    static constexpr size_t kMaxPassword = 128;

    enum class Taken {
        NotMine,  ///< args[*i] is no option of networked play
        Yes,      ///< read; *i is on its last value
        Bad,      ///< one of ours, wrong; `error` names it
    };
    /// Reads the option at args[*i] and its value(s).
    Taken take(const std::vector<std::string>& args, size_t* i, std::string* error);
    /// Checks the options together once all are read; false with one line in `error`.
    bool check(std::string* error) const;
    /// Whether a networked game was asked for.
    bool networked() const { return host || join; }
    /// The session's configuration, for a game of `version`.
    LockstepConfig config(const std::string& version) const;
};
