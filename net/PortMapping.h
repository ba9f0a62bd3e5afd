#pragma once

// A host's UDP port opened on the home router in front of it, so that players outside the network can
// join: asked of the router by UPnP (an Internet Gateway Device, libminiupnpc) and, failing that, by
// NAT-PMP (libnatpmp), on a thread of its own so that neither the start of the game nor any frame waits
// for the router. The mapping is renewed while the game lasts and removed when this object goes (a
// normal quit, a closed window and Ctrl-C all end there).
//
// Scope: finding the router, mapping one UDP port to this machine, renewing and removing the mapping
// (HostAddress words what came of it). Left out: TCP, IPv6 pinholes, routers that answer neither
// protocol (the player forwards the port by hand, as the line says).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class PortMapping {
public:
    enum class State {
        Asking,    ///< the router has not answered yet
        Mapped,    ///< the router forwards externalAddress:externalPort to this machine
        Unmapped,  ///< no router mapping; `reason` says why
    };
    struct Outcome {
        State state = State::Asking;
        /// "UPnP" or "NAT-PMP" once mapped.
        std::string method;
        /// The router's address outside the network, as it reports it (may be empty when it does not).
        std::string externalAddress;
        uint16_t externalPort = 0;
        /// This machine's address on its own network, empty when it has no route out.
        std::string lanAddress;
        std::string reason;
    };

    /// How long the router has to answer, in ms, UPnP's discovery and NAT-PMP's requests together.
    static constexpr uint32_t kBudgetMs = 2000;
    /// A mapping's lease in seconds; renewed at half of it, so a crashed game's mapping soon lapses.
    static constexpr uint32_t kLeaseSeconds = 3600;

    /// Starts asking the router to forward UDP `port` to this machine.
    explicit PortMapping(uint16_t port);
    /// Removes the mapping (waiting for the router's answer, or for the discovery under way to end).
    ~PortMapping();
    PortMapping(const PortMapping&) = delete;
    PortMapping& operator=(const PortMapping&) = delete;

    /// What is known now; never waits.
    Outcome outcome() const;
    uint16_t port() const { return port_; }

private:
    void run();
    bool mapUpnp(Outcome* outcome);
    bool mapNatPmp(Outcome* outcome, uint32_t budgetMs);
    bool renew();
    void remove();
    void publish(const Outcome& outcome);
    /// Waits up to `ms` or until stopped; true when stopped.
    bool waitStop(uint32_t ms);

    const uint16_t port_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    Outcome outcome_;
    /// The worker's own: how the mapping was made, to renew and remove it the same way.
    std::string controlUrl_, serviceType_, lease_;
    std::thread worker_;
};
