// XInputGetState against scripted SDL virtual controllers: which SDL input lands in which XInput field,
// the player index as user index, and controllers coming and going.

#include <string>

#include "ScriptedPadsTest.h"

namespace {

// Drives SDL virtual controllers from short pad scripts and compares what XInputGetState reports
// with the script and with SDL's own view. Typically script() parses the text and plays frame 0,
// playFrame moves on, and read() fetches the state of a user index. Tests that generate their text
// count frames once while writing and again while playing, and the two counts must agree.
// sdlController is asked only after a read, because SDL finds a controller by player index once it
// has been opened. Later groups cover the script player, reading without window focus and a
// scripted pad's mapping string.
struct ButtonCase {
    const char* token;
    WORD bit;
    SDL_GameControllerButton sdl;
};

// Row order sets the frame numbers of the button test, so rows can be added or moved as long as
// both of its loops walk this table.
const ButtonCase kButtons[] = {
    {"A", XINPUT_GAMEPAD_A, SDL_CONTROLLER_BUTTON_A},
    {"B", XINPUT_GAMEPAD_B, SDL_CONTROLLER_BUTTON_B},
    {"X", XINPUT_GAMEPAD_X, SDL_CONTROLLER_BUTTON_X},
    {"Y", XINPUT_GAMEPAD_Y, SDL_CONTROLLER_BUTTON_Y},
    {"LB", XINPUT_GAMEPAD_LEFT_SHOULDER, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"RB", XINPUT_GAMEPAD_RIGHT_SHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"START", XINPUT_GAMEPAD_START, SDL_CONTROLLER_BUTTON_START},
    {"BACK", XINPUT_GAMEPAD_BACK, SDL_CONTROLLER_BUTTON_BACK},
    {"UP", XINPUT_GAMEPAD_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"DOWN", XINPUT_GAMEPAD_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"LEFT", XINPUT_GAMEPAD_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"RIGHT", XINPUT_GAMEPAD_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

using XInputMapping = ScriptedPadsTest;

TEST_F(XInputMapping, EachButtonSetsItsOwnBitAndSdlSeesTheSameNamedButton) {
    // Button i is pressed at frame 2i+1 and released at frame 2i+2.
    std::string text = "0 1 connect\n";
    // A, the first row, is down at frame 1 and up at 2; RIGHT, the twelfth, is down at 23 and up
    // at 24. Frame 0 holds the connect alone.
    int frame = 1;
    for (const ButtonCase& c : kButtons) {
        text += std::to_string(frame++) + " 1 +" + c.token + "\n";
        text += std::to_string(frame++) + " 1 -" + c.token + "\n";
    }
    script(text);
    EXPECT_EQ(read(1).wButtons, 0) << "a new pad starts with nothing pressed";

    frame = 1;
    for (const ButtonCase& c : kButtons) {
        playFrame(frame++);
        // The whole word is compared, so a button that sets a second bit fails too.
        EXPECT_EQ(read(1).wButtons, c.bit) << "holding " << c.token;
        EXPECT_EQ(SDL_GameControllerGetButton(sdlController(1), c.sdl), 1) << "SDL's view of " << c.token;
        playFrame(frame++);
        EXPECT_EQ(read(1).wButtons, 0) << "after releasing " << c.token;
    }
}

// Buttons stay as they are until a line names them: frame 1 mentions only LEFT and A, so START
// must still be down.
TEST_F(XInputMapping, HeldButtonsCombine) {
    script("0 0 connect +A +START\n1 0 +LEFT -A\n");
    EXPECT_EQ(read(0).wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_START);
    playFrame(1);
    EXPECT_EQ(read(0).wButtons, XINPUT_GAMEPAD_START | XINPUT_GAMEPAD_DPAD_LEFT);
}

// The sum of n and 255 - n is odd, so the two are never equal and swapped triggers would fail in
// every frame.
TEST_F(XInputMapping, EveryTriggerByteComesBackUnchangedAndSpansSdlsTriggerRange) {
    // Frame n+1 sets the left trigger to n and the right one to 255 - n.
    std::string text = "0 2 connect\n";
    for (int n = 0; n <= 255; ++n) {
        text +=
            std::to_string(n + 1) + " 2 LT=" + std::to_string(n) + " RT=" + std::to_string(255 - n) + "\n";
    }
    script(text);
    EXPECT_EQ(read(2).bLeftTrigger, 0) << "a new pad's triggers are released";
    EXPECT_EQ(read(2).bRightTrigger, 0);
    EXPECT_EQ(SDL_GameControllerGetAxis(sdlController(2), SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0);
    for (int n = 0; n <= 255; ++n) {
        playFrame(n + 1);
        const XINPUT_GAMEPAD pad = read(2);
        ASSERT_EQ(pad.bLeftTrigger, n) << "LT=" << n;
        ASSERT_EQ(pad.bRightTrigger, 255 - n) << "RT=" << 255 - n;
        // The ends show whether the scaling is exact: in this frame LT=255 must reach SDL's
        // maximum and RT=0 must be 0.
        if (n == 255) {
            EXPECT_EQ(SDL_GameControllerGetAxis(sdlController(2), SDL_CONTROLLER_AXIS_TRIGGERLEFT), 32767);
            EXPECT_EQ(SDL_GameControllerGetAxis(sdlController(2), SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0);
        }
    }
}

// One stick position: the left stick gets value on both axes, the right stick its negative.
struct StickCase {
    int value;
    SHORT xinput;  // what XInputGetState reads back
};

// X keeps its sign all the way, while y is flipped on the way into SDL and again on the way out.
// SDL's side is checked as well, because two missing flips would cancel out in the XInput values.
TEST_F(XInputMapping, SticksKeepXAndTurnSdlsDownwardYUp) {
    // -32768 is left out because its negative, 32768, is beyond a stick's range and the script
    // would be refused.
    const StickCase cases[] = {{0, 0},         {1, 1},         {-1, -1},        {1000, 1000},
                               {16384, 16384}, {32767, 32767}, {-32767, -32767}};
    std::string text = "0 3 connect\n";
    int frame = 1;
    for (const StickCase& c : cases) {
        // The row for 1000 becomes "4 3 LX=1000 LY=1000 RX=-1000 RY=-1000".
        const std::string v = std::to_string(c.value), w = std::to_string(-c.value);
        text += std::to_string(frame++) + " 3 LX=" + v + " LY=" + v + " RX=" + w + " RY=" + w + "\n";
    }
    script(text);
    frame = 1;
    for (const StickCase& c : cases) {
        playFrame(frame++);
        const XINPUT_GAMEPAD pad = read(3);
        EXPECT_EQ(pad.sThumbLX, c.xinput) << "LX=" << c.value;
        EXPECT_EQ(pad.sThumbLY, c.xinput) << "LY=" << c.value;
        EXPECT_EQ(pad.sThumbRX, -c.xinput) << "RX=" << -c.value;
        EXPECT_EQ(pad.sThumbRY, -c.xinput) << "RY=" << -c.value;
        SDL_GameController* sdl = sdlController(3);
        EXPECT_EQ(SDL_GameControllerGetAxis(sdl, SDL_CONTROLLER_AXIS_LEFTX), c.value)
            << "SDL's x is XInput's x";
        EXPECT_EQ(SDL_GameControllerGetAxis(sdl, SDL_CONTROLLER_AXIS_LEFTY), -c.value)
            << "SDL's y grows downward";
        EXPECT_EQ(SDL_GameControllerGetAxis(sdl, SDL_CONTROLLER_AXIS_RIGHTY), c.value);
    }
}

TEST_F(XInputMapping, StickEndsClampToTheXInputRange) {
    // SDL's y runs -32768..32767 downward, so XInput's -32768 (fully down) has no exact mirror.
    script("0 0 connect LX=-32768 LY=-32768 RX=32767 RY=32767\n");
    const XINPUT_GAMEPAD pad = read(0);
    EXPECT_EQ(pad.sThumbLX, -32768);
    // Flipping -32768 would give 32768, which a 16-bit axis cannot hold, so SDL gets 32767 and the
    // flip back reads -32767. X is not flipped and keeps -32768.
    EXPECT_EQ(pad.sThumbLY, -32767);
    EXPECT_EQ(pad.sThumbRX, 32767);
    EXPECT_EQ(pad.sThumbRY, 32767);
    EXPECT_EQ(SDL_GameControllerGetAxis(sdlController(0), SDL_CONTROLLER_AXIS_RIGHTY), -32767);
}

// User indices are not a packed list: a lone pad at index 1 must not be handed out at index 0.
TEST_F(XInputMapping, UserIndexIsTheControllersPlayerIndex) {
    script("0 1 connect\n");
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED))
        << "a pad at index 1 only leaves index 0 empty";
    EXPECT_EQ(XInputGetState(1, &state), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(XInputGetState(2, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(XInputGetState(3, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    ASSERT_NE(sdlController(1), nullptr);
    EXPECT_EQ(SDL_GameControllerGetPlayerIndex(sdlController(1)), 1);
}

// Each pad holds a different button, so swapping any two indices shows as a wrong bit.
TEST_F(XInputMapping, PadsConnectedOutOfOrderEachReadTheirOwnButtons) {
    // SDL first hands the lowest free player index to each new controller; the script's index wins.
    script("0 3 connect +X\n0 0 connect +B\n0 2 connect +Y\n");
    EXPECT_EQ(read(0).wButtons, XINPUT_GAMEPAD_B);
    EXPECT_EQ(read(2).wButtons, XINPUT_GAMEPAD_Y);
    EXPECT_EQ(read(3).wButtons, XINPUT_GAMEPAD_X);
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(1, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(XInputMapping, APadPulledOutReadsNotConnectedAndComesBackReleased) {
    script("0 0 connect +A LT=255 LX=20000\n1 0 disconnect\n2 0 connect\n");
    // The inputs were set before this first read, so the layer has to pick up current positions
    // and not just later changes.
    const XINPUT_GAMEPAD first = read(0);
    EXPECT_EQ(first.wButtons, XINPUT_GAMEPAD_A);
    EXPECT_EQ(first.bLeftTrigger, 255) << "a trigger pulled when the pad is first read";
    EXPECT_EQ(first.sThumbLX, 20000);

    playFrame(1);
    XINPUT_STATE state = {};
    // A value the script never produces, so a write by the failed call would show.
    state.Gamepad.wButtons = 0x1234;
    EXPECT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(state.Gamepad.wButtons, 0x1234) << "a failed read leaves the state alone";

    // Frame 2 connects the pad with no inputs. A, the left trigger and the stick were held when it
    // left, so anything but zero would be carried over.
    playFrame(2);
    const XINPUT_GAMEPAD pad = read(0);
    EXPECT_EQ(pad.wButtons, 0);
    EXPECT_EQ(pad.bLeftTrigger, 0);
    EXPECT_EQ(pad.sThumbLX, 0);
}

// No frame is played between the first two reads, so they must share a number. After the press it
// only has to be greater; the size of the step is left open.
TEST_F(XInputMapping, PacketNumberGrowsOnlyWhenTheStateChanges) {
    script("0 0 connect\n1 0 +A\n");
    XINPUT_STATE first = {}, again = {}, changed = {};
    ASSERT_EQ(XInputGetState(0, &first), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(XInputGetState(0, &again), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(again.dwPacketNumber, first.dwPacketNumber);
    playFrame(1);
    ASSERT_EQ(XInputGetState(0, &changed), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_GT(changed.dwPacketNumber, first.dwPacketNumber);
}

// Pad 0 is connected so that the null pointer alone explains the second refusal. Index 4 is the
// first past 0..3 and gets a different code from an empty but valid index.
TEST_F(XInputMapping, BadArgumentsAreRefused) {
    script("0 0 connect\n");
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(4, &state), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
    EXPECT_EQ(XInputGetState(0, nullptr), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}

TEST_F(XInputMapping, ShutdownStopsSdlsControllersAndTheNextReadStartsAgain) {
    script("0 0 connect\n");
    read(0);
    // The player goes first, as in TearDown, so its pads are pulled out before the XInput layer
    // shuts down.
    pads.reset();
    XInputShutdown();
    // SDL counts the starts of a subsystem, so no bits here means that every start has been
    // matched by a quit.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK), 0u);

    script("0 2 connect +RB\n");
    EXPECT_EQ(read(2).wButtons, XINPUT_GAMEPAD_RIGHT_SHOULDER);
}

TEST_F(XInputMapping, RealAndVirtualControllersBothCountUnlessVirtualOnly) {
    // With real devices allowed, the scripted pad still holds its index (a real one would be moved away).
    XInputSetVirtualOnly(false);
    script("0 1 connect +Y\n");
    EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_Y);
}

}  // namespace

namespace {

using VirtualPadsPlay = ScriptedPadsTest;

// Frame 0 is empty here, so pad 0 is absent until frame 1. Frame 2 has no line of its own and must
// neither fail nor run ahead to frame 3.
TEST_F(VirtualPadsPlay, AFrameTakesEffectOnlyWhenItIsPlayed) {
    script("1 0 connect\n3 0 +A\n3 0 +B\n");
    XINPUT_STATE state = {};
    EXPECT_FALSE(pads->connected(0)) << "frame 0 does not play frame 1";
    EXPECT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    playFrame(1);
    EXPECT_TRUE(pads->connected(0));
    playFrame(2);
    EXPECT_EQ(read(0).wButtons, 0) << "frame 3's presses wait for frame 3";
    playFrame(3);
    EXPECT_EQ(read(0).wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B) << "every line of frame 3";
    playFrame(3);
    EXPECT_EQ(read(0).wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B)
        << "playing a frame again changes nothing";
}

// Going to frame 5 applies frame 2, X down, and then frame 4, X up and Y down, which leaves Y; the
// reverse order would leave both held. Frame 100 is past the last line and still applies the
// disconnect of frame 6.
TEST_F(VirtualPadsPlay, SkippedFramesAreCaughtUpInScriptOrder) {
    script("0 1 connect\n2 1 +X\n4 1 -X +Y\n6 1 disconnect\n");
    playFrame(5);
    EXPECT_EQ(read(1).wButtons, XINPUT_GAMEPAD_Y);
    playFrame(100);
    EXPECT_FALSE(pads->connected(1));
}

TEST_F(VirtualPadsPlay, PadsStillConnectedArePulledOutWithThePlayer) {
    script("0 0 connect\n0 3 connect\n");
    read(0);
    // The XInput layer has not been shut down yet, so the pads have to vanish through the player's
    // destruction alone.
    pads.reset();
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(XInputGetState(3, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(SDL_NumJoysticks(), 0);
}

}  // namespace

namespace {

using UnfocusedWindow = ScriptedPadsTest;

TEST_F(UnfocusedWindow, PadsAreReadWhileTheWindowHasNoFocus) {
    // Like XInput, and unlike SDL's default, the pads do not depend on the window's focus: an offscreen
    // window never gets it.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The window is made before script(), so the connect and the later changes all happen while a
    // window exists without focus.
    SDL_Window* window = SDL_CreateWindow("pads", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // The test depends on this: with keyboard focus the reads would work under SDL's default too.
    EXPECT_EQ(SDL_GetKeyboardFocus(), nullptr);

    script("0 0 connect +A LT=255 LX=1000\n1 0 +B LX=-2000\n");
    XINPUT_GAMEPAD pad = read(0);
    EXPECT_EQ(pad.wButtons, XINPUT_GAMEPAD_A);
    EXPECT_EQ(pad.bLeftTrigger, 255);
    EXPECT_EQ(pad.sThumbLX, 1000);
    playFrame(1);
    SDL_PumpEvents();
    pad = read(0);
    EXPECT_EQ(pad.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B);
    EXPECT_EQ(pad.sThumbLX, -2000);

    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

// A scripted pad is given the mapping SDL makes for a virtual controller by itself, word for word (in
// the browser SDL would map it by the browser's standard layout otherwise).
TEST_F(XInputMapping, AScriptedPadHasTheMappingSdlMakesForAVirtualControllerOfItsOwn) {
    // Attaching the bare controller needs the subsystem running, and no script or read has started
    // it yet. The quit at the end undoes just this start.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int bare = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                               SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(bare, 0) << SDL_GetError();
    char* own = SDL_GameControllerMappingForDeviceIndex(bare);
    ASSERT_NE(own, nullptr) << "SDL makes no mapping for a virtual controller: " << SDL_GetError();
    // The text is copied because the caller owns SDL's string and frees it right after.
    const std::string sdlsOwn = own;
    SDL_free(own);
    // If the bare controller stayed, it would keep index 0 and the comparison below would be with
    // itself.
    SDL_JoystickDetachVirtual(bare);

    script("0 0 connect\n");
    ASSERT_EQ(SDL_NumJoysticks(), 1) << "the scripted pad alone";
    char* given = SDL_GameControllerMappingForDeviceIndex(0);
    ASSERT_NE(given, nullptr) << SDL_GetError();
    // A mapping string holds the GUID, the name and the bindings, so a difference in any of them
    // fails.
    EXPECT_EQ(std::string(given), sdlsOwn);
    SDL_free(given);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}
