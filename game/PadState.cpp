#include "game/PadState.h"

#include <algorithm>
#include "engine/maths/PortableMath.h"
#include "xinput/XInput.h"

void PadState::poll() {
    previous = current;
    current = PadSnapshot{};

    XINPUT_STATE state = {};
    connected = XInputGetState(static_cast<DWORD>(userIndex), &state) == ERROR_SUCCESS;
    if (!connected) return;

    const XINPUT_GAMEPAD& pad = state.Gamepad;
    const WORD buttons = pad.wButtons;
    current.x = (buttons & XINPUT_GAMEPAD_X) != 0;
    current.y = (buttons & XINPUT_GAMEPAD_Y) != 0;
    current.a = (buttons & XINPUT_GAMEPAD_A) != 0;
    current.b = (buttons & XINPUT_GAMEPAD_B) != 0;
    // Compared in double precision: with the threshold 0.5 a byte of 128 or more counts as pulled.
    current.leftTrigger = pad.bLeftTrigger / 255.0 > triggerThreshold;
    current.leftShoulder = (buttons & XINPUT_GAMEPAD_LEFT_SHOULDER) != 0;
    current.rightTrigger = pad.bRightTrigger / 255.0 > triggerThreshold;
    current.rightShoulder = (buttons & XINPUT_GAMEPAD_RIGHT_SHOULDER) != 0;
    current.dpadUp = (buttons & XINPUT_GAMEPAD_DPAD_UP) != 0;
    current.dpadLeft = (buttons & XINPUT_GAMEPAD_DPAD_LEFT) != 0;
    current.dpadRight = (buttons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
    current.dpadDown = (buttons & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
    current.back = (buttons & XINPUT_GAMEPAD_BACK) != 0;
    current.start = (buttons & XINPUT_GAMEPAD_START) != 0;
    current.leftStick = normaliseStick(static_cast<float>(pad.sThumbLX), static_cast<float>(pad.sThumbLY));
    current.rightStick = normaliseStick(static_cast<float>(pad.sThumbRX), static_cast<float>(pad.sThumbRY));
}

cocos2d::Vec2 PadState::normaliseStick(float rawX, float rawY) const {
    const float d = stickDeadZone;
    // +32767 maps to exactly 1; -32768 would be slightly beyond -1 and is clamped.
    float x = std::max(-1.0f, rawX / 32767.0f);
    float y = std::max(-1.0f, rawY / 32767.0f);
    // The sum of squares in float; its correctly rounded root is the double root rounded to float.
    float m = PortableMath::sqrt(x * x + y * y);
    if (d > m) return cocos2d::Vec2(0.0f, 0.0f);
    // Towards the corners both components near 1: keep the direction, cap the length at 1.
    if (m > 1.0f) {
        x = x / m;
        y = y / m;
        m = 1.0f;
    }
    // The direction is deliberately not divided by m inside the unit circle: the output length is
    // m * (m - d) / (1 - d), which gives finer control near the centre.
    const float k = (m - d) / (1.0f - d);
    return cocos2d::Vec2(k * x, k * y);
}
