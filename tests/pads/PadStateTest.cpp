// The pad record: stick dead zone and response curve, trigger threshold, and held versus newly pressed
// across polls, read from scripted pads through the XInput layer.

#include <gtest/gtest.h>

#include <string>

#include "game/PadState.h"
#include "xinput/ScriptedPadsTest.h"

namespace {

// Checks how raw pad input becomes a record of stick vectors and button flags, and how two
// successive polls tell a fresh press from a held one. The stick tests call normaliseStick
// directly with raw values. The poll tests write a script of lines holding a frame, a user index
// and events; what frame 0 sets is readable straight after script, and playFrame brings in the
// later frames. poll fills current and moves the former current to previous, so a new press is one
// set in current and clear in previous. A record must have its user index before it is polled.
struct StickCase {
    float rawX, rawY;
    float x, y;  // expected output
    const char* what;
};

TEST(PadStateStick, DeadZoneAndResponseCurve) {
    // Raw values are divided by 32767, and a length m from 0.2 up to 1 becomes m * (m - 0.2) /
    // 0.8. So 6553 gives 0.19999 and reads 0, while 6554 gives 0.200018 and leaves 0.200018 *
    // 0.000018 / 0.8, about 4.58e-6. A corner has length 1.414 and is cut to 1, which is 0.7071 on
    // each axis.
    const StickCase cases[] = {
        {0, 0, 0, 0, "at rest"},
        {6553, 0, 0, 0, "just inside the dead zone"},
        {0, -6553, 0, 0, "just inside the dead zone, downward"},
        {4000, 5000, 0, 0, "inside the dead zone diagonally (length 0.195)"},
        {6554, 0, 4.5782e-06f, 0, "just outside the dead zone"},
        {16384, 0, 0.18751526f, 0, "half deflection: 0.5 * 0.3 / 0.8"},
        {0, 16384, 0, 0.18751526f, "half deflection up"},
        {32767, 0, 1, 0, "full right"},
        {-32768, 0, -1, 0, "full left, clamped"},
        {0, -32768, 0, -1, "full down, clamped"},
        {32767, 32767, 0.70710677f, 0.70710677f, "upper right corner, capped at length 1"},
        {-32768, -32768, -0.70710677f, -0.70710677f, "lower left corner"},
        {-32768, 32767, -0.70710677f, 0.70710677f, "upper left corner"},
    };
    const PadState pad;
    for (const StickCase& c : cases) {
        const cocos2d::Vec2 v = pad.normaliseStick(c.rawX, c.rawY);
        // Float arithmetic near the dead-zone edge loses digits: compare to 1e-7.
        EXPECT_NEAR(v.x, c.x, 1e-7f) << c.what << " (" << c.rawX << ", " << c.rawY << ")";
        EXPECT_NEAR(v.y, c.y, 1e-7f) << c.what << " (" << c.rawX << ", " << c.rawY << ")";
    }
}

TEST(PadStateStick, ExactValuesAtTheEdges) {
    const PadState pad;
    // +32767 is exactly 1 and a capped corner is exactly the float unit diagonal.
    EXPECT_EQ(pad.normaliseStick(32767, 0), cocos2d::Vec2(1, 0));
    // Compared without tolerance: code that tests for full deflection would miss a result one
    // rounding step short of it.
    EXPECT_EQ(pad.normaliseStick(32767, 32767), cocos2d::Vec2(0.70710677f, 0.70710677f));
    EXPECT_EQ(pad.normaliseStick(6553, 0), cocos2d::Vec2(0, 0));
    EXPECT_GT(pad.normaliseStick(6554, 0).x, 0.0f);

    // With the dead zone exactly at the stick's length, k is 0.
    PadState edge;
    // This is the same quotient the stick's own length comes to, so the two must cancel to exactly
    // 0 and leave no rounding remainder. One raw unit more has to give a positive value.
    edge.stickDeadZone = 6554 / 32767.0f;
    EXPECT_EQ(edge.normaliseStick(6554, 0), cocos2d::Vec2(0, 0));
    EXPECT_GT(edge.normaliseStick(6555, 0).x, 0.0f);
}

TEST(PadStateStick, TheDirectionIsKeptAndTheLengthFollowsTheCurve) {
    const PadState pad;
    // Inside the unit circle the output length is m * (m - 0.2) / 0.8.
    const float raw[][2] = {{10000, 20000}, {-20000, 5000}, {3000, -25000}, {-15000, -15000}};
    // All four lengths lie between 0.2 and 1, so neither the dead zone nor the cap takes part. For
    // (10000, 20000) m is about 0.682, which gives an output length of about 0.41.
    for (const auto& r : raw) {
        const cocos2d::Vec2 in(r[0] / 32767.0f, r[1] / 32767.0f);
        const float m = in.length();
        const cocos2d::Vec2 out = pad.normaliseStick(r[0], r[1]);
        EXPECT_NEAR(out.length(), m * (m - 0.2f) / 0.8f, 1e-6f) << r[0] << ", " << r[1];
        // A zero cross product means the vectors are parallel, but that also holds for opposite
        // ones; the positive dot product below rules out a reversed stick.
        EXPECT_NEAR(out.x * in.y - out.y * in.x, 0.0f, 1e-6f) << "direction of " << r[0] << ", " << r[1];
        EXPECT_GT(out.dot(in), 0.0f);
    }
}

TEST(PadStateRecord, StartsClearWithItsThresholds) {
    const PadState pad;
    EXPECT_EQ(pad.userIndex, 0);
    EXPECT_FALSE(pad.connected);
    EXPECT_FLOAT_EQ(pad.stickDeadZone, 0.2f);
    EXPECT_FLOAT_EQ(pad.triggerThreshold, 0.5f);
    // A sample of flags from both snapshots, since a fresh record must not look like a press or a
    // release.
    EXPECT_FALSE(pad.current.a || pad.current.start || pad.current.leftTrigger || pad.previous.b);
    EXPECT_EQ(pad.current.leftStick, cocos2d::Vec2(0, 0));
}

class PadStatePoll : public ScriptedPadsTest {
protected:
    // Sets the index before the first poll, as a default record would read pad 0. The dead zone
    // and the threshold keep their defaults.
    PadState padAt(int userIndex) {
        PadState pad;
        pad.userIndex = userIndex;
        return pad;
    }
};

struct FlagCase {
    const char* token;
    // A pointer to member lets one loop compare any flag with the token that should set it.
    bool PadSnapshot::*flag;
};

TEST_F(PadStatePoll, EachButtonSetsItsOwnFlag) {
    const FlagCase cases[] = {
        {"A", &PadSnapshot::a},
        {"B", &PadSnapshot::b},
        {"X", &PadSnapshot::x},
        {"Y", &PadSnapshot::y},
        {"LB", &PadSnapshot::leftShoulder},
        {"RB", &PadSnapshot::rightShoulder},
        {"START", &PadSnapshot::start},
        {"BACK", &PadSnapshot::back},
        {"UP", &PadSnapshot::dpadUp},
        {"DOWN", &PadSnapshot::dpadDown},
        {"LEFT", &PadSnapshot::dpadLeft},
        {"RIGHT", &PadSnapshot::dpadRight},
        {"LT=255", &PadSnapshot::leftTrigger},
        {"RT=255", &PadSnapshot::rightTrigger},
    };
    std::string text = "0 2 connect\n";
    int frame = 1;
    for (const FlagCase& c : cases) {
        const std::string token = c.token;
        const bool axis = token.find('=') != std::string::npos;
        // Each row takes two frames, a press and then a release: A is pressed at 1 and released at
        // 2, and LT goes to 255 at 25 and back at 26.
        text += std::to_string(frame++) + " 2 " + (axis ? token : "+" + token) + "\n";
        // The first three characters keep the equals sign, so LT=255 is released by LT=0.
        text += std::to_string(frame++) + " 2 " + (axis ? token.substr(0, 3) + "0" : "-" + token) + "\n";
    }
    script(text);
    PadState pad = padAt(2);
    // Playback counts from 1 again, to meet the same frames the script was written with.
    frame = 1;
    for (const FlagCase& c : cases) {
        playFrame(frame++);
        pad.poll();
        ASSERT_TRUE(pad.connected);
        for (const FlagCase& other : cases) {
            // Compares all the flags, not just the pressed one, so a button that sets two flags or
            // a neighbour's flag fails.
            EXPECT_EQ(pad.current.*other.flag, other.flag == c.flag)
                << "holding " << c.token << ", flag of " << other.token;
        }
        playFrame(frame++);
        pad.poll();
        EXPECT_FALSE(pad.current.*c.flag) << "after releasing " << c.token;
    }
}

TEST_F(PadStatePoll, ATriggerCountsFromByte128) {
    // The triggers swap values between the frames, so both are tried on either side of the
    // threshold, and reading one for the other would fail.
    script("0 0 connect LT=127 RT=128\n1 0 LT=128 RT=127\n");
    PadState pad = padAt(0);
    pad.poll();
    EXPECT_FALSE(pad.current.leftTrigger) << "127 / 255 is below one half";
    EXPECT_TRUE(pad.current.rightTrigger) << "128 / 255 is above one half";
    playFrame(1);
    pad.poll();
    EXPECT_TRUE(pad.current.leftTrigger);
    EXPECT_FALSE(pad.current.rightTrigger);
}

TEST_F(PadStatePoll, SticksAreNormalisedWithYUp) {
    script("0 1 connect LX=32767 LY=32767 RX=-16384 RY=16384\n1 1 LX=0 LY=-32768 RX=0 RY=6553\n");
    PadState pad = padAt(1);
    pad.poll();
    EXPECT_EQ(pad.current.leftStick, cocos2d::Vec2(0.70710677f, 0.70710677f));
    // The raw values arrive unchanged: the same as normalising them directly.
    EXPECT_EQ(pad.current.rightStick, pad.normaliseStick(-16384, 16384));
    EXPECT_LT(pad.current.rightStick.x, 0.0f);
    EXPECT_GT(pad.current.rightStick.y, 0.0f) << "pushed up reads as y up";
    playFrame(1);
    pad.poll();
    // -32768 / 32767 lies just beyond -1, so this exact result needs the length cap.
    EXPECT_EQ(pad.current.leftStick, cocos2d::Vec2(0, -1)) << "fully down";
    EXPECT_EQ(pad.current.rightStick, cocos2d::Vec2(0, 0)) << "inside the dead zone";
}

TEST_F(PadStatePoll, AHeldButtonIsNewOnlyAtTheFirstPoll) {
    script("0 0 connect\n1 0 +A\n3 0 -A\n");
    PadState pad = padAt(0);
    pad.poll();
    EXPECT_FALSE(pad.current.a);
    playFrame(1);
    pad.poll();
    EXPECT_TRUE(pad.current.a && !pad.previous.a) << "pressed since the last poll";
    // The script has nothing for frame 2: a button stays down until its release event.
    playFrame(2);
    pad.poll();
    EXPECT_TRUE(pad.current.a);
    EXPECT_TRUE(pad.previous.a) << "held, not new";
    playFrame(3);
    pad.poll();
    // Clear now but set before is the mark of a release, the reverse of a new press.
    EXPECT_FALSE(pad.current.a);
    EXPECT_TRUE(pad.previous.a);
}

TEST_F(PadStatePoll, NewMeansSinceThePreviousPollNotThePreviousFrame) {
    // Pressed at frame 1 and held while nobody polls until frame 5.
    script("0 0 connect +B\n1 0 +LB\n");
    PadState pad = padAt(0);
    pad.poll();
    playFrame(1);
    pad.poll();
    for (int frame = 2; frame <= 5; ++frame)
        playFrame(frame);
    // previous holds what the poll at frame 1 saw. LB was new at that poll, and the frames played
    // in between do not make it new again.
    pad.poll();
    EXPECT_TRUE(pad.current.leftShoulder);
    EXPECT_TRUE(pad.previous.leftShoulder) << "still held at the next poll: not newly pressed";
    EXPECT_TRUE(pad.previous.b && pad.current.b);
}

TEST_F(PadStatePoll, APadPulledOutReadsClearAndKeepsItsLastStateAsPrevious) {
    // Frame 2 is left out so that a second poll finds no pad, and the reconnect leaves out the
    // trigger and the stick.
    script("0 3 connect +A +UP RT=255 LX=30000\n1 3 disconnect\n3 3 connect +A +UP\n");
    PadState pad = padAt(3);
    pad.poll();
    ASSERT_TRUE(pad.connected);

    playFrame(1);
    pad.poll();
    EXPECT_FALSE(pad.connected);
    EXPECT_FALSE(pad.current.a || pad.current.dpadUp || pad.current.rightTrigger)
        << "a missing pad reads clear";
    EXPECT_EQ(pad.current.leftStick, cocos2d::Vec2(0, 0));
    // Losing the pad clears current alone. The buttons held until then therefore show as released
    // at this one poll.
    EXPECT_TRUE(pad.previous.a && pad.previous.dpadUp && pad.previous.rightTrigger) << "the last real state";
    EXPECT_GT(pad.previous.leftStick.x, 0.0f);

    playFrame(2);
    pad.poll();
    EXPECT_FALSE(pad.connected);
    // The cleared state has now moved into previous, and that is why the buttons held at the
    // reconnect below count as new.
    EXPECT_FALSE(pad.previous.a) << "two polls without a pad: both clear";

    playFrame(3);
    pad.poll();
    EXPECT_TRUE(pad.connected);
    EXPECT_TRUE(pad.current.a && !pad.previous.a) << "held on a pad plugged back in reads as new";
    EXPECT_FALSE(pad.current.rightTrigger) << "the new pad starts with its triggers released";
}

TEST_F(PadStatePoll, EachRecordReadsOnlyItsOwnUserIndex) {
    script("0 1 connect +X\n");
    // Four separate records with one pad connected: reading a fixed index, or sharing state
    // between records, would set the wrong one.
    PadState pads[4];
    for (int i = 0; i < 4; ++i) {
        pads[i].userIndex = i;
        pads[i].poll();
        EXPECT_EQ(pads[i].connected, i == 1) << "user index " << i;
        EXPECT_EQ(pads[i].current.x, i == 1) << "user index " << i;
    }
}

}  // namespace
