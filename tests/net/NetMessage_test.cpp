// The wire format of networked play: every message reads back as written, and bytes that are not one
// well-formed message are refused with a reason, whatever a hostile peer sends.
#include <gtest/gtest.h>

#include <random>

#include "net/NetMessage.h"

namespace {

// A connected pad with four fields away from zero: buttons, left trigger, left stick X and right
// stick Y. Written as a change from a released pad it takes one field byte and 2 + 1 + 2 + 2 bytes
// of values, 8 in all, and the size checks and byte offsets in the tests below rest on that.
// Changing a field here moves those numbers.
NetPad heldPad() {
    NetPad p;
    p.connected = true;
    p.pad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_START;
    p.pad.bLeftTrigger = 200;
    // The two ends of the signed 16-bit range, so a sign or a byte lost in either direction shows
    // up as a different pad.
    p.pad.sThumbLX = -32768;
    p.pad.sThumbRY = 32767;
    return p;
}

// Encodes and decodes without a base lookup, so it suits only messages whose base is empty; one
// written against an earlier frame would be refused here. The check is an EXPECT because the
// ASSERT macros need a function that returns void; after a failure the caller goes on with
// whatever the decoder left in the result.
NetMessage roundTrip(const NetMessage& m) {
    const std::vector<uint8_t> bytes = encodeNetMessage(m);
    NetMessage back;
    std::string why;
    EXPECT_TRUE(decodeNetMessage(bytes.data(), bytes.size(), &back, &why)) << why;
    return back;
}

TEST(NetMessage, EveryKindReadsBackAsWritten) {
    NetMessage hello;
    hello.type = NetType::Hello;
    hello.version = "0.1.0";
    hello.name = "Ada";
    // Bits 0 and 3, with a gap between them, so a reader that kept only a number of pads could not
    // give this mask back.
    hello.padMask = 0x9;
    NetMessage back = roundTrip(hello);
    EXPECT_EQ(back.version, "0.1.0");
    EXPECT_EQ(back.name, "Ada");
    EXPECT_EQ(back.padMask, 0x9);

    NetMessage start;
    start.type = NetType::Start;
    start.inputDelay = 3;
    start.you = 2;
    start.machines = {"host", "a", "b"};
    // Each entry is a machine's index in the list above and the number of a pad on that machine.
    // Slot 1 is pad 3 of machine 1, two different numbers, so swapping them would be noticed.
    start.slots = {{0, 0}, {1, 3}, {2, 0}};
    start.matchPoints = 7;
    back = roundTrip(start);
    EXPECT_EQ(back.matchPoints, 7) << "a match to 7 points";
    EXPECT_EQ(back.machines, start.machines);
    ASSERT_EQ(back.slots.size(), 3u);
    EXPECT_EQ(back.slots[1].machine, 1);
    EXPECT_EQ(back.slots[1].localPad, 3);
    EXPECT_EQ(back.you, 2);
    EXPECT_EQ(back.inputDelay, 3);

    // Takes over the machines, slots and receiver of the start message, which a rejoin carries
    // too. The change count of 70000 does not fit in 16 bits, so it also checks the width of that
    // number.
    NetMessage rejoin = start;
    rejoin.type = NetType::Rejoin;
    rejoin.frame = 10000;
    rejoin.changeCount = 70000;
    back = roundTrip(rejoin);
    EXPECT_EQ(back.frame, 10000u);
    EXPECT_EQ(back.changeCount, 70000u);
    EXPECT_EQ(back.machines, start.machines);
    EXPECT_EQ(back.slots.size(), 3u);
    EXPECT_EQ(back.you, 2);

    // Joining again while the others play on: the game replayed so far, more of it, the frame to play
    // the slots again from.
    for (NetType type : {NetType::CaughtUp, NetType::More, NetType::Resume}) {
        NetMessage catchUp;
        catchUp.type = type;
        catchUp.frame = 123456;
        catchUp.changeCount = 789;
        back = roundTrip(catchUp);
        EXPECT_EQ(back.type, type);
        EXPECT_EQ(back.frame, 123456u) << static_cast<int>(type);
        // The change count travels only in More. The other two types leave it out, so the 789 set
        // above comes back as the default 0.
        EXPECT_EQ(back.changeCount, type == NetType::More ? 789u : 0u) << static_cast<int>(type);
    }

    NetMessage record;
    record.type = NetType::Record;
    // Changes stand in frame order, and two of them may share a frame when they belong to
    // different slots, as the first two do. The last one releases slot 0 at a later frame.
    record.changes = {{0, 0, heldPad()}, {0, 2, heldPad()}, {9999, 0, NetPad{}}};
    back = roundTrip(record);
    ASSERT_EQ(back.changes.size(), 3u);
    EXPECT_EQ(back.changes[1].slot, 2);
    EXPECT_TRUE(back.changes[1].pad == heldPad());
    EXPECT_EQ(back.changes[2].frame, 9999u);
    EXPECT_TRUE(back.changes[2].pad == NetPad{});

    NetMessage frame;
    frame.type = NetType::Frame;
    // One below the largest 32-bit number, with an acknowledgement far away from it: the
    // acknowledgement is sent as a distance from the frame, so this pair makes that distance
    // large.
    frame.frame = 0xfffffffeu;
    frame.ack = 0x01020304u;
    frame.slotCount = 3;
    frame.pads = {heldPad(), NetPad{}, heldPad()};
    back = roundTrip(frame);
    EXPECT_EQ(back.frame, 0xfffffffeu);
    EXPECT_EQ(back.ack, 0x01020304u);
    // The count was not set above, so this is the default of one frame, for which three slots need
    // exactly three pads.
    EXPECT_EQ(back.frames, 1);
    ASSERT_EQ(back.pads.size(), 3u);
    EXPECT_TRUE(back.pads[0] == heldPad());
    EXPECT_TRUE(back.pads[1] == NetPad{});

    NetMessage input;
    input.type = NetType::Input;
    input.frame = 7;
    // Slots out of ascending order on purpose: the reader must keep the order as sent, because the
    // pads are matched to the slots by position.
    input.padSlots = {3, 1};
    input.pads = {heldPad(), NetPad{}};
    back = roundTrip(input);
    EXPECT_EQ(back.padSlots, input.padSlots);
    EXPECT_TRUE(back.pads[0] == heldPad());

    NetMessage delay;
    delay.type = NetType::Delay;
    delay.frame = 900;
    delay.inputDelay = 14;
    back = roundTrip(delay);
    EXPECT_EQ(back.frame, 900u);
    EXPECT_EQ(back.inputDelay, 14);

    NetMessage returning;
    returning.type = NetType::Hello;
    returning.version = "1.0";
    returning.name = "back";
    for (size_t i = 0; i < kNetTokenBytes; ++i)
        returning.token.push_back(static_cast<uint8_t>(255 - i));
    EXPECT_EQ(roundTrip(returning).token, returning.token) << "a returning machine's secret";

    NetMessage lobby;
    lobby.type = NetType::Lobby;
    lobby.machines = {"host", "a"};
    lobby.padCounts = {1, 2};
    lobby.roundTrips = {0, 213};
    back = roundTrip(lobby);
    EXPECT_EQ(back.padCounts, lobby.padCounts);
    EXPECT_EQ(back.roundTrips, lobby.roundTrips);
}

TEST(NetMessage, ABatchOfFramesSendsOnlyTheFieldsThatChangedAndReadsBackWhole) {
    // Three frames of two slots: slot 1 changes in the second frame, nothing in the third.
    NetPad other = heldPad();
    other.pad.wButtons = XINPUT_GAMEPAD_B;
    NetMessage frame;
    frame.type = NetType::Frame;
    frame.frame = 40;
    frame.frames = 3;
    frame.ack = 41;
    frame.slotCount = 2;
    // Frame by frame, and slot by slot within a frame: the pad of slot s in frame f is at f *
    // slotCount + s. Index 3 is therefore slot 1 of the second frame, where it first differs from
    // released.
    frame.pads = {heldPad(), NetPad{}, heldPad(), other, heldPad(), other};
    const std::vector<uint8_t> bytes = encodeNetMessage(frame);
    // Header (4), frame, frames, the acknowledgement's distance, slot count (1 each); the first frame's
    // mask and slot 0's change from released (a field byte, buttons 2, left trigger 1, two sticks 2 each);
    // the second frame's mask and slot 1's change (as many fields); the third frame, one byte of no change.
    EXPECT_EQ(bytes.size(), 8u + (1u + 8u) + (1u + 8u) + 1u);
    const NetMessage back = roundTrip(frame);
    EXPECT_EQ(back.frames, 3);
    ASSERT_EQ(back.pads.size(), frame.pads.size());
    for (size_t i = 0; i < frame.pads.size(); ++i)
        EXPECT_TRUE(back.pads[i] == frame.pads[i]) << "pad " << i;

    // Against the frame before, a button let go costs its mask, a field byte and the buttons; a run of 64
    // frames without a change costs four bytes.
    NetPad letGo = heldPad();
    // Two of the three buttons are let go, yet the cost is that of one field, since all buttons
    // travel together in two bytes.
    letGo.pad.wButtons = XINPUT_GAMEPAD_START;
    NetMessage quiet = frame;
    quiet.frames = kNetMaxBatch;
    // The pads of frame 39, the one before the batch. With them the first frame is written as a
    // difference from what was held there instead of from released pads, so slot 1 costs nothing.
    quiet.base = {heldPad(), other};
    quiet.pads.clear();
    for (int f = 0; f < kNetMaxBatch; ++f)
        quiet.pads.insert(quiet.pads.end(), {letGo, other});
    const std::vector<uint8_t> quietBytes = encodeNetMessage(quiet);
    // A byte of no change holds its run length less one in the upper four bits, so it covers at
    // most 16 frames. The 63 quiet frames split into 16 + 16 + 16 + 15, four bytes, and the
    // message comes to 8 + 4 + 4 = 16.
    EXPECT_EQ(quietBytes.size(), 8u + (1u + 3u) + 4u) << "63 frames of no change after the first";

    NetMessage hash;
    hash.type = NetType::Hash;
    hash.frame = 120;
    hash.hash = 0x0123456789abcdefull;
    EXPECT_EQ(roundTrip(hash).hash, 0x0123456789abcdefull);
}

TEST(NetMessage, ABatchWrittenAgainstTheFrameBeforeReadsOnlyAgainstThatFrame) {
    NetPad turned = heldPad();
    turned.pad.sThumbLY = 1234;
    NetMessage input;
    input.type = NetType::Input;
    input.frame = 300;
    input.frames = 2;
    input.ack = 290;
    input.padSlots = {2};
    // A message that carries a base is written against the frame before its first one, here 299.
    // The first pad equals the base and the second differs from it in one stick axis, so the bytes
    // make sense only to a reader that holds the same base.
    input.base = {heldPad()};
    input.pads = {heldPad(), turned};
    const std::vector<uint8_t> bytes = encodeNetMessage(input);

    // The reader is asked for frame 299's pads of the message's slots.
    std::vector<uint32_t> asked;
    // Called while decoding, once the frame number and slots are known but before the pads are
    // read. It fills in one pad per slot in the message's order and returns whether it has that
    // frame.
    auto baseOf = [&](const NetMessage& header, std::vector<NetPad>* base) {
        asked.push_back(header.frame);
        EXPECT_EQ(header.padSlots, input.padSlots);
        *base = {heldPad()};
        return true;
    };
    NetMessage back;
    std::string why;
    ASSERT_TRUE(decodeNetMessage(bytes.data(), bytes.size(), &back, &why, baseOf)) << why;
    EXPECT_EQ(asked, std::vector<uint32_t>{300}) << "asked once, for the message's first frame";
    ASSERT_EQ(back.pads.size(), 2u);
    EXPECT_TRUE(back.pads[0] == heldPad()) << "unchanged from the frame before";
    EXPECT_TRUE(back.pads[1] == turned);
    EXPECT_EQ(back.ack, 290u);
    // This holds only if the decoder keeps the base it was given in the message it returns;
    // without it the encoder would write the pads against released ones and the bytes would
    // differ.
    EXPECT_EQ(encodeNetMessage(back), bytes) << "written back as it came, against the same base";

    struct Case {
        const char* what;
        NetBaseLookup baseOf;
        const char* why;
    };
    // Each lookup fails the same good bytes in its own way. In the last case frame 300 counts as
    // unchanged and so becomes the turned pad; frame 301 then sends stick value 1234, which that
    // pad already has, and a field sent without a change is refused. A wrong base is found out
    // only by such a clash.
    const Case cases[] = {
        {"no lookup at all", nullptr, "which this machine does not have"},
        {"a frame this machine no longer has", [](const NetMessage&, std::vector<NetPad>*) { return false; },
         "pads written against frame 299"},
        {"a base of another size",
         [](const NetMessage&, std::vector<NetPad>* base) {
             *base = {heldPad(), heldPad()};
             return true;
         },
         "does not have"},
        {"a base the change does not change",
         [&](const NetMessage&, std::vector<NetPad>* base) {
             *base = {turned};  // frame 301's field is then sent unchanged
             return true;
         },
         "an unchanged pad sent as changed"},
    };
    for (const Case& c : cases) {
        NetMessage out;
        std::string reason;
        EXPECT_FALSE(decodeNetMessage(bytes.data(), bytes.size(), &out, &reason, c.baseOf)) << c.what;
        EXPECT_NE(reason.find(c.why), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(NetMessage, RandomRunsOfPadsReadBackExactlyAgainstTheirBase) {
    // Pads that change now and then, a field or a few at a time, in batches of every length and slot count.
    std::mt19937 random(11);
    auto change = [&](NetPad p) {
        switch (random() % 6) {
            case 0:
                // The mask clears 0x40 and 0x80, the two thumb stick buttons, which the reader
                // refuses as unknown bits.
                p.pad.wButtons = static_cast<WORD>(random() & 0xff3f);
                break;
            case 1:
                p.pad.bRightTrigger = static_cast<BYTE>(random());
                break;
            case 2:
                p.pad.sThumbRX = static_cast<SHORT>(random());
                break;
            case 3:
                p.pad.sThumbLY = static_cast<SHORT>(random());
                p.pad.bLeftTrigger = static_cast<BYTE>(random());
                break;
            case 4:
                p = NetPad{};
                break;
            default:
                p.connected = true;
                break;
        }
        // A released pad must have its other fields at zero, since the reader refuses one that
        // still holds buttons. A field changed on a released pad is therefore dropped again here,
        // and such a pad stays released until the default case connects it.
        if (!p.connected) p = NetPad{};
        return p;
    };
    for (int round = 0; round < 400; ++round) {
        NetMessage m;
        m.type = round % 2 ? NetType::Frame : NetType::Input;
        m.frame = static_cast<uint32_t>(random() % 100000);
        // From 100 frames before the message's frame to 99 after it, so the distance gets both
        // signs. The sum is done in 64 signed bits to be cut off at 0: frame 30 with a draw of 10
        // gives -60 and becomes 0, where unsigned arithmetic would wrap to a huge number.
        m.ack = static_cast<uint32_t>(std::max<int64_t>(0, int64_t{m.frame} + int64_t(random() % 200) - 100));
        m.frames = static_cast<uint8_t>(1 + random() % kNetMaxBatch);
        const size_t slots = 1 + random() % kNetSlots;
        // A Frame message gives only a number of slots, which are then 0 up to that number. An
        // Input message lists its slots one by one.
        if (m.type == NetType::Frame)
            m.slotCount = static_cast<uint8_t>(slots);
        else
            for (size_t i = 0; i < slots; ++i)
                m.padSlots.push_back(static_cast<uint8_t>(i));
        std::vector<NetPad> now(slots);
        for (NetPad& p : now)
            p = change(heldPad());
        // Frame 0 has no frame before it and may not be written against one. Otherwise two rounds
        // in three get a base, taken before the first frame's changes, and the rest start from
        // released pads.
        if (m.frame > 0 && round % 3) m.base = now;
        for (int f = 0; f < m.frames; ++f)
            for (NetPad& p : now) {
                // With a chance of one in ten for each slot and frame, quiet frames come in
                // stretches and their runs get tested along with the changes.
                if (random() % 10 == 0) p = change(p);
                m.pads.push_back(p);
            }
        const std::vector<uint8_t> bytes = encodeNetMessage(m);
        auto baseOf = [&](const NetMessage&, std::vector<NetPad>* base) {
            *base = m.base;
            return true;
        };
        NetMessage back;
        std::string why;
        ASSERT_TRUE(decodeNetMessage(bytes.data(), bytes.size(), &back, &why, baseOf))
            << "round " << round << ": " << why;
        ASSERT_EQ(back.pads.size(), m.pads.size()) << "round " << round;
        for (size_t i = 0; i < m.pads.size(); ++i)
            ASSERT_TRUE(back.pads[i] == m.pads[i]) << "round " << round << ", pad " << i;
        EXPECT_EQ(back.frame, m.frame);
        EXPECT_EQ(back.ack, m.ack);
        // Equal pads are not enough: the same message must also give the same bytes again, which
        // means each batch has one accepted spelling.
        EXPECT_EQ(encodeNetMessage(back), bytes) << "round " << round;
    }
}

// The encoder writes what it is given without checking the rules. That lets the cases below build
// bad messages, such as one naming a slot twice, and leave the refusal to the reader.
std::vector<uint8_t> bytesOf(const NetMessage& m) {
    return encodeNetMessage(m);
}

TEST(NetMessage, MalformedBytesAreRefusedWithAReason) {
    NetMessage input;
    input.type = NetType::Input;
    input.frame = 5;
    input.padSlots = {0};
    input.pads = {heldPad()};
    const std::vector<uint8_t> goodInput = bytesOf(input);

    NetMessage start;
    start.type = NetType::Start;
    start.you = 1;
    start.machines = {"host", "a"};
    start.slots = {{0, 0}};

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "cut short"});
    cases.push_back({"foreign", {'X', 'Y', kNetProtocol, 1}, "not a message"});
    cases.push_back({"unknown type", {'G', 'H', kNetProtocol, 99}, "unknown message type"});
    // Derived from Resume as the last type, so adding a type after it makes this case fail until
    // the expression names the new last one.
    cases.push_back(
        {"type after the last",
         {'G', 'H', kNetProtocol, static_cast<uint8_t>(static_cast<uint8_t>(NetType::Resume) + 1)},
         "unknown message type"});
    cases.push_back(
        {"other protocol", {'G', 'H', kNetProtocol + 1, static_cast<uint8_t>(NetType::Ping)}, "protocol"});
    // A scratch copy for the cases below. Each one starts again from good bytes and spoils one
    // thing, so that the reason found is the one meant.
    std::vector<uint8_t> b = goodInput;
    b.pop_back();
    cases.push_back({"cut short", b, "cut short"});
    b = goodInput;
    b.push_back(0);
    cases.push_back({"one byte too many", b, "too many"});
    // Input: header 0-3, frame 4, frames 5, the acknowledgement's distance 6, slot count 7, slot 8, change
    // mask 9, the pad's field byte 10, buttons 11-12, left trigger 13, left stick X 14-15, right stick Y
    // 16-17.
    ASSERT_EQ(goodInput.size(), 18u);
    b = goodInput;
    b[7] = 5;
    cases.push_back({"five pads", b, "more than 4"});
    b = goodInput;
    b[8] = 4;
    cases.push_back({"slot 4", b, "slot 4"});
    b = goodInput;
    b[11] |= XINPUT_GAMEPAD_LEFT_THUMB;
    cases.push_back({"thumb button bits", b, "unknown button bits"});
    b = goodInput;
    b[10] &= ~1;  // released, with its fields still sent
    cases.push_back({"a released pad with buttons", b, "released pad"});
    b = goodInput;
    b[5] = 0;
    cases.push_back({"no frame", b, "0 frames in one message"});
    b = goodInput;
    b[5] = kNetMaxBatch + 1;
    cases.push_back({"too many frames", b, "frames in one message"});
    b = goodInput;
    // The upper four bits hold the run length less one and the lower four the changed slots, so
    // 0x10 is two frames without a change. The pad's bytes are cut off because nothing may follow
    // such a run.
    b[9] = 0x10;  // a run of two unchanged frames in a message of one
    b.resize(10);
    cases.push_back({"a run beyond the message", b, "beyond the message's"});
    b = goodInput;
    // Bits 0 and 1 say that slots 0 and 1 changed, but the message has one slot.
    b[9] = 3;
    cases.push_back({"a change mask beyond the slots", b, "beyond"});
    b = goodInput;
    b[9] = 0x11;
    cases.push_back({"a run with a change mask", b, "with a change mask"});
    b = goodInput;
    b[5] = 2;  // a second frame that says its unchanged pad changed
    b.push_back(1);
    b.push_back(1);
    cases.push_back({"an unchanged pad sent as changed", b, "unchanged pad"});
    b = goodInput;
    b[5] = 2;  // a second frame that sends its buttons again as they were, with a new left trigger
    // Mask 1 is the first slot; field byte 7 means connected, buttons and left trigger. The
    // trigger goes from 200 to 7, so the pad as a whole does change and only the repeated buttons
    // are wrong.
    b.insert(b.end(), {1, 7, b[11], b[12], 7});
    cases.push_back({"a field sent unchanged", b, "did not"});
    b = goodInput;
    b[5] = 3;  // two runs of one frame where one run of two says it
    // Two zero bytes are two runs of one frame each. The accepted form is the single byte 0x10,
    // and allowing both would give one message two encodings.
    b.insert(b.end(), {0, 0});
    cases.push_back({"a run cut in two", b, "cut in two"});
    b = goodInput;
    // Numbers are sent seven bits at a time, lowest first, with the top bit saying that more
    // follow. 0x85 0x00 is 5 plus an empty second group, the same value as the single byte 5.
    b[4] = 0x85;  // frame 5 in two bytes
    b.insert(b.begin() + 5, 0);
    cases.push_back({"a number longer than it needs", b, "longer than it needs"});
    b = goodInput;
    b[4] = 0x80;
    // Five groups are shifted by 0, 7, 14, 21 and 28 bits, so the last adds 16 * 2^28 = 2^32, one
    // more than the largest frame number.
    b.insert(b.begin() + 5, {0x80, 0x80, 0x80, 0x10});  // 2^32
    cases.push_back({"a frame beyond 32 bits", b, "beyond 32 bits"});
    b = goodInput;
    b[4] = 0xff;
    b.insert(b.begin() + 5, {0xff, 0xff, 0xff, 0xff, 0x01});
    cases.push_back({"a number of six bytes", b, "more than 5 bytes"});
    NetMessage first = input;
    first.frame = 0;
    b = bytesOf(first);
    // The top bit of the frame count says that the pads are written against the frame before,
    // which frame 0 does not have. Offset 5 still holds, because 0 takes one byte just as 5 does.
    b[5] |= 0x80;
    cases.push_back({"frame 0 against a frame before it", b, "frame 0 written against"});
    NetMessage based = input;
    based.base = {NetPad{}};
    cases.push_back(
        {"pads against a frame this reader was given no way to find", bytesOf(based), "does not have"});
    NetMessage slotless = input;
    slotless.padSlots.clear();
    slotless.pads.clear();
    b = bytesOf(slotless);
    b[5] |= 0x80;
    cases.push_back({"no pads against a frame before them", b, "no pads written against"});
    NetMessage released = input;
    released.pads[0].connected = false;
    b = bytesOf(released);
    cases.push_back({"released pad holding buttons", b, "released pad"});
    NetMessage twice = input;
    twice.padSlots = {1, 1};
    twice.pads = {heldPad(), heldPad()};
    cases.push_back({"a slot twice", bytesOf(twice), "twice"});
    NetMessage s = start;
    // Machine 0 is the host, which sends this message, so a receiver must have a number from 1 up
    // to the last machine.
    s.you = 0;
    cases.push_back({"start naming the host as receiver", bytesOf(s), "machine number"});
    s = start;
    s.slots = {{2, 0}};
    cases.push_back({"start with a slot of no machine", bytesOf(s), "no machine"});
    s = start;
    s.slots = {{1, 0}, {1, 0}};
    cases.push_back({"start with a pad in two slots", bytesOf(s), "two slots"});
    s = start;
    s.matchPoints = 100;
    cases.push_back({"start of a match to 100 points", bytesOf(s), "a match to 100 points"});
    NetMessage record;
    record.type = NetType::Record;
    record.changes = {{0, 0, heldPad()}, {50, 0, NetPad{}}};
    NetMessage r = record;
    std::swap(r.changes[0], r.changes[1]);
    cases.push_back({"a game's pads out of frame order", bytesOf(r), "out of order"});
    r = record;
    r.changes[1].slot = 4;
    cases.push_back({"a game's pads of slot 4", bytesOf(r), "slot 4"});
    b = bytesOf(record);
    // The message holds only two changes, yet the expected reason is the limit and not a message
    // cut short: the count has to be checked before any change is read.
    b[4] = kNetMaxRecordBatch + 1;  // the count of changes: header 0-3, count 4
    cases.push_back({"more pad changes than a message may carry", b, "more than 100"});
    b = bytesOf(record);
    b[4] = 3;
    cases.push_back({"pad changes counted beyond the message", b, "cut short"});
    NetMessage rejoin = start;
    rejoin.type = NetType::Rejoin;
    rejoin.frame = 100;
    rejoin.you = 0;
    cases.push_back({"a game joined again naming the host as receiver", bytesOf(rejoin), "machine number"});
    NetMessage hello;
    hello.type = NetType::Hello;
    hello.version = "1";
    hello.name = "x";
    b = bytesOf(hello);
    // The version is one character, so its length is at offset 4 and its text at 5, followed by
    // the name's length at 6 and the name at 7. The name's byte is removed too, which keeps the
    // bytes after it in their places.
    b[6] = 0;  // name length 0
    b.erase(b.begin() + 7);
    cases.push_back({"empty name", b, "empty name"});
    b = bytesOf(hello);
    b[7] = 0x07;  // a control byte as the name
    cases.push_back({"control byte in a name", b, "printable"});
    b = bytesOf(hello);
    b[6] = 200;  // name length beyond the limit
    cases.push_back({"overlong name", b, "more than"});
    b = bytesOf(hello);
    // A hello without a secret still ends in kNetTokenBytes bytes for it, so the mask is found by
    // counting from the end. 0x10 is bit 4, a fifth pad.
    b[b.size() - 1 - kNetTokenBytes] = 0x10;  // the pad mask, before the secret
    cases.push_back({"pads beyond four", b, "four"});

    for (const Case& c : cases) {
        NetMessage out;
        std::string why;
        EXPECT_FALSE(decodeNetMessage(c.bytes.data(), c.bytes.size(), &out, &why)) << c.what;
        // Matches a part of the reason, so a message refused for some other cause still fails its
        // case.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
}

TEST(NetMessage, RandomBytesNeverReadAsAMessageOfAnotherSize) {
    // Whatever decodes must encode back to exactly the bytes it came from: nothing is guessed or padded.
    std::mt19937 random(7);
    int decoded = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> bytes(random() % 64);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        // Nearly all purely random bytes fail at the header. Half of the tries therefore get a
        // good one with a type from 1 to 15, which lets the random part reach the code that reads
        // each message's body.
        if (bytes.size() >= 4 && i % 2) {
            bytes[0] = 'G';
            bytes[1] = 'H';
            bytes[2] = kNetProtocol;
            bytes[3] = static_cast<uint8_t>(1 + random() % 15);
        }
        NetMessage out;
        std::string why;
        if (!decodeNetMessage(bytes.data(), bytes.size(), &out, &why)) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        ++decoded;
        EXPECT_EQ(encodeNetMessage(out), bytes) << "message type " << static_cast<int>(out.type);
    }
    // Without a single decoded message the comparison above would not have run and the test would
    // pass without proving anything.
    EXPECT_GT(decoded, 0);
}

TEST(NetMessage, AHelloOfAnotherProtocolStillSaysItsVersion) {
    NetMessage hello;
    hello.type = NetType::Hello;
    hello.protocol = kNetProtocol + 1;
    hello.version = "9.9.9";
    hello.name = "future";
    std::vector<uint8_t> bytes = encodeNetMessage(hello);
    bytes.push_back(42);  // a later protocol may add fields after the shared ones
    NetMessage out;
    std::string why;
    // The trailing byte would be refused in a message of this machine's own protocol, and a Ping
    // of another protocol is refused outright. A hello is let through so that the receiver can
    // tell the other side's version.
    ASSERT_TRUE(decodeNetMessage(bytes.data(), bytes.size(), &out, &why)) << why;
    EXPECT_EQ(out.protocol, kNetProtocol + 1);
    EXPECT_EQ(out.version, "9.9.9");
}

}  // namespace
