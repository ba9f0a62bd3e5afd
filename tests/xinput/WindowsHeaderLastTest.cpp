// XInput.h before <windows.h> in one translation unit. Built with warnings as errors, like
// WindowsHeaderFirstTest.cpp, which has the other order.
#include "xinput/XInput.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

TEST(WindowsHeaders, WindowsAfterXInputAgreesOnTypesAndCodes) {
    static_assert(sizeof(WORD) == 2 && sizeof(BYTE) == 1 && sizeof(SHORT) == 2, "the Windows sizes");
    EXPECT_EQ(ERROR_SUCCESS, 0L);
    EXPECT_EQ(ERROR_DEVICE_NOT_CONNECTED, 1167L);
    XINPUT_STATE state = {};
    EXPECT_EQ(XInputGetState(0, nullptr), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
    EXPECT_EQ(state.dwPacketNumber, 0u);
}
