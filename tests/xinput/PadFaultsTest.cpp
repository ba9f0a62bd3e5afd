// Pads as a living room treats them: pulled out and plugged back at another device index, more of them
// than there are user indices, one pad shown twice by a desktop input layer, and a pad that floods SDL
// with thousands of changes before the next read.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/xinput/ScriptedPadsTest.h"
#include "xinput/XInput.h"

namespace {

class PadFaults : public ScriptedPadsTest {
protected:
    void SetUp() override {
        ScriptedPadsTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        while (!attached.empty())
            unplug(attached.back());
        ScriptedPadsTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        SDL_ResetHint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES);
        SDL_ResetHint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT);
    }

    /// Plugs in a game controller of the given USB ids as SDL sees a new device: SDL gives it the lowest
    /// free player index. Holds `buttons` (SDL buttons) down.
    SDL_Joystick* plug(Uint16 vendor, Uint16 product, std::vector<SDL_GameControllerButton> buttons = {}) {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = "living-room pad";
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(device, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(device);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        for (int axis : {SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT})
            SDL_JoystickSetVirtualAxis(joystick, axis, -32768);
        for (SDL_GameControllerButton b : buttons)
            SDL_JoystickSetVirtualButton(joystick, b, 1);
        SDL_JoystickUpdate();
        attached.push_back(joystick);
        return joystick;
    }
    void unplug(SDL_Joystick* joystick) {
        const int device = deviceIndex(joystick);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        SDL_JoystickClose(joystick);
        attached.erase(std::find(attached.begin(), attached.end(), joystick));
    }
    static int deviceIndex(SDL_Joystick* joystick) {
        for (int device = 0; device < SDL_NumJoysticks(); ++device)
            if (SDL_JoystickGetDeviceInstanceID(device) == SDL_JoystickInstanceID(joystick)) return device;
        return -1;
    }
    static bool connected(DWORD userIndex) {
        XINPUT_STATE state = {};
        return XInputGetState(userIndex, &state) == ERROR_SUCCESS;
    }

    std::vector<SDL_Joystick*> attached;
};

TEST_F(PadFaults, APadPluggedBackAtAnotherDeviceIndexIsReadAtItsUserIndexAgain) {
    SDL_Joystick* first = plug(0x045e, 0x028e, {SDL_CONTROLLER_BUTTON_A});
    plug(0x045e, 0x028e, {SDL_CONTROLLER_BUTTON_B});
    EXPECT_EQ(read(0).wButtons, XINPUT_GAMEPAD_A);
    EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_B);
    ASSERT_EQ(deviceIndex(first), 0);
    unplug(first);
    EXPECT_FALSE(connected(0));
    EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_B) << "the other pad keeps its index";
    // Back in: SDL lists it after the other pad now, and gives it the lowest free player index, its own.
    SDL_Joystick* back = plug(0x045e, 0x028e, {SDL_CONTROLLER_BUTTON_X});
    EXPECT_EQ(deviceIndex(back), 1);
    EXPECT_EQ(SDL_JoystickGetPlayerIndex(back), 0);
    EXPECT_EQ(read(0).wButtons, XINPUT_GAMEPAD_X);
    EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_B);
}

TEST_F(PadFaults, MoreThanFourPadsLeaveTheFourUserIndicesToTheFirstFour) {
    const SDL_GameControllerButton buttons[] = {SDL_CONTROLLER_BUTTON_A,     SDL_CONTROLLER_BUTTON_B,
                                                SDL_CONTROLLER_BUTTON_X,     SDL_CONTROLLER_BUTTON_Y,
                                                SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK};
    std::vector<SDL_Joystick*> pads6;
    for (SDL_GameControllerButton b : buttons)
        pads6.push_back(plug(0x045e, 0x028e, {b}));
    const WORD expected[] = {XINPUT_GAMEPAD_A, XINPUT_GAMEPAD_B, XINPUT_GAMEPAD_X, XINPUT_GAMEPAD_Y};
    for (DWORD i = 0; i < 4; ++i)
        EXPECT_EQ(read(i).wButtons, expected[i]) << "user index " << i;
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(4, &state), static_cast<DWORD>(ERROR_BAD_ARGUMENTS)) << "a fifth has no index";
    // The fifth and sixth wait at player indices 4 and 5; when a pad of the four goes, its index stays
    // free for the next pad plugged in, as with XInput.
    EXPECT_EQ(SDL_JoystickGetPlayerIndex(pads6[4]), 4);
    unplug(pads6[2]);
    EXPECT_FALSE(connected(2));
    EXPECT_EQ(read(3).wButtons, XINPUT_GAMEPAD_Y);
    plug(0x045e, 0x028e, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER});
    EXPECT_EQ(read(2).wButtons, XINPUT_GAMEPAD_LEFT_SHOULDER);
}

