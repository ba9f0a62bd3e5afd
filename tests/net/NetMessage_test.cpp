// The wire format of networked play: every message reads back as written, and bytes that are not one
// well-formed message are refused with a reason, whatever a hostile peer sends.
#include <gtest/gtest.h>

#include <random>

#include "net/NetMessage.h"

namespace {

NetPad heldPad() {
    NetPad p;
    p.connected = true;
    p.pad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT | XINPUT_GAMEPAD_START;
    p.pad.bLeftTrigger = 200;
    p.pad.sThumbLX = -32768;
    p.pad.sThumbRY = 32767;
    return p;
}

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
        EXPECT_EQ(back.changeCount, type == NetType::More ? 789u : 0u) << static_cast<int>(type);
    }

    NetMessage record;
    record.type = NetType::Record;
    record.changes = {{0, 0, heldPad()}, {0, 2, heldPad()}, {9999, 0, NetPad{}}};
    back = roundTrip(record);
    ASSERT_EQ(back.changes.size(), 3u);
    EXPECT_EQ(back.changes[1].slot, 2);
    EXPECT_TRUE(back.changes[1].pad == heldPad());
    EXPECT_EQ(back.changes[2].frame, 9999u);
    EXPECT_TRUE(back.changes[2].pad == NetPad{});

    NetMessage frame;
    frame.type = NetType::Frame;
    frame.frame = 0xfffffffeu;
    frame.ack = 0x01020304u;
    frame.slotCount = 3;
    frame.pads = {heldPad(), NetPad{}, heldPad()};
    back = roundTrip(frame);
    EXPECT_EQ(back.frame, 0xfffffffeu);
    EXPECT_EQ(back.ack, 0x01020304u);
    EXPECT_EQ(back.frames, 1);
    ASSERT_EQ(back.pads.size(), 3u);
    EXPECT_TRUE(back.pads[0] == heldPad());
    EXPECT_TRUE(back.pads[1] == NetPad{});

    NetMessage input;
    input.type = NetType::Input;
    input.frame = 7;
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

TEST(NetMessage, ABatchOfFramesSendsOnlyWhatChangedAndReadsBackWhole) {
    // Three frames of two slots: slot 1 changes in the second frame, nothing in the third.
    NetPad other = heldPad();
    other.pad.wButtons = XINPUT_GAMEPAD_B;
    NetMessage frame;
    frame.type = NetType::Frame;
    frame.frame = 40;
    frame.frames = 3;
    frame.ack = 41;
    frame.slotCount = 2;
    frame.pads = {heldPad(), NetPad{}, heldPad(), other, heldPad(), other};
    const std::vector<uint8_t> bytes = encodeNetMessage(frame);
    // Header (4), frame, frames, ack, slot count (10); masks (3); the first frame's two pads and the
    // one change (3 pads of 13 bytes).
    EXPECT_EQ(bytes.size(), 14u + 3u + 3u * 13u);
    const NetMessage back = roundTrip(frame);
    EXPECT_EQ(back.frames, 3);
    ASSERT_EQ(back.pads.size(), frame.pads.size());
    for (size_t i = 0; i < frame.pads.size(); ++i)
        EXPECT_TRUE(back.pads[i] == frame.pads[i]) << "pad " << i;

    NetMessage hash;
    hash.type = NetType::Hash;
    hash.frame = 120;
    hash.hash = 0x0123456789abcdefull;
    EXPECT_EQ(roundTrip(hash).hash, 0x0123456789abcdefull);
}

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
    cases.push_back(
        {"type after the last",
         {'G', 'H', kNetProtocol, static_cast<uint8_t>(static_cast<uint8_t>(NetType::Resume) + 1)},
         "unknown message type"});
    cases.push_back(
        {"other protocol", {'G', 'H', kNetProtocol + 1, static_cast<uint8_t>(NetType::Ping)}, "protocol"});
    std::vector<uint8_t> b = goodInput;
    b.pop_back();
    cases.push_back({"cut short", b, "cut short"});
    b = goodInput;
    b.push_back(0);
    cases.push_back({"one byte too many", b, "too many"});
    // Input: header 0-3, frame 4-7, frames 8, ack 9-12, slot count 13, slot 14, change mask 15, pad 16-28.
    b = goodInput;
    b[13] = 5;
    cases.push_back({"five pads", b, "more than 4"});
    b = goodInput;
    b[14] = 4;
    cases.push_back({"slot 4", b, "slot 4"});
    b = goodInput;
    b[16] = 2;
    cases.push_back({"connected flag 2", b, "0 or 1"});
    b = goodInput;
    b[17] |= XINPUT_GAMEPAD_LEFT_THUMB;
    cases.push_back({"thumb button bits", b, "unknown button bits"});
    b = goodInput;
    b[8] = 0;
    cases.push_back({"no frame", b, "0 frames in one message"});
    b = goodInput;
    b[8] = kNetMaxBatch + 1;
    cases.push_back({"too many frames", b, "frames in one message"});
    b = goodInput;
    b[15] = 0;
    cases.push_back({"a first frame missing its pad", b, "without every pad"});
    b = goodInput;
    b[15] = 3;
    cases.push_back({"a change mask beyond the slots", b, "beyond"});
    b = goodInput;
    b[8] = 2;  // a second frame that says its unchanged pad changed
    b.push_back(1);
    b.insert(b.end(), goodInput.begin() + 16, goodInput.end());
    cases.push_back({"an unchanged pad sent as changed", b, "unchanged pad"});
    NetMessage released = input;
    released.pads[0].connected = false;
    b = bytesOf(released);
    cases.push_back({"released pad holding buttons", b, "released pad"});
    NetMessage twice = input;
    twice.padSlots = {1, 1};
    twice.pads = {heldPad(), heldPad()};
    cases.push_back({"a slot twice", bytesOf(twice), "twice"});
    NetMessage s = start;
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
    b[b.size() - 1 - kNetTokenBytes] = 0x10;  // the pad mask, before the secret
    cases.push_back({"pads beyond four", b, "four"});

    for (const Case& c : cases) {
        NetMessage out;
        std::string why;
        EXPECT_FALSE(decodeNetMessage(c.bytes.data(), c.bytes.size(), &out, &why)) << c.what;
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
    ASSERT_TRUE(decodeNetMessage(bytes.data(), bytes.size(), &out, &why)) << why;
    EXPECT_EQ(out.protocol, kNetProtocol + 1);
    EXPECT_EQ(out.version, "9.9.9");
}

}  // namespace
