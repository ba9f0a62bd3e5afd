// The browser's stand-in for net/PortMapping.cpp: a page never hosts (it has no UDP), so there is no port
// to map and no router to ask; the words that tell a host's address are the same as elsewhere.
#include "net/PortMapping.h"

PortMapping::PortMapping(uint16_t port) : port_(port) {
    outcome_.state = State::Unmapped;
    outcome_.reason = "network play is not available in the browser";
}
PortMapping::~PortMapping() = default;
PortMapping::Outcome PortMapping::outcome() const {
    return outcome_;
}
