/*
 * Turns a NetMessage into bytes and back. encodeNetMessage writes a four-byte header (two marker
 * bytes, protocol, type) and then the fields of that type through Writer; decodeNetMessage reads
 * them in the same order through Reader, which keeps its first failure and answers zeros after it.
 * The two switches mirror each other, so a field added, moved or resized in one must change in the
 * other too. Input and Frame messages carry pads as differences from the frame before, and for
 * their first frame the decoder may have to ask its caller for that earlier frame through the
 * lookup.
 */
#include "net/NetMessage.h"

#include <cstdint>

namespace {

// Longest refusal reason. A text's length travels in one byte, so no limit passed to Writer::text
// may exceed 255.
constexpr size_t kMaxText = 120;

// Exact comparison, so an axis moving by a single step counts as a change and is sent. It must
// cover the same fields as changedFields: a field compared here but missing there would mark a pad
// as changed with nothing to send for it.
bool operator==(const XINPUT_GAMEPAD& a, const XINPUT_GAMEPAD& b) {
    return a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger &&
           a.bRightTrigger == b.bRightTrigger && a.sThumbLX == b.sThumbLX && a.sThumbLY == b.sThumbLY &&
           a.sThumbRX == b.sThumbRX && a.sThumbRY == b.sThumbRY;
}

/// Pad fields as a changed pad's field byte names them: bit 0 is the connected flag itself, each other
/// bit a field that follows, in this order.
enum PadField : uint8_t {
    kConnected = 1,
    kButtons = 2,
    kLeftTrigger = 4,
    kRightTrigger = 8,
    kThumbLX = 16,
    kThumbLY = 32,
    kThumbRX = 64,
    // This takes the last free bit of the byte, so one more field would need a wider field byte in
    // both padChange methods.
    kThumbRY = 128,
};

/// The fields of `now` that differ from `before`, with `now`'s connected flag.
uint8_t changedFields(const NetPad& before, const NetPad& now) {
    // The flag is the present state, not a difference. A pad that disconnects with nothing held
    // before or after gives 0 here, which is still a valid change: the frame's mask says the pad
    // changed, and the clear bit says how.
    uint8_t f = now.connected ? kConnected : 0;
    if (now.pad.wButtons != before.pad.wButtons) f |= kButtons;
    if (now.pad.bLeftTrigger != before.pad.bLeftTrigger) f |= kLeftTrigger;
    if (now.pad.bRightTrigger != before.pad.bRightTrigger) f |= kRightTrigger;
    if (now.pad.sThumbLX != before.pad.sThumbLX) f |= kThumbLX;
    if (now.pad.sThumbLY != before.pad.sThumbLY) f |= kThumbLY;
    if (now.pad.sThumbRX != before.pad.sThumbRX) f |= kThumbRX;
    if (now.pad.sThumbRY != before.pad.sThumbRY) f |= kThumbRY;
    return f;
}

/// Frames of no change one run byte stands for, at most: its high four bits are the run less one (the
/// low four, the change mask, are 0).
constexpr size_t kMaxRun = 16;
/// In an Input or Frame message's count of frames: the first frame is written against the frame before it.
constexpr uint8_t kBasedFlag = 0x80;

// Appends to a growing byte vector, low byte first whatever the machine's own byte order. It has
// no failure state: counts and lengths are cut to one byte, so keeping them within the decoder's
// limits is up to whoever fills the message.
class Writer {
public:
    /// `frames` frames of `perFrame` pads each: each frame's mask of the pads that differ from the frame
    /// before it (the first frame's, from `base`), then those pads' changed fields; a run of frames
    /// without a change is one byte.
    void batch(const std::vector<NetPad>& pads, const std::vector<NetPad>& base, size_t frames,
               size_t perFrame) {
        // Pads lie frame after frame, so with two pads a frame, pad 1 of frame 3 is at 3 * 2 + 1 =
        // 7. A list that is too short reads as default pads rather than past its end.
        auto at = [&](size_t f, size_t i) {
            const size_t n = f * perFrame + i;
            return n < pads.size() ? pads[n] : NetPad{};
        };
        auto before = [&](size_t f, size_t i) {
            if (f > 0) return at(f - 1, i);
            return i < base.size() ? base[i] : NetPad{};
        };
        // Bit i stands for the pad at position i within the frame, not for a slot number. Only
        // four pads fit, since the high four bits of the byte hold a run's length; a fifth pad's
        // bit alone would read back as a run.
        auto maskOf = [&](size_t f) {
            uint8_t mask = 0;
            for (size_t i = 0; i < perFrame; ++i)
                if (at(f, i) != before(f, i)) mask |= static_cast<uint8_t>(1u << i);
            return mask;
        };
        // With two pads and three frames, where pad 1 presses a button in the first frame and
        // holds it, this writes the mask 0x02, the field byte 0x03 (connected, buttons), two bytes
        // of buttons, and 0x10 for the two unchanged frames: five bytes in all.
        for (size_t f = 0; f < frames;) {
            const uint8_t mask = maskOf(f);
            if (mask == 0) {
                size_t run = 1;
                // Runs are taken as long as they can be, which Reader::batch insists on. Twenty
                // unchanged frames become 0xF0 (16) and 0x30 (4); a single one is 0x00.
                while (run < kMaxRun && f + run < frames && maskOf(f + run) == 0)
                    ++run;
                u8(static_cast<uint8_t>((run - 1) << 4));
                f += run;
                continue;
            }
            u8(mask);
            for (size_t i = 0; i < perFrame; ++i)
                if (mask & (1u << i)) padChange(before(f, i), at(f, i));
            ++f;
        }
    }
    /// `now`'s field byte and the fields that differ from `before`.
    void padChange(const NetPad& before, const NetPad& now) {
        const uint8_t f = changedFields(before, now);
        u8(f);
        if (f & kButtons) u16(now.pad.wButtons);
        if (f & kLeftTrigger) u8(now.pad.bLeftTrigger);
        if (f & kRightTrigger) u8(now.pad.bRightTrigger);
        if (f & kThumbLX) u16(static_cast<uint16_t>(now.pad.sThumbLX));
        if (f & kThumbLY) u16(static_cast<uint16_t>(now.pad.sThumbLY));
        if (f & kThumbRX) u16(static_cast<uint16_t>(now.pad.sThumbRX));
        if (f & kThumbRY) u16(static_cast<uint16_t>(now.pad.sThumbRY));
    }
    /// Seven bits a byte, low bits first, the top bit set on every byte but the last.
    void varint(uint64_t v) {
        // 300 is written as 0xAC 0x02: its low seven bits, 0x2C, with the top bit set, then the
        // remaining 2. Values below 128 take one byte.
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    /// `to` as its signed distance from `from`, zigzagged (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
    void offset(uint32_t from, uint32_t to) {
        // Taken in 64 bits because the distance between two 32-bit numbers can need 33. From 100
        // to 97 is -3, written as 5; from 100 to 103 is 3, written as 6, so a near frame on either
        // side costs one byte.
        const int64_t d = static_cast<int64_t>(to) - static_cast<int64_t>(from);
        varint(d >= 0 ? static_cast<uint64_t>(d) << 1 : (static_cast<uint64_t>(-d) << 1) - 1);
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
    // A whole pad in 13 bytes, independent of any other. Record messages use it, where a change
    // comes without the pad state before it.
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
    // `why` is also the failure flag, so `what` must not be empty. Later failures are dropped,
    // which keeps the reported reason the one that came first and not a consequence of it.
    bool fail(const std::string& what) {
        if (why.empty()) why = what;
        return false;
    }
    // After a failure this returns 0 without moving on, so a caller can read several fields in a
    // row and check ok() once, before it relies on them.
    uint8_t u8() {
        if (!ok()) return 0;
        if (at_ >= size_) {
            fail("cut short");
            return 0;
        }
        return data_[at_++];
    }
    uint16_t u16() {
        // The low byte is read in a statement of its own because C++ does not fix which operand of
        // `|` is evaluated first; two reads in one expression could swap the bytes. u32 and u64 do
        // the same.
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
        // at_ never passes size_, so the subtraction cannot wrap, whereas adding n to a position
        // would need a check for overflow.
        if (size_ - at_ < n) {
            fail("cut short");
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        // Works whether `char` is signed or not: a byte from 0x80 up is either negative, and so
        // below 0x20, or above 0x7e.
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
    /// The pads of `frames` frames of `perFrame` each, as Writer::batch wrote them against `base`.
    void batch(std::vector<NetPad>* pads, const std::vector<NetPad>& base, size_t frames, size_t perFrame) {
        // The mask bits a frame of this size may use: with two pads (1 << 2) - 1 = 3. An entry
        // 0x05 then names a pad that does not exist, and 0x13 mixes a run length with a mask; both
        // are refused below.
        const uint8_t all = static_cast<uint8_t>((1u << perFrame) - 1);
        auto before = [&](size_t i) {
            // Counting perFrame back from the end of the list gives the same pad one frame
            // earlier, even halfway through a frame: with two pads and three already read, the
            // next is frame 1's pad 1, and 3 - 2 = 1 is frame 0's pad 1. Only the first frame
            // falls through to `base`. The pad is returned by value, so push_back may move the
            // list meanwhile.
            if (pads->size() >= perFrame) return (*pads)[pads->size() - perFrame];
            return i < base.size() ? base[i] : NetPad{};
        };
        size_t shortRunEnded = SIZE_MAX;  // the frame after a run of fewer than kMaxRun frames
        for (size_t f = 0; f < frames && ok();) {
            const uint8_t entry = u8();
            const uint8_t mask = entry & 0x0f;
            if (!ok()) return;
            if (mask == 0) {
                const size_t run = (entry >> 4) + 1u;
                // f is below `frames` inside the loop, so the subtraction cannot wrap. The check
                // comes before any pad is added, which keeps the list within the count the message
                // announced.
                if (run > frames - f) {
                    fail("a run of " + std::to_string(run) + " unchanged frames beyond the message's");
                    return;
                }
                // A short run followed directly by another should have been one longer run. After
                // a full run of 16 a second one is allowed, as nothing longer fits in a byte.
                if (shortRunEnded == f) {
                    fail("a run of unchanged frames cut in two");
                    return;
                }
                for (size_t n = 0; n < run * perFrame; ++n)
                    pads->push_back(before(n % perFrame));
                f += run;
                if (run < kMaxRun) shortRunEnded = f;
                continue;
            }
            if ((entry & ~all) != 0) {
                fail((entry >> 4) ? "a run of unchanged frames with a change mask"
                                  : "a change mask of pads beyond the frame's");
                return;
            }
            // Changed pads follow the mask byte in rising order of position, and a pad whose bit
            // is clear takes no bytes. A failure can leave the frame incomplete, so the list is of
            // use only while ok() holds.
            for (size_t i = 0; i < perFrame && ok(); ++i) {
                const NetPad prev = before(i);
                pads->push_back(mask & (1u << i) ? padChange(prev) : prev);
            }
            ++f;
        }
    }
    /// A changed pad as Writer::padChange wrote it against `before`.
    NetPad padChange(const NetPad& before) {
        // Starting from the earlier pad keeps every field that was not sent at its old value.
        NetPad p = before;
        const uint8_t f = u8();
        p.connected = (f & kConnected) != 0;
        if (f & kButtons) p.pad.wButtons = u16();
        if (f & kLeftTrigger) p.pad.bLeftTrigger = u8();
        if (f & kRightTrigger) p.pad.bRightTrigger = u8();
        if (f & kThumbLX) p.pad.sThumbLX = static_cast<SHORT>(u16());
        if (f & kThumbLY) p.pad.sThumbLY = static_cast<SHORT>(u16());
        if (f & kThumbRX) p.pad.sThumbRX = static_cast<SHORT>(u16());
        if (f & kThumbRY) p.pad.sThumbRY = static_cast<SHORT>(u16());
        // A message cut short has filled the missing fields with zeros, so comparing them would
        // prove nothing.
        if (!ok()) return p;
        if (p == before) {
            fail("an unchanged pad sent as changed");
        } else if (changedFields(before, p) != f) {
            // Working the field byte out again catches a field sent with its old value: if only
            // the connected flag changed but the byte is 3, the result is 1 and the pad is
            // refused.
            fail("a pad field sent as changed that did not");
        } else if (p.pad.wButtons & (XINPUT_GAMEPAD_LEFT_THUMB | XINPUT_GAMEPAD_RIGHT_THUMB)) {
            fail("unknown button bits");
        } else if (!p.connected && !(p.pad == XINPUT_GAMEPAD{})) {
            fail("a released pad with buttons or axes set");
        }
        return p;
    }
    /// As Writer::varint wrote it, of at most `most` bytes, in its shortest form.
    uint64_t varint(int most) {
        uint64_t v = 0;
        for (int i = 0; i < most && ok(); ++i) {
            // Each byte adds seven bits above the ones before. A last byte of 0 after others adds
            // nothing, so 0x85 0x00 is refused: it is 5, whose only accepted form is 0x05.
            const uint8_t b = u8();
            v |= static_cast<uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) {
                if (b == 0 && i > 0) fail("a number written longer than it needs");
                return v;
            }
        }
        if (ok()) fail("a number of more than " + std::to_string(most) + " bytes");
        return 0;
    }
    /// A frame number as Writer::offset wrote it from `from`.
    uint32_t offset(uint32_t from) {
        // Five bytes hold 35 bits, enough for the 33 a zigzagged distance can need. Odd numbers
        // are negative: 5 gives -((5 + 1) / 2) = -3. The sum is made in 64 bits, so a frame below
        // 0 or beyond 32 bits is seen before the cast could wrap it.
        const uint64_t z = varint(5);
        const int64_t d = (z & 1) ? -static_cast<int64_t>((z + 1) >> 1) : static_cast<int64_t>(z >> 1);
        const int64_t to = static_cast<int64_t>(from) + d;
        if (ok() && (to < 0 || to > static_cast<int64_t>(UINT32_MAX))) fail("a frame number beyond 32 bits");
        return ok() ? static_cast<uint32_t>(to) : 0;
    }
    void bytes(std::vector<uint8_t>* out, size_t n) {
        for (size_t i = 0; i < n && ok(); ++i)
            out->push_back(u8());
    }
    size_t left() const { return size_ - at_; }
    bool end() {
        // Meant for after the last field, so that leftover bytes fail the message instead of being
        // ignored.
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

// Cuts first and then replaces byte by byte, so a character of several bytes becomes several
// question marks. The result passes Reader::text's check on its bytes, though it may be empty,
// which that method refuses for names.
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
    // Taken from the message and not from the constant, so a Hello or Refuse can be written with
    // another protocol number.
    w.u8(m.protocol);
    w.u8(static_cast<uint8_t>(m.type));
    switch (m.type) {
        case NetType::Hello:
            w.text(m.version, 32);
            w.text(m.name, kNetMaxName);
            w.u8(m.padMask);
            // The secret follows the fields every protocol shares: a Hello of another protocol (a test's)
            // is written as this machine reads one.
            if (m.protocol == kNetProtocol) w.token(m.token);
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
                // The lists run in step by machine, and a machine without an entry of its own gets
                // 0, so the layout stays whole when they are shorter than the names.
                w.u8(i < m.padCounts.size() ? m.padCounts[i] : 0);
                w.u16(i < m.roundTrips.size() ? m.roundTrips[i] : 0);
            }
            break;
        case NetType::Record:
            // The count is one byte and the decoder takes at most kNetMaxRecordBatch changes, so a
            // longer record has to be split over several messages by the caller.
            w.u8(static_cast<uint8_t>(m.changes.size()));
            for (const NetPadChange& c : m.changes) {
                w.u32(c.frame);
                w.u8(c.slot);
                w.pad(c.pad);
            }
            break;
        case NetType::Rejoin:
            // Rejoin is these two numbers followed by exactly the layout of Start, so a change to
            // Start changes both.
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
        case NetType::Frame: {
            // The frame, the count of frames (its top bit set when the first frame is written against
            // the frame before it, not against released pads), and the acknowledgement as its distance
            // from the frame (the two are near).
            const bool based = !m.base.empty() && m.frame > 0;
            w.varint(m.frame);
            w.u8(static_cast<uint8_t>(m.frames | (based ? kBasedFlag : 0)));
            w.offset(m.frame, m.ack);
            // Input lists which slots its pads belong to, as a machine sends just some of them;
            // Frame gives only how many there are, and a pad's position stands for its slot.
            const bool input = m.type == NetType::Input;
            w.u8(input ? static_cast<uint8_t>(m.padSlots.size()) : m.slotCount);
            if (input)
                for (uint8_t slot : m.padSlots)
                    w.u8(slot);
            static const std::vector<NetPad> kReleased;
            w.batch(m.pads, based ? m.base : kReleased, m.frames, input ? m.padSlots.size() : m.slotCount);
            break;
        }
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

bool decodeNetMessage(const uint8_t* data, size_t size, NetMessage* out, std::string* why,
                      const NetBaseLookup& baseOf) {
    // The message is cleared next, so nothing from an earlier decode remains in a reused one. On
    // failure it may be partly filled and should not be used.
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
    // Checked before the cast, so the switch only sees known types. It relies on Hello being the
    // first type and Resume the last, without gaps; a type added after Resume must move this
    // bound.
    if (type < static_cast<uint8_t>(NetType::Hello) || type > static_cast<uint8_t>(NetType::Resume)) {
        *why = "unknown message type " + std::to_string(type);
        return false;
    }
    out->type = static_cast<NetType>(type);
    // These two keep their leading fields in every protocol, so machines with different protocols
    // can still read each other's greeting and the reason for a refusal. Other types are turned
    // away before their fields are read.
    const bool stableLayout = out->type == NetType::Hello || out->type == NetType::Refuse;
    if (out->protocol != kNetProtocol && !stableLayout) {
        *why = "protocol " + std::to_string(out->protocol) + ", not " + std::to_string(kNetProtocol);
        return false;
    }
    // Returns 0 once anything has failed, so the loops that use it do not run on a count that was
    // refused.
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
                // Frames may repeat, since several slots can change in one frame, but not go back:
                // 10, 10, 12 passes and 12, 10 does not.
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
            // The receiver is never machine 0: in a game of three machines only 1 and 2 are
            // accepted.
            if (r.ok() && (out->you == 0 || out->you >= n))
                r.fail("machine number " + std::to_string(out->you));
            const int slots = count(kNetSlots, "slots");
            for (int i = 0; i < slots && r.ok(); ++i) {
                NetSlot slot;
                slot.machine = r.u8();
                slot.localPad = r.u8();
                if (r.ok() && (slot.machine >= n || slot.localPad > 3)) r.fail("a slot of no machine or pad");
                // Two slots may share a machine but not the same pad on it, or one pad would play
                // two slots.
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
            const uint64_t frame = r.varint(5);
            if (r.ok() && frame > UINT32_MAX) r.fail("a frame number beyond 32 bits");
            out->frame = static_cast<uint32_t>(frame);
            const uint8_t frames = r.u8();
            const bool based = (frames & kBasedFlag) != 0;
            out->frames = static_cast<uint8_t>(frames & ~kBasedFlag);
            if (r.ok() && based && out->frame == 0) r.fail("frame 0 written against a frame before it");
            if (r.ok() && (out->frames == 0 || out->frames > kNetMaxBatch))
                r.fail(std::to_string(out->frames) + " frames in one message, not 1 to " +
                       std::to_string(kNetMaxBatch));
            // Can only be read once the frame is known, because the acknowledgement is stored as a
            // distance from it.
            out->ack = r.offset(out->frame);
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
            if (r.ok() && based && n == 0) r.fail("a message of no pads written against the frame before it");
            if (r.ok() && based) {
                // The lookup gets the message as read so far, with its frame and its slots or slot
                // count set but no pads, so it has to come after those fields. Exactly one pad per
                // position must come back: a short base would be filled up with default pads and
                // give wrong states without an error.
                if (!baseOf || !baseOf(*out, &out->base) || out->base.size() != static_cast<size_t>(n))
                    r.fail("pads written against frame " + std::to_string(out->frame - 1) +
                           ", which this machine does not have");
            }
            if (r.ok()) r.batch(&out->pads, out->base, out->frames, static_cast<size_t>(n));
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
            // Checked against the largest possible game, since the message does not say how many
            // machines this one has.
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
