#include "net/DelayControl.h"

#include <algorithm>

int DelayControl::pathFrames(uint32_t roundTripMs) {
    // The path and a tenth more for jitter, in whole frames, and two frames: one for sampling and one
    // for playing, which each fall anywhere within a frame.
    const uint64_t path = uint64_t{roundTripMs} * 11 * 60;  // in 1/10000 frames
    return static_cast<int>((path + 9999) / 10000 + 2);
}

int DelayControl::delayFor(uint32_t roundTripMs) {
    // Far machines get their frames two at a time, which may hold a frame back at the host for up to a
    // frame: that frame is in their delay too, or their pads come late by it.
    const int frames = pathFrames(roundTripMs) + (roundTripMs >= kBatchFromMs ? 1 : 0);
    return std::min(frames, kMaxInputDelay);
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
