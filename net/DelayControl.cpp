#include "net/DelayControl.h"

#include <algorithm>

#include "net/SessionState.h"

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

void DelayControl::start(Clock::time_point now, bool autoDelay) {
    // With the delay chosen automatically each machine gets its own, from its own round trip; else every
    // machine plays the host's.
    for (size_t i = 0; i < s_.machines.size(); ++i) {
        SessionMachine& m = s_.machines[i];
        const uint32_t roundTrip = i > 0 && m.peer >= 0 ? s_.net->roundTrip(m.peer) : 0;
        m.delay = m.previousDelay = autoDelay ? delayFor(roundTrip) : s_.inputDelay;
        m.delayFrom = -1;
        m.delayChangedAt = 0;
    }
    s_.inputDelay = s_.machines[0].delay;
    checked_ = now;
    lowerLooks_.clear();
}

void DelayControl::look(Clock::time_point now, int64_t next) {
    if (now - checked_ < kLook) return;
    checked_ = now;
    // Each guest's delay fits its own round trip; the host's own pads are at hand and keep the least.
    for (size_t i = 1; i < s_.machines.size(); ++i) {
        SessionMachine& machine = s_.machines[i];
        if (!machine.inGame || machine.peer < 0 || machine.delayFrom >= 0) continue;
        const uint32_t roundTrip = s_.net->roundTrip(machine.peer);
        const int wanted = decide(static_cast<int>(i), machine.delay, roundTrip);
        if (wanted < 0) continue;
        // Far enough ahead that the guest hears of it before it samples that frame: it plays behind the
        // host by half its round trip, and hears from it as late.
        machine.delayFrom = next + machine.delay + kDelayLead;
        machine.nextDelay = wanted;
        NetMessage m;
        m.type = NetType::Delay;
        m.frame = static_cast<uint32_t>(machine.delayFrom);
        m.inputDelay = static_cast<uint8_t>(wanted);
        s_.send(machine.peer, m);
        s_.notices.push_back("input delay of " + machine.name + ": " + std::to_string(wanted) +
                             " frames from frame " + std::to_string(machine.delayFrom) +
                             " (auto: its round trip " + std::to_string(roundTrip) + " ms)");
    }
}

std::string DelayControl::text() const {
    std::string text;
    for (size_t i = 0; i < s_.machines.size(); ++i) {
        const SessionMachine& m = s_.machines[i];
        if (!m.inGame) continue;
        text += text.empty() ? std::to_string(m.delay) + " frames for " + m.name
                             : ", " + std::to_string(m.delay) + " for " + m.name;
        if (i > 0 && m.peer >= 0)
            text += " (" + std::to_string(s_.net->roundTrip(m.peer)) + " ms round trip)";
    }
    return text;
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
