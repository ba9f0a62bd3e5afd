// Pads SDL does not know by itself: a mapping from the SDL_GAMECONTROLLERCONFIG environment variable or
// from a gamecontrollerdb.txt next to the executable makes them game pads.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/platform/Environment.h"
#include "xinput/XInput.h"

namespace {

// A virtual joystick of no known kind: SDL has no mapping for it until one is given.
class UnknownJoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        XInputSetVirtualOnly(true);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        attach();
    }

    void TearDown() override {
        XInputShutdown();
        detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        XInputSetVirtualOnly(false);
    }

    void attach() {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 2;
        desc.nbuttons = 4;
        desc.name = "Glimmerhull test stick";
        const int device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
        // Its button 3 is the A button, its axis 1 the left stick's x. Like the community files, the
        // mapping leaves the GUID's name checksum (hex digits 4 to 7) zero, and names the system it is
        // for: SDL skips mappings of other systems.
        std::string key(guid);
        key.replace(4, 4, "0000");
        mapping = key + ",Glimmerhull test stick,a:b3,leftx:a1,platform:" + SDL_GetPlatform() + ",";
        joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        SDL_JoystickSetPlayerIndex(joystick, 2);
        SDL_JoystickSetVirtualButton(joystick, 3, 1);
        SDL_JoystickSetVirtualAxis(joystick, 1, -12345);
    }

    void detach() {
        if (!joystick) return;
        const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
        for (int device = 0; device < SDL_NumJoysticks(); ++device) {
            if (SDL_JoystickGetDeviceInstanceID(device) == instance) SDL_JoystickDetachVirtual(device);
        }
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }

    void expectReadAsMapped() {
        XINPUT_STATE state = {};
        ASSERT_EQ(XInputGetState(2, &state), static_cast<DWORD>(ERROR_SUCCESS)) << "mapping: " << mapping;
        EXPECT_EQ(state.Gamepad.wButtons, XINPUT_GAMEPAD_A);
        EXPECT_EQ(state.Gamepad.sThumbLX, -12345);
    }

    SDL_Joystick* joystick = nullptr;
    std::string mapping;
};

TEST_F(UnknownJoystickTest, WithoutAMappingItIsNoPad) {
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(2, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(UnknownJoystickTest, TheEnvironmentsMappingMakesItAPad) {
    // SDL reads the variable when its joystick subsystem starts, as it does at a game's start.
    detach();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    cocos2d::Environment::set("SDL_GAMECONTROLLERCONFIG", mapping);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    attach();
    expectReadAsMapped();
    cocos2d::Environment::unset("SDL_GAMECONTROLLERCONFIG");
}

// Writes a gamecontrollerdb.txt next to the test program for one test; skips when one is there already.
class MappingFile {
public:
    explicit MappingFile(const std::string& text) {
        char* base = SDL_GetBasePath();
        path_ = std::string(base ? base : "./") + "gamecontrollerdb.txt";
        SDL_free(base);
        if (std::ifstream(path_)) {
            path_.clear();
            return;
        }
        std::ofstream(path_) << text;
    }
    ~MappingFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    bool written() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST_F(UnknownJoystickTest, AMappingFileNextToTheProgramMakesItAPad) {
    MappingFile file("# community mappings\n" + mapping + "\n");
    if (!file.written()) GTEST_SKIP() << "a gamecontrollerdb.txt is already next to the test program";
    expectReadAsMapped();
}

TEST(MappingFileCheck, AFileWithNothingUsableIsReportedOnce) {
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    XInputSetVirtualOnly(true);
    MappingFile file("this is not a mapping\n");
    if (!file.written()) GTEST_SKIP() << "a gamecontrollerdb.txt is already next to the test program";
    testing::internal::CaptureStderr();
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(0, &state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    XInputGetState(0, &state);
    const std::string err = testing::internal::GetCapturedStderr();
    XInputShutdown();
    XInputSetVirtualOnly(false);
    EXPECT_EQ(err.rfind(file.path() + ": ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
