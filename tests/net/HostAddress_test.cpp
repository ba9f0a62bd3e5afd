// What a host tells its player about how friends reach it: the address to give (the router's outside
// address once it forwards the port, else this machine's on its network) and one plain line, also when
// the router could not map the port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/HostAddress.h"

namespace {

// Builds an outcome by hand, so the tests need neither a router nor a network. A case that names
// no method counts as UPnP with no reason given.
PortMapping::Outcome outcome(PortMapping::State state, const std::string& external, uint16_t externalPort,
                             const std::string& lan, const std::string& method = "UPnP",
                             const std::string& reason = "") {
    PortMapping::Outcome o;
    o.state = state;
    o.externalAddress = external;
    o.externalPort = externalPort;
    o.lanAddress = lan;
    o.method = method;
    o.reason = reason;
    return o;
}

using State = PortMapping::State;

}  // namespace

// The second argument of joinAddress is the host's own port, 27960 throughout. The first case maps
// it to 31000 outside, which proves that the outside address goes with the outside port, while the
// local address keeps 27960. A mapping without an outside address falls back to the local one, and
// with neither address the text names just the port.
TEST(HostAddress, FriendsAreGivenTheRoutersOutsideAddressOnceMappedElseTheLocalOne) {
    const struct Case {
        const char* what;
        PortMapping::Outcome outcome;
        std::string expected;
    } cases[] = {
        {"mapped", outcome(State::Mapped, "203.0.113.7", 31000, "192.168.1.5"), "203.0.113.7:31000"},
        {"mapped, outside address unknown", outcome(State::Mapped, "", 27960, "192.168.1.5"),
         "192.168.1.5:27960"},
        {"not mapped", outcome(State::Unmapped, "", 0, "192.168.1.5"), "192.168.1.5:27960"},
        {"still asking", outcome(State::Asking, "", 0, "192.168.1.5"), "192.168.1.5:27960"},
        {"no address at all", outcome(State::Unmapped, "", 0, ""), "port 27960 of this machine"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostAddress::joinAddress(c.outcome, 27960), c.expected) << c.what;
}

TEST(HostAddress, OneLineSaysHowTheHostIsReachedOrThatNoRouterMappedIt) {
    const struct Case {
        const char* what;
        PortMapping::Outcome outcome;
        std::vector<std::string> mentions;
        std::vector<std::string> never;
    } cases[] = {
        {"mapped by UPnP",
         outcome(State::Mapped, "203.0.113.7", 27960, "192.168.1.5"),
         {"the router forwards 203.0.113.7:27960 here (UPnP)", "--join 203.0.113.7:27960",
          "on this network 192.168.1.5:27960"},
         {"private"}},
        {"mapped by NAT-PMP to another port",
         outcome(State::Mapped, "203.0.113.7", 51234, "192.168.1.5", "NAT-PMP"),
         {"(NAT-PMP)", "--join 203.0.113.7:51234", "192.168.1.5:27960"},
         {}},
        {"mapped behind a second router",
         outcome(State::Mapped, "100.64.3.2", 27960, "192.168.1.5"),
         {"--join 100.64.3.2:27960", "a private address"},
         {}},
        {"mapped, no outside address told",
         outcome(State::Mapped, "", 27960, "192.168.1.5"),
         {"does not say its outside address", "192.168.1.5:27960"},
         {"--join"}},
        {"no router",
         outcome(State::Unmapped, "", 0, "192.168.1.5", "", "no router answered by UPnP or NAT-PMP"),
         {"no router mapping (no router answered by UPnP or NAT-PMP)", "UDP port 27960 is forwarded",
          "on this network join at 192.168.1.5:27960"},
         {"the router forwards"}},
        {"no router, no route out",
         outcome(State::Unmapped, "", 0, "", "", "no router answered by UPnP or NAT-PMP"),
         {"no router mapping", "UDP port 27960"},
         {"on this network"}},
    };
    for (const Case& c : cases) {
        const std::string line = HostAddress::describe(c.outcome, 27960);
        for (const std::string& m : c.mentions)
            EXPECT_NE(line.find(m), std::string::npos) << c.what << ": " << line;
        for (const std::string& n : c.never)
            EXPECT_EQ(line.find(n), std::string::npos) << c.what << ": " << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line: " << line;
    }
    // Compared exactly and outside the table, because a case with empty `mentions` and `never`
    // would accept any single line.
    EXPECT_EQ(HostAddress::describe(outcome(State::Asking, "", 0, "192.168.1.5"), 27960), "")
        << "nothing is said while the router is being asked";
}

TEST(HostAddress, PrivateAndSharedAddressesAreToldApartFromPublicOnes) {
    const struct Case {
        const char* address;
        bool isPrivate;
    } cases[] = {
        {"10.1.2.3", true},     {"172.16.0.1", true},  {"172.31.255.255", true},
        {"172.32.0.1", false},  {"192.168.0.1", true}, {"100.64.0.1", true},
        {"100.128.0.1", false}, {"169.254.1.1", true}, {"127.0.0.1", true},
        {"0.0.0.0", true},      {"224.0.0.1", true},   {"203.0.113.7", false},
        {"44.55.66.1", false},  {"8.8.8.8", false},    {"", true},
        {"1.2.3", true},        {"1.2.3.4x", true},    {"256.1.1.1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostAddress::privateAddress(c.address), c.isPrivate) << c.address;
}
