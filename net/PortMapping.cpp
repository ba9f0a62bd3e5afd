#include "net/PortMapping.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>

#include "engine/network/DatagramSocket.h"

namespace {

using Clock = std::chrono::steady_clock;

/// UPnP's share of the budget: its discovery's wait for the routers' answers, in ms.
constexpr int kUpnpDiscoveryMs = 1000;
/// SSDP's multicast group: the route towards it is the one the router's network is on.
constexpr const char* kSsdpGroup = "239.255.255.250";
constexpr const char* kDescription = "Glimmerhull";
/// UPnP's errors for a lease the router cannot give, and for a port another machine holds.
constexpr int kOnlyPermanentLeases = 725;
constexpr int kConflict = 718;

std::string dotted(const in_addr& address) {
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

/// Reads NAT-PMP's answer to the request sent, giving up at `deadline`; the library's own retries
/// would wait far longer.
int natPmpAnswer(natpmp_t* natpmp, natpmpresp_t* response, Clock::time_point deadline) {
    for (;;) {
        const int r = readnatpmpresponseorretry(natpmp, response);
        if (r != NATPMP_TRYAGAIN) return r;
        if (Clock::now() >= deadline) return NATPMP_TRYAGAIN;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

PortMapping::PortMapping(uint16_t port) : port_(port) {
    worker_ = std::thread([this] { run(); });
}

PortMapping::~PortMapping() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

PortMapping::Outcome PortMapping::outcome() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outcome_;
}

void PortMapping::publish(const Outcome& outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    outcome_ = outcome;
}

bool PortMapping::waitStop(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
}

void PortMapping::run() {
    const auto started = Clock::now();
    Outcome outcome;
    outcome.lanAddress = cocos2d::network::DatagramSocket::localAddressTowards(kSsdpGroup);
    if (outcome.lanAddress.empty()) {
        // No route to any network: no router to ask (and the libraries would only complain of it).
        outcome.state = State::Unmapped;
        outcome.reason = "this machine has no network route";
        publish(outcome);
        return;
    }
    bool mapped = mapUpnp(&outcome);
    if (!mapped && !waitStop(0)) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        const uint32_t left = spent.count() < static_cast<long>(kBudgetMs)
                                  ? kBudgetMs - static_cast<uint32_t>(spent.count())
                                  : 0;
        mapped = mapNatPmp(&outcome, left < 250 ? 250 : left);
    }
    if (!mapped) {
        outcome.state = State::Unmapped;
        if (outcome.reason.empty()) outcome.reason = "no router answered by UPnP or NAT-PMP";
        publish(outcome);
        return;
    }
    outcome.state = State::Mapped;
    publish(outcome);
    // Renewed at half the lease while the game lasts; removed once stopped.
    while (!waitStop(kLeaseSeconds * 1000 / 2)) {
        if (renew()) {
            publish(outcome);
            continue;
        }
        Outcome lost = outcome;
        lost.state = State::Unmapped;
        lost.reason = "the router no longer renews the mapping";
        publish(lost);
    }
    remove();
}

bool PortMapping::mapUpnp(Outcome* outcome) {
    int error = 0;
    // One search, for the first version of the gateway device, which newer ones answer too: each type
    // searched for would wait the whole discovery time again.
    static const char* const kTypes[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1", nullptr};
    UPNPDev* devices =
        upnpDiscoverDevices(kTypes, kUpnpDiscoveryMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 0);
    if (!devices) return false;
    UPNPUrls urls;
    IGDdatas data;
    char lan[64] = {};
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
    freeUPNPDevlist(devices);
    if (found == 0) return false;
    bool mapped = false;
    if (found == 1 || found == 2) {
        if (lan[0]) outcome->lanAddress = lan;
        const std::string port = std::to_string(port_);
        lease_ = std::to_string(kLeaseSeconds);
        int r = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, port.c_str(), port.c_str(), lan,
                                    kDescription, "UDP", nullptr, lease_.c_str());
        if (r == kOnlyPermanentLeases) {
            // Removed when the game ends; a crash leaves it until the router restarts.
            lease_ = "0";
            r = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, port.c_str(), port.c_str(), lan,
                                    kDescription, "UDP", nullptr, lease_.c_str());
        }
        if (r == UPNPCOMMAND_SUCCESS) {
            char external[40] = {};
            if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, external) !=
                UPNPCOMMAND_SUCCESS)
                external[0] = 0;
            outcome->method = "UPnP";
            outcome->externalAddress = external;
            outcome->externalPort = port_;
            controlUrl_ = urls.controlURL;
            serviceType_ = data.first.servicetype;
            mapped = true;
        } else {
            outcome->reason = r == kConflict
                                  ? "the router forwards UDP port " + port + " to another machine already"
                                  : "the router refused the UPnP mapping (error " + std::to_string(r) + ")";
        }
    }
    FreeUPNPUrls(&urls);
    return mapped;
}

bool PortMapping::mapNatPmp(Outcome* outcome, uint32_t budgetMs) {
    natpmp_t natpmp;
    if (initnatpmp(&natpmp, 0, 0) != 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    natpmpresp_t response;
    bool mapped = false;
    if (sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_UDP, port_, port_, kLeaseSeconds) >= 0 &&
        natPmpAnswer(&natpmp, &response, deadline) == 0 && response.type == NATPMP_RESPTYPE_UDPPORTMAPPING) {
        outcome->method = "NAT-PMP";
        outcome->externalPort = response.pnu.newportmapping.mappedpublicport;
        // The outside address is a question of its own; a router that maps answers it at once.
        if (sendpublicaddressrequest(&natpmp) >= 0 &&
            natPmpAnswer(&natpmp, &response, Clock::now() + std::chrono::milliseconds(500)) == 0 &&
            response.type == NATPMP_RESPTYPE_PUBLICADDRESS)
            outcome->externalAddress = dotted(response.pnu.publicaddress.addr);
        controlUrl_.clear();
        mapped = true;
    }
    closenatpmp(&natpmp);
    return mapped;
}

bool PortMapping::renew() {
    const Outcome now = outcome();
    if (now.method == "UPnP") {
        const std::string port = std::to_string(port_);
        return UPNP_AddPortMapping(controlUrl_.c_str(), serviceType_.c_str(), port.c_str(), port.c_str(),
                                   now.lanAddress.c_str(), kDescription, "UDP", nullptr,
                                   lease_.c_str()) == UPNPCOMMAND_SUCCESS;
    }
    natpmp_t natpmp;
    if (initnatpmp(&natpmp, 0, 0) != 0) return false;
    natpmpresp_t response;
    const bool ok =
        sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_UDP, port_, now.externalPort, kLeaseSeconds) >=
            0 &&
        natPmpAnswer(&natpmp, &response, Clock::now() + std::chrono::milliseconds(kBudgetMs)) == 0;
    closenatpmp(&natpmp);
    return ok;
}

void PortMapping::remove() {
    const Outcome now = outcome();
    if (now.method == "UPnP") {
        const std::string port = std::to_string(now.externalPort);
        UPNP_DeletePortMapping(controlUrl_.c_str(), serviceType_.c_str(), port.c_str(), "UDP", nullptr);
        return;
    }
    if (now.method != "NAT-PMP") return;
    // A lifetime of 0 removes the mapping (and the public port asked must be 0 with it).
    natpmp_t natpmp;
    if (initnatpmp(&natpmp, 0, 0) != 0) return;
    natpmpresp_t response;
    if (sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_UDP, port_, 0, 0) >= 0)
        natPmpAnswer(&natpmp, &response, Clock::now() + std::chrono::milliseconds(500));
    closenatpmp(&natpmp);
}
