#include "net/PaceWatch.h"

#include <algorithm>

void PaceWatch::start(Clock::time_point now) {
    tickedAt_ = rateLooked_ = slowSince_ = now;
}

PaceWatch::Clock::duration PaceWatch::tick(Clock::time_point now) {
    const auto since = std::min<Clock::duration>(now - tickedAt_, std::chrono::milliseconds(100));
    tickedAt_ = now;
    return since;
}

void PaceWatch::blame(int machine, Clock::duration time) {
    blame_[machine] += time;
}

int PaceWatch::judge(Clock::time_point now, int64_t played, const std::function<bool(int)>& inGame) {
    if (now - rateLooked_ < std::chrono::seconds(1)) return -1;
    const double seconds = std::chrono::duration<double>(now - rateLooked_).count();
    const bool slow = (played - rateFrames_) < kSlowRate * seconds;
    rateLooked_ = now;
    rateFrames_ = played;
    if (!slow) {
        slowSince_ = now;
        blame_.clear();
        return -1;
    }
    if (now - slowSince_ < kSlowFor) return -1;
    // The guest that held the game up longest, if it did so for half the time or more; a host slow by
    // itself drops no one.
    int worst = -1;
    for (const auto& [machine, time] : blame_)
        if (machine > 0 && inGame(machine) && (worst < 0 || time > blame_[worst])) worst = machine;
    const bool drop = worst > 0 && blame_[worst] * 2 >= kSlowFor;
    slowSince_ = now;
    blame_.clear();
    return drop ? worst : -1;
}
