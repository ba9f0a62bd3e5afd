// Feeds arbitrary bytes, as a peer could send them, to the network message reader and checks what it
// accepts: every field in its range, and the message written back byte for byte as it came (so no two
// byte strings read as one message, and nothing read was skipped). A message of another protocol (a
// hello or a refusal, the only ones that read) may carry more: what was read must be its start. What is
// refused has a reason of one printable line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/NetMessage.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "netmessage_fuzzer: %s\n", what);
        std::abort();
    }
}

bool printable(const std::string& text, size_t limit) {
    if (text.size() > limit) return false;
    for (char c : text)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

/// A base for messages written against the frame before their first: a pad for each of the message's
/// slots, held or released by the frame's number, so that the reads against it vary.
bool someBase(const NetMessage& header, std::vector<NetPad>* base) {
    const size_t n = header.type == NetType::Input ? header.padSlots.size() : header.slotCount;
    base->clear();
    for (size_t i = 0; i < n; ++i) {
        NetPad p;
        if ((header.frame >> i) & 1) {
            p.connected = true;
            p.pad.wButtons = static_cast<WORD>(XINPUT_GAMEPAD_A << i);
            p.pad.sThumbLX = static_cast<SHORT>(header.frame);
        }
        base->push_back(p);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NetMessage m;
    std::string why;
    // Read as a receiver that has every frame a message may be written against (a message written against
    // none reads the same with or without).
    if (!decodeNetMessage(data, size, &m, &why, someBase)) {
        check(!why.empty(), "a refused message has no reason");
        check(printable(why, 200), "the reason is not one printable line");
        return 0;
    }
    check(why.empty(), "an accepted message has a reason");
    check(printable(m.version, 32) && printable(m.name, kNetMaxName) && printable(m.reason, 120),
          "a text out of its limits");
    check(m.machines.size() <= static_cast<size_t>(kNetMaxMachines), "too many machines");
    for (const std::string& name : m.machines)
        check(!name.empty() && printable(name, kNetMaxName), "a machine name out of its limits");
    check(m.slots.size() <= static_cast<size_t>(kNetSlots), "too many slots");
    for (const NetSlot& slot : m.slots)
        check(slot.machine < m.machines.size() && slot.localPad < 4, "a slot of no machine or pad");
    if (m.type == NetType::Start) check(m.you >= 1 && m.you < m.machines.size(), "a start for no machine");
    check(m.frames >= 1 && m.frames <= kNetMaxBatch, "a batch of no frames or too many");
    check(m.pads.size() <= static_cast<size_t>(kNetSlots) * kNetMaxBatch, "too many pads");
    if (m.type == NetType::Input)
        check(m.padSlots.size() * m.frames == m.pads.size(), "pads without their slots");
    if (m.type == NetType::Frame)
        check(m.slotCount * size_t{m.frames} == m.pads.size(), "pads without their slots");
    if (!m.base.empty()) {
        std::vector<NetPad> expected;
        someBase(m, &expected);
        check(m.base.size() == expected.size() && m.frame > 0, "a base of another size or before frame 0");
        for (const NetPad& pad : m.base)
            check(pad.connected || pad == NetPad{}, "a released pad holding something in the base");
    }
    check(m.token.empty() || m.token.size() == kNetTokenBytes, "a token of the wrong size");
    for (uint8_t slot : m.padSlots)
        check(slot < kNetSlots, "a pad for no slot");
    for (const NetPad& pad : m.pads)
        check(pad.connected || pad == NetPad{}, "a released pad holding something");
    check(m.padMask <= 0x0f, "pads beyond a machine's four");
    check(m.machine < kNetMaxMachines, "a machine number out of range");

    const std::vector<uint8_t> again = encodeNetMessage(m);
    if (m.protocol == kNetProtocol) {
        check(again.size() == size && std::memcmp(again.data(), data, size) == 0,
              "the message does not write back as it came");
    } else {
        check(m.type == NetType::Hello || m.type == NetType::Refuse, "another protocol's message read");
        check(again.size() <= size && std::memcmp(again.data(), data, again.size()) == 0,
              "another protocol's message does not start with what was read");
    }
    return 0;
}
