/*
 * Turns the outcome of a port mapping into text for the host's player, keeping no state of its
 * own. describe picks its sentence by the outcome's state, takes the address in it from
 * joinAddress and asks privateAddress whether the router's outside address needs a caveat. The
 * port argument belongs to this machine, while the port on the router's side comes from the
 * outcome.
 */
#include "net/HostAddress.h"

#include <cstdio>

bool HostAddress::privateAddress(const std::string& address) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char rest = 0;
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a > 255 || b > 255 ||
        c > 255 || d > 255)
        return true;
    // 100.64 to 100.127 is the shared range of carriers' own address translation; 224 and up is
    // multicast and reserved.
    return a == 0 || a == 10 || a == 127 || (a == 100 && b >= 64 && b < 128) || (a == 169 && b == 254) ||
           (a == 172 && b >= 16 && b < 32) || (a == 192 && b == 168) || a >= 224;
}

std::string HostAddress::joinAddress(const PortMapping::Outcome& outcome, uint16_t port) {
    if (outcome.state == PortMapping::State::Mapped && !outcome.externalAddress.empty())
        return outcome.externalAddress + ":" + std::to_string(outcome.externalPort);
    if (!outcome.lanAddress.empty()) return outcome.lanAddress + ":" + std::to_string(port);
    return "port " + std::to_string(port) + " of this machine";
}

std::string HostAddress::describe(const PortMapping::Outcome& outcome, uint16_t port) {
    const std::string local =
        outcome.lanAddress.empty() ? std::string() : outcome.lanAddress + ":" + std::to_string(port);
    switch (outcome.state) {
        case PortMapping::State::Asking:
            return std::string();
        case PortMapping::State::Mapped: {
            // Handled apart because joinAddress would fall back to the LAN address here, which
            // must not be presented as the router's. Below this branch joinAddress always gives
            // the outside address.
            if (outcome.externalAddress.empty())
                return "the router forwards UDP port " + std::to_string(outcome.externalPort) + " here (" +
                       outcome.method +
                       ") but does not say its outside address; friends join it at that port" +
                       (local.empty() ? std::string() : "; on this network join at " + local);
            std::string line = "the router forwards " + joinAddress(outcome, port) + " here (" +
                               outcome.method + "): friends join with --join " + joinAddress(outcome, port);
            if (privateAddress(outcome.externalAddress))
                line +=
                    " (a private address: that router is behind another one, which may need the port "
                    "forwarded too)";
            if (!local.empty()) line += "; on this network " + local;
            return line;
        }
        case PortMapping::State::Unmapped:
            return "no router mapping (" + outcome.reason +
                   "): players outside this network can join only if UDP port " + std::to_string(port) +
                   " is forwarded to this machine by hand" +
                   (local.empty() ? std::string() : "; on this network join at " + local);
    }
    return std::string();
}
