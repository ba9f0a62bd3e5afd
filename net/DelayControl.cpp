#include "net/DelayControl.h"

#include <algorithm>

int DelayControl::delayFor(uint32_t roundTripMs) {
    // The path and a tenth more for jitter, in whole frames, and two frames: one for sampling and one
    // for playing, which each fall anywhere within a frame.
    const uint64_t path = uint64_t{roundTripMs} * 11 * 60;  // in 1/10000 frames
    const uint64_t frames = (path + 9999) / 10000 + 2;
    return static_cast<int>(std::min<uint64_t>(frames, kMaxInputDelay));
}

void DelayControl::start(Clock::time_point now) {
    checked_ = now;
    lowerLooks_.clear();
}

bool DelayControl::due(Clock::time_point now) {
    if (now - checked_ < kLook) return false;
    checked_ = now;
    return true;
}

int DelayControl::decide(int machine, int current, uint32_t roundTripMs) {
    const int wanted = delayFor(roundTripMs);
    int& looks = lowerLooks_[machine];
    if (wanted < current - 1)
        ++looks;
    else
        looks = 0;
    if (wanted <= current && looks < kLowerAfterLooks) return -1;
    looks = 0;
    return wanted;
}
