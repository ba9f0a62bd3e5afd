// XInput.h after <windows.h> in one translation unit, as a Windows source file has it. Built with
// warnings as errors: a clashing type or a redefined error code fails the build. On Linux there is no
// <windows.h> and the checks hold the stand-in's own values.
#ifdef _WIN32
#include <windows.h>
#endif

#include "xinput/XInput.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(WindowsHeaders, XInputAfterWindowsKeepsTheWindowsValues) {
    static_assert(sizeof(DWORD) == 4 && std::is_unsigned<DWORD>::value, "DWORD is 32 unsigned bits");
    EXPECT_EQ(ERROR_SUCCESS, 0L);
    EXPECT_EQ(ERROR_DEVICE_NOT_CONNECTED, 1167L);
    EXPECT_EQ(ERROR_BAD_ARGUMENTS, 160L);
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(XUSER_MAX_COUNT, &state), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}
