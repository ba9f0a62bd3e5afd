#pragma once

// What a host tells its player about how friends reach it: the address to give them (the router's
// outside address and port once the router forwards the port, else this machine's address on its own
// network) and the one line that says so, or says plainly that no router mapping could be made.
//
// Scope: words from a PortMapping's outcome; nothing here talks to the network.

#include <cstdint>
#include <string>

#include "net/PortMapping.h"

struct HostAddress {
    /// The address friends should join: "ADDRESS:PORT", or "port N of this machine" when this machine
    /// knows no address of its own.
    static std::string joinAddress(const PortMapping::Outcome& outcome, uint16_t port);
    /// The one line for the host's player (empty while the router is still being asked).
    static std::string describe(const PortMapping::Outcome& outcome, uint16_t port);
    /// Whether dotted IPv4 `address` is private, shared or otherwise not reachable from the internet
    /// (anything that is no dotted address counts as such).
    static bool privateAddress(const std::string& address);
};
