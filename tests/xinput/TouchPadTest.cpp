// The touch screen's on-screen pad: each input the page holds down reads through XInputGetState as that
// input of a pad, and only it; the pad takes the lowest index no pad holds, and none when four are in.

#include <gtest/gtest.h>

#include <string>

#include "ScriptedPadsTest.h"
#include "xinput/KeyBindings.h"
#include "xinput/TouchPad.h"

namespace {

// Puts one touch pad beside the scripted pads. Each test plays its script first, so the scripted
// pads hold their indices before the touch pad connects, then sets inputs on it and reads them
// back through the XInput layer.
class TouchPadTest : public ScriptedPadsTest {
protected:
    void TearDown() override {
        // Runs before the base class shuts the XInput layer down, also when a failed assertion
        // ended the test early. The pad may already be disconnected or never have connected.
        touch.disconnect();
        ScriptedPadsTest::TearDown();
    }

    TouchPad touch;
};

}  // namespace

TEST_F(TouchPadTest, EachInputHeldReadsAsThatInputAloneAndLetGoAsNothing) {
    script("");
    std::string error;
    ASSERT_TRUE(touch.connect(&error)) << error;
    ASSERT_EQ(touch.padIndex(), 0);
    for (int i = 0; i < KeyLayout::kInputs; ++i) {
        const auto input = static_cast<PadInput>(i);
        const std::string label = KeyBindings::inputName(input);
        touch.set(input, true);
        const XINPUT_GAMEPAD held = read(0);
        // A trigger has no bit in wButtons, so 0 is expected for LT and RT. Comparing the whole
        // word also catches any extra button.
        EXPECT_EQ(held.wButtons, KeyBindings::isTrigger(input) ? 0 : KeyBindings::buttonBit(input)) << label;
        EXPECT_EQ(held.bLeftTrigger, input == PadInput::LT ? 255 : 0) << label;
        EXPECT_EQ(held.bRightTrigger, input == PadInput::RT ? 255 : 0) << label;
        touch.set(input, false);
        const XINPUT_GAMEPAD released = read(0);
        EXPECT_EQ(released.wButtons, 0) << label << " let go";
        EXPECT_EQ(released.bLeftTrigger + released.bRightTrigger, 0) << label << " let go";
    }
}

TEST_F(TouchPadTest, TheTouchPadTakesTheLowestIndexNoPadHolds) {
    struct Case {
        const char* pads;
        const char* script;
        int index;
    } cases[] = {
        {"no pad", "", 0},
        {"pads 0 and 1", "0 0 connect\n0 1 connect\n", 2},
        {"pads 0 and 2", "0 0 connect\n0 2 connect\n", 1},
        {"pads 0, 1 and 2", "0 0 connect\n0 1 connect\n0 2 connect\n", 3},
    };
    for (const Case& c : cases) {
        script(c.script);
        std::string error;
        ASSERT_TRUE(touch.connect(&error)) << c.pads << ": " << error;
        EXPECT_EQ(touch.padIndex(), c.index) << c.pads;
        touch.set(PadInput::A, true);
        EXPECT_EQ(read(static_cast<DWORD>(c.index)).wButtons, XINPUT_GAMEPAD_A) << c.pads << ": its A";
        touch.disconnect();
        EXPECT_FALSE(touch.connected()) << c.pads;
        // script() builds its new VirtualPads before the assignment destroys the old one, so this
        // case's pads are destroyed here first.
        pads.reset();
    }
}

TEST_F(TouchPadTest, WithFourPadsInTheTouchPadGetsNoneAndALine) {
    script("0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n");
    std::string error;
    EXPECT_FALSE(touch.connect(&error));
    EXPECT_EQ(error, "the touch pad has no pad index left: four players already");
    EXPECT_FALSE(touch.connected());
    touch.set(PadInput::A, true);  // nothing, and no crash
    // The script holds no button down, so a set bit here would mean the refused touch pad's A had
    // landed on pad 0.
    EXPECT_EQ(read(0).wButtons, 0) << "the first pad's buttons";
}
