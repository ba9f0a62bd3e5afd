#pragma once

// A fixture for tests that drive pads through SDL's virtual controllers from a pad script. Only virtual
// controllers count while it runs, so a pad plugged into the test machine cannot change a result; the
// XInput layer is shut down after each test.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "xinput/PadScript.h"
#include "xinput/VirtualPads.h"
#include "xinput/XInput.h"

class ScriptedPadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests need no real devices: do not probe USB pads.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        XInputSetVirtualOnly(true);
    }

    void TearDown() override {
        pads.reset();
        XInputShutdown();
        XInputSetVirtualOnly(false);
    }

    /// Loads `text` as the pad script (the test fails on a script error) and plays frame 0.
    void script(const std::string& text) {
        PadScript parsed;
        ASSERT_TRUE(parsed.parse(text, "test.pads")) << parsed.error();
        pads = std::make_unique<VirtualPads>(parsed);
        playFrame(0);
    }

    /// Plays the script up to frame `k`.
    void playFrame(int64_t k) { ASSERT_TRUE(pads->playFrame(k)) << pads->error(); }

    /// XInputGetState of `userIndex`, failing the test when it is not connected.
    XINPUT_GAMEPAD read(DWORD userIndex) {
        XINPUT_STATE state = {};
        const DWORD result = XInputGetState(userIndex, &state);
        EXPECT_EQ(result, static_cast<DWORD>(ERROR_SUCCESS)) << "pad " << userIndex << " is not connected";
        return state.Gamepad;
    }

    /// The SDL controller holding player index `playerIndex`, as the XInput layer opened it.
    static SDL_GameController* sdlController(int playerIndex) {
        return SDL_GameControllerFromPlayerIndex(playerIndex);
    }

    std::unique_ptr<VirtualPads> pads;
};
