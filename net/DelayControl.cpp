#include "net/DelayControl.h"

#include <algorithm>

int DelayControl::delayFor(uint32_t worstMs) {
    // The path and a tenth more for jitter, in whole frames, and two frames: one for sampling and one
    // for playing, which each fall anywhere within a frame.
    const uint64_t path = uint64_t{worstMs} * 11 * 60;  // in 1/10000 frames
    const uint64_t frames = (path + 9999) / 10000 + 2;
    return static_cast<int>(std::min<uint64_t>(frames, kMaxInputDelay));
}

void DelayControl::start(Clock::time_point now) {
    checked_ = now;
    lowerLooks_ = 0;
}

bool DelayControl::due(Clock::time_point now) {
    if (now - checked_ < kLook) return false;
    checked_ = now;
    return true;
}

int DelayControl::decide(int current, uint32_t worstMs) {
    const int wanted = delayFor(worstMs);
    if (wanted < current - 1)
        ++lowerLooks_;
    else
        lowerLooks_ = 0;
    if (wanted <= current && lowerLooks_ < kLowerAfterLooks) return -1;
    lowerLooks_ = 0;
    return wanted;
}
