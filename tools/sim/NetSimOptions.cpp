/*
 * Reads and checks the options that make the simulator one machine of a networked game. take()
 * looks at one argument: it offers it to the game's own reader, play, and then tries the
 * simulator's options. check() has to wait until the whole command line is read, as it compares
 * the options with each other. Both report through the error string, and take() returns true for
 * an option it knows but finds wrong, so its caller must look at the string too.
 */
#include "tools/sim/NetSimOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Stores a decimal number from low to high in out, or returns false and leaves out as it was. A
// leading sign is refused here because strtoll alone would accept it.
bool wholeNumber(const char* text, long long low, long long high, long long* out) {
    if (!text || !*text || *text == '+' || *text == '-') return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it. Afterwards end has to stand at the end
    // of the text, so 12x is refused at the x.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno || *end || value < low || value > high) return false;
    *out = value;
    return true;
}

}  // namespace

std::vector<HelpOption> NetSimOptions::helpOptions() {
    return {
        {"--host [PORT]", "host a networked game on UDP PORT (default 27960)"},
        {"--join [HOST[:PORT]]", "join the game at HOST, or the one on this network"},
        {"--delay auto|FRAMES", "input delay: auto (default, each machine's own) or 0 to 40 frames"},
        {"--name NAME", "this machine's name for the others"},
        {"--password TEXT", "the networked game's password (host and guests)"},
        {"--guests N", "host: start once N guests, 1 to 4, joined (default 1)"},
        {"--records DIR", "desync records and a guest's ticket back in (default .)"},
        {"--record FILE", "at the end, write the pad script of every slot"},
        {"--net-timeout SECONDS", "give up after SECONDS of real time (default 60)"},
        {"--realtime", "at most 60 frames per second, as the game runs"},
        {"--desync-at F", "after frame F nudge a body here only (a desync test)"},
        {"--net-stats", "at the end, two lines of network figures"},
        {"--garbage", "join as a machine sending only hostile messages"},
        {"--slow MS", "sleep MS milliseconds a frame (a slow machine's test)"},
        {"--port-mapping", "host: ask the home router to forward the port"},
        {"--no-port-mapping", "host: do not (the default here)"},
        {"--lan-port PORT", "host: answer searches on PORT; guest: search there"},
        {"--lan-target ADDRESS", "guest with no HOST: search at ADDRESS, not broadcast"},
    };
}

bool NetSimOptions::take(int argc, char** argv, int* i, std::string* error) {
    const std::string option = argv[*i];
    // The game's reader sees a copy that starts at this option, so the index it moves is relative
    // and is added to *i.
    std::vector<std::string> args(argv + *i, argv + argc);
    size_t at = 0;
    switch (play.take(args, &at, error)) {
        case NetPlayArgs::Taken::Yes:
            *i += static_cast<int>(at);
            return true;
        case NetPlayArgs::Taken::Bad:
            return true;
        case NetPlayArgs::Taken::NotMine:
            break;
    }
    const char* value = *i + 1 < argc ? argv[*i + 1] : nullptr;
    // Returns true although the value is wrong: false would mean an unknown option, and the caller
    // would replace this message with its own.
    auto needs = [&](const std::string& what) {
        *error = option + " wants " + what + ", not '" + (value ? value : "") + "'";
        return true;
    };
    long long number = 0;
    if (option == "--guests") {
        if (!wholeNumber(value, 1, 4, &number)) return needs("a number of guests from 1 to 4");
        guests = static_cast<int>(number);
    } else if (option == "--records") {
        if (!value || !*value) return needs("a folder");
        recordsDir = value;
    } else if (option == "--record") {
        if (!value || !*value) return needs("a file");
        recordFile = value;
    } else if (option == "--net-timeout") {
        char* end = nullptr;
        const double seconds = value ? std::strtod(value, &end) : 0.0;
        // An empty value gives 0, which the lower bound refuses; strtod reads inf and nan as
        // numbers, so isfinite has to stop them.
        if (!value || *end || !std::isfinite(seconds) || seconds <= 0.0 || seconds > 3600.0)
            return needs("seconds above 0, at most 3600");
        timeoutSeconds = seconds;
    } else if (option == "--desync-at") {
        if (!wholeNumber(value, 1, 1ll << 40, &number)) return needs("a frame above 0");
        desyncAt = number;
    } else if (option == "--slow") {
        if (!wholeNumber(value, 1, 10000, &number)) return needs("milliseconds from 1 to 10000");
        slowMs = static_cast<int>(number);
    } else if (option == "--lan-port") {
        if (!wholeNumber(value, 1, 65535, &number)) return needs("a UDP port 1..65535");
        lanPort = static_cast<uint16_t>(number);
    } else if (option == "--lan-target") {
        // Only a dotted IPv4 address: a search never waits on a name lookup.
        unsigned a, b, c, d;
        char rest;
        if (!value || std::sscanf(value, "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 ||
            c > 255 || d > 255)
            return needs("a dotted IPv4 address");
        lanTarget = value;
    } else if (option == "--port-mapping") {
        portMapping = true;
        return true;
    } else if (option == "--realtime") {
        realtime = true;
        return true;
    } else if (option == "--net-stats") {
        stats = true;
        return true;
    } else if (option == "--garbage") {
        garbage = true;
        return true;
    } else {
        return false;
    }
    // Moves *i onto the value, and the caller's loop then moves past it. The flags return earlier,
    // or the option after them would be skipped.
    ++*i;
    return true;
}

bool NetSimOptions::check(bool hasPadScript, std::string* error) const {
    if (!play.check(error)) return false;
    // An option counts as given when its field differs from the default, so these values have to
    // match the initialisers in the header. Were one changed only there, a run without any
    // networked option would be refused.
    const bool networkOnly = realtime || stats || garbage || slowMs > 0 || desyncAt >= 0 ||
                             !recordFile.empty() || recordsDir != "." || guests != 1 ||
                             timeoutSeconds != 60.0 || portMapping || lanPort != 27961 ||
                             lanTarget != "255.255.255.255";
    if (!play.networked() && networkOnly) {
        *error = "the networked options need --host or --join";
        return false;
    }
    if (garbage && !play.join) {
        *error = "--garbage needs --join";
        return false;
    }
    if (garbage && hasPadScript) {
        *error = "--garbage plays no pads: leave out --pads";
        return false;
    }
    if (portMapping && !play.host) {
        *error = "--port-mapping needs --host";
        return false;
    }
    if (lanTarget != "255.255.255.255" && !(play.join && play.address.empty())) {
        *error = "--lan-target needs --join without an address";
        return false;
    }
    if (guests != 1 && !play.host) {
        *error = "--guests needs --host";
        return false;
    }
    return true;
}
