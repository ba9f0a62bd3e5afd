/*
 * Turns a seed into pad events, frame by frame. Each call to eventsFor() takes the pads in order,
 * lets chance plug, unplug, press and move them, and keeps the buttons held in pads_, so that a
 * button sends an event only when it changes. The pads draw from rng_ and the faults from
 * faultRng_. Every draw moves its generator on, so adding, dropping or reordering one changes what
 * follows for the same seed.
 */
#include "tools/sim/RandomPads.h"

#include "xinput/XInput.h"

namespace {

// The order is part of what a seed plays, as the buttons make their draws in this order.
constexpr uint16_t kButtons[] = {XINPUT_GAMEPAD_A,
                                 XINPUT_GAMEPAD_B,
                                 XINPUT_GAMEPAD_X,
                                 XINPUT_GAMEPAD_Y,
                                 XINPUT_GAMEPAD_LEFT_SHOULDER,
                                 XINPUT_GAMEPAD_RIGHT_SHOULDER,
                                 XINPUT_GAMEPAD_START,
                                 XINPUT_GAMEPAD_BACK,
                                 XINPUT_GAMEPAD_DPAD_UP,
                                 XINPUT_GAMEPAD_DPAD_DOWN,
                                 XINPUT_GAMEPAD_DPAD_LEFT,
                                 XINPUT_GAMEPAD_DPAD_RIGHT};
constexpr PadAxis kAxes[] = {PadAxis::LeftTrigger, PadAxis::RightTrigger, PadAxis::LeftX,
                             PadAxis::LeftY,       PadAxis::RightX,       PadAxis::RightY};

PadEvent event(int64_t frame, int pad, PadEventKind kind) {
    PadEvent e;
    e.frame = frame;
    e.pad = pad;
    e.kind = kind;
    return e;
}

}  // namespace

// The xor gives the faults another sequence that still follows from the one seed.
RandomPads::RandomPads(uint64_t seed, bool faults, int count)
    : rng_(seed), faultRng_(seed ^ 0x5eedfa17u), faults_(faults), count_(count) {}

std::vector<PadEvent> RandomPads::eventsFor(int64_t frame) {
    std::vector<PadEvent> events;
    auto faultChance = [&](double p) { return PortableRandom::uniform(faultRng_, 0.0, 1.0) < p; };
    if (faults_ && frame >= 1 && faultChance(1.0 / 20000)) {
        // The machine slept or a debugger held the game.
        PadEvent stall = event(frame, -1, PadEventKind::FrameTime);
        stall.seconds = PortableRandom::uniform(faultRng_, 5.0f, 10.0f);
        events.push_back(stall);
    }
    // The pads share rng_, so two pads do not play as the first two of four would: from frame 2
    // on, pad 0 gets other draws.
    for (int i = 0; i < count_; ++i) {
        Pad& pad = pads_[i];
        if (frame == 0) {
            pad.connected = true;
            events.push_back(event(frame, i, PadEventKind::Connect));
            continue;
        }
        if (!pad.connected) {
            if (--pad.unpluggedFor <= 0) {
                // A fresh Pad forgets the buttons held when it was pulled out, so each can send a
                // new Press.
                pad = Pad();
                pad.connected = true;
                events.push_back(event(frame, i, PadEventKind::Connect));
            }
            continue;
        }
        if (chance(1.0 / 20000)) {
            pad.connected = false;
            pad.unpluggedFor = between(1, 600);
            events.push_back(event(frame, i, PadEventKind::Disconnect));
            continue;
        }
        if (pad.startHold == 0 && chance(1.0 / 3000)) pad.startHold = between(60, 200);
        for (uint16_t bit : kButtons) {
            bool want = (pad.held & bit) != 0;
            if (bit == XINPUT_GAMEPAD_START && pad.startHold > 0) {
                // A hold of 60 drawn in this frame drops to 59 at once and START is down; 59
                // frames later it reaches 0 and START is released.
                want = --pad.startHold > 0;
            } else {
                // Face buttons are held in bursts of a second or so, as players fire; the others are tapped.
                const bool face =
                    bit & (XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y);
                // One draw is made whether the button is up or down. On average it goes down after
                // 100 frames and comes up after 5, or about 33 for a face button.
                if (!want && chance(0.01))
                    want = true;
                else if (want && chance(face ? 0.03 : 0.2))
                    want = false;
            }
            if (want == ((pad.held & bit) != 0)) continue;
            PadEvent e = event(frame, i, want ? PadEventKind::Press : PadEventKind::Release);
            e.button = bit;
            events.push_back(e);
            pad.held = want ? (pad.held | bit) : (pad.held & ~bit);
        }
        if (faults_ && faultChance(1.0 / 30000)) {
            // A chattering pad: thousands of stick changes before the next read; the last one holds.
            const int burst = PortableRandom::between(faultRng_, 1000, 5000);
            for (int n = 0; n < burst; ++n) {
                PadEvent e = event(frame, i, PadEventKind::Axis);
                // The 2 skips the triggers at the head of kAxes: n = 0 to 3 moves LeftX, LeftY,
                // RightX and RightY, and n = 4 starts again.
                e.axis = kAxes[2 + n % 4];
                e.value = PortableRandom::between(faultRng_, -32768, 32767);
                events.push_back(e);
            }
        }
        for (PadAxis axis : kAxes) {
            if (!chance(0.02)) continue;
            PadEvent e = event(frame, i, PadEventKind::Axis);
            e.axis = axis;
            const bool trigger = axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger;
            // Half of the trigger events let go altogether; an even draw from 0 to 255 alone would
            // give 0 once in 256.
            e.value = trigger ? (chance(0.5) ? 0 : between(0, 255)) : between(-32768, 32767);
            events.push_back(e);
        }
    }
    return events;
}
