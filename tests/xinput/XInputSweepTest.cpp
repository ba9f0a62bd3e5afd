// A sweep of pad reads: SDL's devices are looked at once, at its first read, not at every read.
#include <gtest/gtest.h>

#include "ScriptedPadsTest.h"

namespace {

// Tests how long one look at SDL's devices stays in force. Each test connects pads by script,
// reads them once for a baseline, changes a virtual controller behind the reader's back and
// compares the next reads. While an XInputSweep object lives, reads must keep showing what its
// first read saw; once the last one is destroyed, or with none at all, a read must show the
// change.
class XInputSweepTest : public ScriptedPadsTest {
protected:
    /// Presses or releases `button` on the virtual controller of `playerIndex` as a device would: SDL
    /// takes the change up at its next look at the devices.
    static void setButton(int playerIndex, SDL_GameControllerButton button, bool down) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(sdlController(playerIndex));
        ASSERT_NE(joystick, nullptr) << "pad " << playerIndex;
        // ASSERT_* returns from the function it stands in, so this helper must return void; a
        // failure here ends the helper, not the calling test.
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0), 0) << SDL_GetError();
    }
};

TEST_F(XInputSweepTest, PadsReadInASweepReadAsAtItsFirstReadAndMoveOnAfterIt) {
    script("0 0 connect\n0 1 connect\n");
    ASSERT_EQ(read(0).wButtons, 0);
    ASSERT_EQ(read(1).wButtons, 0);
    {
        // The braces set the sweep's length: its destructor ends it, before the reads that expect
        // the new buttons.
        const XInputSweep sweep;
        EXPECT_EQ(read(0).wButtons, 0) << "pad 0 at the sweep's first read";
        setButton(0, SDL_CONTROLLER_BUTTON_A, true);
        // Pad 1 has not been read in this sweep yet, so a 0 from it below shows that the held look
        // covers all pads, not just the one already read.
        setButton(1, SDL_CONTROLLER_BUTTON_B, true);
        EXPECT_EQ(read(0).wButtons, 0) << "pad 0 read again in the same sweep";
        EXPECT_EQ(read(1).wButtons, 0) << "pad 1, first read in the sweep, after the first look";
    }
    EXPECT_EQ(read(0).wButtons, XINPUT_GAMEPAD_A) << "pad 0 after the sweep";
    EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_B) << "pad 1 after the sweep";
}

TEST_F(XInputSweepTest, AnInnerSweepEndingLeavesTheOuterOneHeld) {
    script("0 2 connect\n");
    ASSERT_EQ(read(2).wButtons, 0) << "a new pad";
    {
        const XInputSweep outer;
        {
            const XInputSweep inner;
            EXPECT_EQ(read(2).wButtons, 0);
        }
        // Pressed only after the inner sweep is gone: had its end released the hold, the next read
        // would give X instead of 0.
        setButton(2, SDL_CONTROLLER_BUTTON_X, true);
        EXPECT_EQ(read(2).wButtons, 0) << "the outer sweep still holds its first look";
    }
    EXPECT_EQ(read(2).wButtons, XINPUT_GAMEPAD_X) << "after both sweeps";
}

TEST_F(XInputSweepTest, WithoutASweepEveryReadLooksAtTheDevices) {
    script("0 3 connect\n");
    ASSERT_EQ(read(3).wButtons, 0) << "a new pad";
    const struct {
        bool down;
        WORD expected;
    } cases[] = {{true, XINPUT_GAMEPAD_Y}, {false, 0}, {true, XINPUT_GAMEPAD_Y}};
    for (const auto& c : cases) {
        setButton(3, SDL_CONTROLLER_BUTTON_Y, c.down);
        EXPECT_EQ(read(3).wButtons, c.expected) << "Y " << (c.down ? "pressed" : "released");
    }
}

TEST_F(XInputSweepTest, AControllerGivenAnotherPlayerIndexIsReadUnderItFromTheNextSweep) {
    script("0 1 connect\n");
    ASSERT_EQ(read(1).wButtons, 0) << "a new pad";
    SDL_GameController* controller = sdlController(1);
    ASSERT_NE(controller, nullptr) << "the pad layer's controller of pad 1";
    // B is held down for the rest of the test, so it marks this controller under whichever index
    // it is read.
    setButton(1, SDL_CONTROLLER_BUTTON_B, true);
    XINPUT_STATE state = {};
    {
        const XInputSweep sweep;
        EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_B) << "pad 1 at the sweep's first read";
        SDL_GameControllerSetPlayerIndex(controller, 3);
        EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_B) << "the sweep holds its first look";
    }
    // Called directly because the return code matters here as well as the buttons.
    EXPECT_EQ(XInputGetState(3, &state), static_cast<DWORD>(ERROR_SUCCESS)) << "the controller under index 3";
    EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_B) << "read under index 3";
    EXPECT_EQ(XInputGetState(1, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED))
        << "index 1 has no controller any more";
    SDL_GameControllerSetPlayerIndex(controller, 1);
    EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_B) << "given index 1 back";
}

}  // namespace
