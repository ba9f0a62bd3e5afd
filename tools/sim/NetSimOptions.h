#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/HelpText.h"
#include "app/NetPlayArgs.h"

/// The simulator's options for playing one machine of a networked game:
///   --host [PORT] | --join [HOST[:PORT]], --no-port-mapping, --delay auto|FRAMES, --name NAME, --password
///   TEXT   as the game reads them
///   --guests N        host: start once N guests have joined (default 1)
///   --records DIR     where pad records go when the game goes apart (default .)
///   --record FILE     at the end, write the pad script of every slot as played
///   --net-timeout S   give up after S seconds of wall-clock time (default 60)
///   --realtime        run at most 60 frames per second, as the game does
///   --desync-at F     after frame F, nudge a body on this machine only (to test desync detection)
///   --net-stats       at the end, one line of figures on standard error
///   --garbage         join as a machine with no pads that sends only hostile messages
///   --slow MS         play at most one frame every MS milliseconds (a slow machine, for tests)
///   --port-mapping    host: ask the home router to forward the port, as the game does (off here, so
///                     that tests never talk to a router they did not set up)
///   --lan-port PORT   host: answer searches on UDP PORT; guest: search there (default 27961)
///   --lan-target ADDR guest without an address: send the search to ADDR (default 255.255.255.255)
struct NetSimOptions {
    NetPlayArgs play;
    int guests = 1;
    std::string recordsDir = ".";
    std::string recordFile;
    double timeoutSeconds = 60.0;
    bool realtime = false;
    int64_t desyncAt = -1;
    bool stats = false;
    bool garbage = false;
    int slowMs = 0;
    bool portMapping = false;
    uint16_t lanPort = 27961;
    std::string lanTarget = "255.255.255.255";

    /// Reads the option at argv[*i] if it is one of these, advancing *i over its value. Returns false
    /// when it is none of them; true otherwise, with `error` set when it is wrong.
    bool take(int argc, char** argv, int* i, std::string* error);
    /// Checks the options together with the rest of the command line.
    bool check(bool hasPadScript, std::string* error) const;
    /// These options as the simulator's --help lists them.
    static std::vector<HelpOption> helpOptions();
};