TEST_F(PadFaults, APadSeenTwiceIsTakenOnceWhenSdlsIgnoreHintNamesTheCopy) {
    struct Case {
        const char* name;
        const char* hint;
        const char* value;
        bool copyRead, realRead;
    } cases[] = {
        {"no hint", nullptr, nullptr, true, true},
        {"the copy ignored", SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES, "0x28de/0x11ff", false, true},
        {"the copy among others", SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES, "0x0001/0x0002, 0x28de/0x11ff",
         false, true},
        {"only the real one allowed", SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT, "0x045e/0x028e", false,
         true},
        {"an unrelated device ignored", SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES, "0x0001/0x0002", true, true},
    };
    for (const Case& c : cases) {
        if (c.hint) SDL_SetHint(c.hint, c.value);
        // The copy a desktop input layer makes (Steam's virtual pad ids) comes first and takes index 0.
        plug(0x28de, 0x11ff, {SDL_CONTROLLER_BUTTON_A});
        plug(0x045e, 0x028e, {SDL_CONTROLLER_BUTTON_A});
        EXPECT_EQ(connected(0), c.copyRead) << c.name;
        EXPECT_EQ(connected(1), c.realRead) << c.name;
        if (c.realRead) {
            EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_A) << c.name;
        }
        while (!attached.empty())
            unplug(attached.back());
        XInputShutdown();
        if (c.hint) SDL_ResetHint(c.hint);
    }
}

TEST_F(PadFaults, ABurstOfThousandsOfChangesInOneFrameEndsInTheLastState) {
    SDL_Joystick* pad = plug(0x045e, 0x028e);
    ASSERT_TRUE(connected(0));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Each change reaches SDL on its own update, as a chattering device's reports would: far more events
    // than SDL's queue holds (65535).
    for (int i = 0; i < 40000; ++i) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX,
                                   static_cast<Sint16>(i % 2 ? 30000 : -30000));
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, static_cast<Uint8>(i % 2));
        SDL_JoystickUpdate();
    }
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 1234);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y, 0);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_PumpEvents();
    EXPECT_GT(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 10000)
        << "the burst is in SDL's queue";
    const XINPUT_GAMEPAD state = read(0);
    EXPECT_EQ(state.sThumbLX, 1234);
    EXPECT_EQ(state.wButtons, XINPUT_GAMEPAD_B);
    // Whoever drains the queue (the window's event poll, once a frame) gets through it, and the pad
    // reads the same afterwards.
    SDL_Event event;
    int drained = 0;
    while (SDL_PollEvent(&event))
        ++drained;
    EXPECT_GT(drained, 10000);
    EXPECT_EQ(read(0).sThumbLX, 1234);
}

}  // namespace

namespace {

int SDLCALL dropEveryEvent(void*, SDL_Event*) {
    return 0;
}

}  // namespace

// Every change reads at the next read however SDL's events go: seen by the layer, dropped by an event
// filter, or not posted at all (controller and joystick events turned off). An unchanged pad keeps its
// packet number.
TEST_F(PadFaults, EveryChangeReadsWhetherOrNotItsEventsArePosted) {
    SDL_Joystick* pad = plug(0x045e, 0x028e);
    ASSERT_TRUE(connected(0));
    struct Case {
        const char* what;
        bool filter;
        bool eventsOff;
    };
    const Case cases[] = {
        {"events posted", false, false},
        {"a filter drops every event", true, false},
        {"controller and joystick events off", false, true},
    };
    Sint16 x = 100;
    for (const Case& c : cases) {
        if (c.filter) SDL_SetEventFilter(dropEveryEvent, nullptr);
        if (c.eventsOff) {
            SDL_GameControllerEventState(SDL_IGNORE);
            SDL_JoystickEventState(SDL_IGNORE);
        }
        XINPUT_STATE first = {}, again = {};
        ASSERT_EQ(XInputGetState(0, &first), static_cast<DWORD>(ERROR_SUCCESS)) << c.what;
        ASSERT_EQ(XInputGetState(0, &again), static_cast<DWORD>(ERROR_SUCCESS)) << c.what;
        EXPECT_EQ(again.dwPacketNumber, first.dwPacketNumber) << c.what << ": the packet of an unchanged pad";
        for (int i = 0; i < 3; ++i) {
            x = static_cast<Sint16>(x + 1000);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, x);
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, static_cast<Uint8>(i % 2));
            const XINPUT_GAMEPAD state = read(0);
            EXPECT_EQ(state.sThumbLX, x) << c.what << ", change " << i;
            EXPECT_EQ((state.wButtons & XINPUT_GAMEPAD_A) != 0, i % 2 == 1) << c.what << ", change " << i;
        }
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_GameControllerEventState(SDL_ENABLE);
        SDL_JoystickEventState(SDL_ENABLE);
    }
}
