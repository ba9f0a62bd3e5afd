#pragma once

// One game pad as the game's rules see it: the buttons and sticks read by the last poll, beside those of
// the poll before, so that a new press can be told from a held button. Reading the device is left to the
// XInput layer; what each button does is left to the ship controls.

#include <cstdint>

#include "engine/base/Vec2.h"

/// The buttons and sticks of one pad at one poll.
struct PadSnapshot {
    /// Face button X held.
    bool x = false;
    /// Face button Y held.
    bool y = false;
    /// Face button A held.
    bool a = false;
    /// Face button B held.
    bool b = false;
    /// Left trigger pulled further than the record's `triggerThreshold`.
    bool leftTrigger = false;
    /// Left shoulder button held.
    bool leftShoulder = false;
    /// Right trigger pulled further than the record's `triggerThreshold`.
    bool rightTrigger = false;
    /// Right shoulder button held.
    bool rightShoulder = false;
    bool dpadUp = false;
    bool dpadLeft = false;
    bool dpadRight = false;
    bool dpadDown = false;
    bool back = false;
    bool start = false;
    /// Left stick after the dead zone, each component in [-1, 1], x to the right and y up.
    cocos2d::Vec2 leftStick;
    /// Right stick after the dead zone, each component in [-1, 1], x to the right and y up.
    cocos2d::Vec2 rightStick;
};

/// One XInput user index's pad: updated only by poll().
class PadState {
public:
    /// All clear; `userIndex` must be set by the owner before the first poll.
    PadState() = default;

    /// Reads the pad once: `previous` takes `current`, and `current` is read from the device (all clear
    /// when no pad holds `userIndex`). Allocates nothing; one XInputGetState call.
    void poll();
    /// A raw stick reading (-32768..32767 per axis, y up) in normalised units, with this record's dead
    /// zone: zero inside it, growing to length 1 at full deflection, in the raw direction.
    cocos2d::Vec2 normaliseStick(float rawX, float rawY) const;

    /// XInput user index of the pad, 0 to 3.
    int32_t userIndex = 0;
    /// True when the last poll found a pad at `userIndex`.
    bool connected = false;
    /// Radial dead zone of both sticks, in normalised stick units (0 to 1).
    float stickDeadZone = 0.2f;
    /// Fraction of full travel above which a trigger counts as pulled.
    float triggerThreshold = 0.5f;
    /// The state read by the last poll.
    PadSnapshot current;
    /// The state read by the poll before the last.
    PadSnapshot previous;
};
