#include "net/NetMessage.h"

namespace {

constexpr size_t kMaxText = 120;

bool operator==(const XINPUT_GAMEPAD& a, const XINPUT_GAMEPAD& b) {
    return a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger &&
           a.bRightTrigger == b.bRightTrigger && a.sThumbLX == b.sThumbLX && a.sThumbLY == b.sThumbLY &&
           a.sThumbRX == b.sThumbRX && a.sThumbRY == b.sThumbRY;
}

class Writer {
public:
    /// `frames` frames of `perFrame` pads each, each frame with a mask of the pads that differ from the
    /// frame before it, then those pads.
    void batch(const std::vector<NetPad>& pads, size_t frames, size_t perFrame) {
        for (size_t f = 0; f < frames; ++f) {
            uint8_t mask = 0;
            for (size_t i = 0; i < perFrame; ++i) {
                const size_t at = f * perFrame + i;
                if (at < pads.size() && (f == 0 || pads[at] != pads[at - perFrame]))
                    mask |= static_cast<uint8_t>(1u << i);
            }
            u8(mask);
            for (size_t i = 0; i < perFrame; ++i)
                if (mask & (1u << i)) pad(pads[f * perFrame + i]);
        }
    }
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    void text(const std::string& s, size_t limit) {
        const std::string shown = printableNetText(s, limit);
        u8(static_cast<uint8_t>(shown.size()));
        bytes.insert(bytes.end(), shown.begin(), shown.end());
    }
    /// kNetTokenBytes bytes: `t`'s, zeros after them.
    void token(const std::vector<uint8_t>& t) {
        for (size_t i = 0; i < kNetTokenBytes; ++i)
            u8(i < t.size() ? t[i] : 0);
    }
    void pad(const NetPad& p) {
        u8(p.connected ? 1 : 0);
        u16(p.pad.wButtons);
        u8(p.pad.bLeftTrigger);
        u8(p.pad.bRightTrigger);
        u16(static_cast<uint16_t>(p.pad.sThumbLX));
        u16(static_cast<uint16_t>(p.pad.sThumbLY));
        u16(static_cast<uint16_t>(p.pad.sThumbRX));
        u16(static_cast<uint16_t>(p.pad.sThumbRY));
    }
    std::vector<uint8_t> bytes;
};

/// Reads with bounds: the first failure sticks and names what was wrong.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return why.empty(); }
    bool fail(const std::string& what) {
        if (why.empty()) why = what;
        return false;
    }
    uint8_t u8() {
        if (!ok()) return 0;
        if (at_ >= size_) {
            fail("cut short");
            return 0;
        }
        return data_[at_++];
    }
    uint16_t u16() {
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    uint64_t u64() {
        const uint64_t lo = u32();
        return lo | (static_cast<uint64_t>(u32()) << 32);
    }
    std::string text(size_t limit, bool mayBeEmpty) {
        const size_t n = u8();
        if (!ok()) return {};
        if (n > limit) {
            fail("a text of " + std::to_string(n) + " bytes, more than " + std::to_string(limit));
            return {};
        }
        if (n == 0 && !mayBeEmpty) {
            fail("an empty name");
            return {};
        }
        if (size_ - at_ < n) {
            fail("cut short");
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        for (char c : s)
            if (c < 0x20 || c > 0x7e) {
                fail("a text with a byte outside printable ASCII");
                return {};
            }
        return s;
    }
    NetPad pad() {
        NetPad p;
        const uint8_t connected = u8();
        if (connected > 1) fail("a pad flag other than 0 or 1");
        p.connected = connected == 1;
        p.pad.wButtons = u16();
        p.pad.bLeftTrigger = u8();
        p.pad.bRightTrigger = u8();
        p.pad.sThumbLX = static_cast<SHORT>(u16());
        p.pad.sThumbLY = static_cast<SHORT>(u16());
        p.pad.sThumbRX = static_cast<SHORT>(u16());
        p.pad.sThumbRY = static_cast<SHORT>(u16());
        // The thumb-stick buttons are not sent; a released pad holds nothing.
        if (p.pad.wButtons & (XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB))
            fail("unknown button bits");
        if (!p.connected && !(p.pad == XINPUT_GAMEPAD{})) fail("a released pad with buttons or axes set");
        return p;
    }
    /// The pads of `frames` frames of `perFrame` each, as Writer::batch wrote them.
    void batch(std::vector<NetPad>* pads, size_t frames, size_t perFrame) {
        const uint8_t all = static_cast<uint8_t>((1u << perFrame) - 1);
        for (size_t f = 0; f < frames && ok(); ++f) {
            const uint8_t mask = u8();
            if (mask & ~all) fail("a change mask of pads beyond the frame's");
            if (f == 0 && mask != all) fail("a first frame without every pad");
            for (size_t i = 0; i < perFrame && ok(); ++i) {
                if (mask & (1u << i)) {
                    const NetPad p = pad();
                    if (f > 0 && p == (*pads)[pads->size() - perFrame])
                        fail("an unchanged pad sent as changed");
                    pads->push_back(p);
                } else {
                    pads->push_back((*pads)[pads->size() - perFrame]);
                }
            }
        }
    }
    void bytes(std::vector<uint8_t>* out, size_t n) {
        for (size_t i = 0; i < n && ok(); ++i)
            out->push_back(u8());
    }
    size_t left() const { return size_ - at_; }
    bool end() {
        if (ok() && at_ != size_) fail(std::to_string(size_ - at_) + " bytes too many");
        return ok();
    }
    std::string why;

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

bool NetPad::operator==(const NetPad& o) const {
    return connected == o.connected && pad == o.pad;
}

std::string printableNetText(const std::string& text, size_t limit) {
    std::string shown = text.substr(0, limit);
    for (char& c : shown)
        if (c < 0x20 || c > 0x7e) c = '?';
    return shown;
}

std::vector<uint8_t> encodeNetMessage(const NetMessage& m) {
    Writer w;
    w.u8('G');
    w.u8('H');
    w.u8(m.protocol);
    w.u8(static_cast<uint8_t>(m.type));
    switch (m.type) {
        case NetType::Hello:
            w.text(m.version, 32);
            w.text(m.name, kNetMaxName);
            w.u8(m.padMask);
            w.token(m.token);
            break;
        case NetType::Refuse:
            w.text(m.version, 32);
            w.text(m.reason, kMaxText);
            break;
        case NetType::Pads:
            w.u8(m.padMask);
            break;
        case NetType::Lobby:
            w.u8(static_cast<uint8_t>(m.machines.size()));
            for (size_t i = 0; i < m.machines.size(); ++i) {
                w.text(m.machines[i], kNetMaxName);
                w.u8(i < m.padCounts.size() ? m.padCounts[i] : 0);
                w.u16(i < m.roundTrips.size() ? m.roundTrips[i] : 0);
            }
            break;
        case NetType::Record:
            w.u8(static_cast<uint8_t>(m.changes.size()));
            for (const NetPadChange& c : m.changes) {
                w.u32(c.frame);
                w.u8(c.slot);
                w.pad(c.pad);
            }
            break;
        case NetType::Rejoin:
            w.u32(m.frame);
            w.u32(m.changeCount);
            [[fallthrough]];
        case NetType::Start:
            w.u8(m.inputDelay);
            w.u8(m.you);
            w.u8(static_cast<uint8_t>(m.machines.size()));
            for (const std::string& name : m.machines)
                w.text(name, kNetMaxName);
            w.u8(static_cast<uint8_t>(m.slots.size()));
            for (const NetSlot& slot : m.slots) {
                w.u8(slot.machine);
                w.u8(slot.localPad);
            }
            w.u8(m.matchPoints);
            w.token(m.token);
            break;
        case NetType::Input:
            w.u32(m.frame);
            w.u8(m.frames);
            w.u32(m.ack);
            w.u8(static_cast<uint8_t>(m.padSlots.size()));
            for (uint8_t slot : m.padSlots)
                w.u8(slot);
            w.batch(m.pads, m.frames, m.padSlots.size());
            break;
        case NetType::Frame:
            w.u32(m.frame);
            w.u8(m.frames);
            w.u32(m.ack);
            w.u8(m.slotCount);
            w.batch(m.pads, m.frames, m.slotCount);
            break;
        case NetType::Delay:
            w.u32(m.frame);
            w.u8(m.inputDelay);
            break;
        case NetType::Hash:
            w.u32(m.frame);
            w.u64(m.hash);
            break;
        case NetType::Desync:
        case NetType::Left:
            w.u32(m.frame);
            w.u8(m.machine);
            break;
        case NetType::Finished:
        case NetType::CaughtUp:
        case NetType::Resume:
            w.u32(m.frame);
            break;
        case NetType::More:
            w.u32(m.frame);
            w.u32(m.changeCount);
            break;
        case NetType::Ping:
            break;
    }
    return w.bytes;
}

bool decodeNetMessage(const uint8_t* data, size_t size, NetMessage* out, std::string* why) {
    Reader r(data, size);
    *out = NetMessage{};
    if (r.u8() != 'G' || r.u8() != 'H') {
        *why = r.ok() ? "not a message of this game" : r.why;
        return false;
    }
    out->protocol = r.u8();
    const uint8_t type = r.u8();
    if (!r.ok()) {
        *why = r.why;
        return false;
    }
    if (type < static_cast<uint8_t>(NetType::Hello) || type > static_cast<uint8_t>(NetType::Resume)) {
        *why = "unknown message type " + std::to_string(type);
        return false;
    }
    out->type = static_cast<NetType>(type);
    const bool stableLayout = out->type == NetType::Hello || out->type == NetType::Refuse;
    if (out->protocol != kNetProtocol && !stableLayout) {
        *why = "protocol " + std::to_string(out->protocol) + ", not " + std::to_string(kNetProtocol);
        return false;
    }
    auto count = [&](int most, const char* what) {
        const int n = r.u8();
        if (n > most) r.fail(std::to_string(n) + " " + what + ", more than " + std::to_string(most));
        return r.ok() ? n : 0;
    };
    switch (out->type) {
        case NetType::Hello:
            out->version = r.text(32, false);
            out->name = r.text(kNetMaxName, false);
            out->padMask = r.u8();
            if (out->padMask > 0x0f) r.fail("pads beyond the four of a machine");
            if (out->protocol == kNetProtocol) r.bytes(&out->token, kNetTokenBytes);
            break;
        case NetType::Refuse:
            out->version = r.text(32, false);
            out->reason = r.text(kMaxText, true);
            break;
        case NetType::Pads:
            out->padMask = r.u8();
            if (out->padMask > 0x0f) r.fail("pads beyond the four of a machine");
            break;
        case NetType::Lobby: {
            const int n = count(kNetMaxMachines, "machines");
            for (int i = 0; i < n && r.ok(); ++i) {
                out->machines.push_back(r.text(kNetMaxName, false));
                const uint8_t pads = r.u8();
                if (pads > 4) r.fail("more than four pads on a machine");
                out->padCounts.push_back(pads);
                out->roundTrips.push_back(r.u16());
            }
            break;
        }
        case NetType::Record: {
            const int n = count(kNetMaxRecordBatch, "pad changes");
            for (int i = 0; i < n && r.ok(); ++i) {
                NetPadChange c;
                c.frame = r.u32();
                c.slot = r.u8();
                c.pad = r.pad();
                if (r.ok() &&
                    (c.slot >= kNetSlots || (!out->changes.empty() && c.frame < out->changes.back().frame)))
                    r.fail("a pad change of slot " + std::to_string(c.slot) + " at frame " +
                           std::to_string(c.frame) + " out of order");
                out->changes.push_back(c);
            }
            break;
        }
        case NetType::Rejoin:
            out->frame = r.u32();
            out->changeCount = r.u32();
            [[fallthrough]];
        case NetType::Start: {
            out->inputDelay = r.u8();
            out->you = r.u8();
            const int n = count(kNetMaxMachines, "machines");
            if (r.ok() && n < 2) r.fail("a game of fewer than two machines");
            for (int i = 0; i < n && r.ok(); ++i)
                out->machines.push_back(r.text(kNetMaxName, false));
            if (r.ok() && (out->you == 0 || out->you >= n))
                r.fail("machine number " + std::to_string(out->you));
            const int slots = count(kNetSlots, "slots");
            for (int i = 0; i < slots && r.ok(); ++i) {
                NetSlot slot;
                slot.machine = r.u8();
                slot.localPad = r.u8();
                if (r.ok() && (slot.machine >= n || slot.localPad > 3)) r.fail("a slot of no machine or pad");
                for (const NetSlot& earlier : out->slots)
                    if (earlier.machine == slot.machine && earlier.localPad == slot.localPad)
                        r.fail("a pad in two slots");
                out->slots.push_back(slot);
            }
            out->matchPoints = r.u8();
            if (r.ok() && out->matchPoints > 99)
                r.fail("a match to " + std::to_string(out->matchPoints) + " points");
            r.bytes(&out->token, kNetTokenBytes);
            break;
        }
        case NetType::Input:
        case NetType::Frame: {
            out->frame = r.u32();
            out->frames = r.u8();
            if (r.ok() && (out->frames == 0 || out->frames > kNetMaxBatch))
                r.fail(std::to_string(out->frames) + " frames in one message, not 1 to " +
                       std::to_string(kNetMaxBatch));
            out->ack = r.u32();
            const int n = count(kNetSlots, out->type == NetType::Input ? "pads" : "slots");
            if (out->type == NetType::Input) {
                for (int i = 0; i < n && r.ok(); ++i) {
                    const uint8_t slot = r.u8();
                    if (slot >= kNetSlots) r.fail("slot " + std::to_string(slot));
                    for (uint8_t earlier : out->padSlots)
                        if (earlier == slot) r.fail("slot " + std::to_string(slot) + " twice");
                    out->padSlots.push_back(slot);
                }
            } else {
                out->slotCount = static_cast<uint8_t>(n);
            }
            if (r.ok()) r.batch(&out->pads, out->frames, static_cast<size_t>(n));
            break;
        }
        case NetType::Delay:
            out->frame = r.u32();
            out->inputDelay = r.u8();
            break;
        case NetType::Hash:
            out->frame = r.u32();
            out->hash = r.u64();
            break;
        case NetType::Desync:
        case NetType::Left:
            out->frame = r.u32();
            out->machine = r.u8();
            if (r.ok() && out->machine >= kNetMaxMachines) r.fail("machine " + std::to_string(out->machine));
            break;
        case NetType::Finished:
        case NetType::CaughtUp:
        case NetType::Resume:
            out->frame = r.u32();
            break;
        case NetType::More:
            out->frame = r.u32();
            out->changeCount = r.u32();
            break;
        case NetType::Ping:
            break;
    }
    // A Hello or Refuse of another protocol may carry more after the fields every protocol shares.
    if (!(stableLayout && out->protocol != kNetProtocol)) r.end();
    if (!r.ok()) {
        *why = r.why;
        return false;
    }
    return true;
}
