/*
 * Turns the collected frame records into text with exact order statistics. Both the table and the
 * one-line summary get their numbers from quantileMicros, which copies one phase's nanoseconds out
 * of the records on each call and picks a single rank. The records themselves are left as they
 * were.
 */
#include "tools/sim/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using cocos2d::FrameProfile;

double FrameStats::quantileMicros(FrameProfile::Phase phase, double q) const {
    if (records_.empty()) return 0.0;
    std::vector<int64_t> ns;
    ns.reserve(records_.size());
    for (const FrameProfile::Record& r : records_)
        ns.push_back(r.ns[phase]);
    // Nearest rank: the smallest value with at least a share q of the frames at or below it.
    const double rank = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(ns.size()));
    // Ranks count from 1 and the index from 0: q 0.5 over 5 frames gives ceil(2.5) = 3, index 2.
    // At q 0 the rank is 0, and subtracting 1 would wrap.
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    std::nth_element(ns.begin(), ns.begin() + static_cast<std::ptrdiff_t>(index), ns.end());
    return static_cast<double>(ns[index]) / 1000.0;
}

std::string FrameStats::report() const {
    std::string text;
    char line[128];
    std::snprintf(line, sizeof line, "%-12s %12s %12s   (%zu frames)\n", "phase", "median_us", "p99_us",
                  records_.size());
    text += line;
    for (int p = 0; p < FrameProfile::PhaseCount; ++p) {
        const auto phase = static_cast<FrameProfile::Phase>(p);
        std::snprintf(line, sizeof line, "%-12s %12.1f %12.1f\n", FrameProfile::name(phase),
                      quantileMicros(phase, 0.5), quantileMicros(phase, 0.99));
        text += line;
    }
    return text;
}

std::string FrameStats::summary() const {
    std::string text = "median/p99 us:";
    char part[96];
    for (FrameProfile::Phase phase :
         {FrameProfile::GameUpdate, FrameProfile::WorldStep, FrameProfile::Frame}) {
        std::snprintf(part, sizeof part, " %s %.1f/%.1f", FrameProfile::name(phase),
                      quantileMicros(phase, 0.5), quantileMicros(phase, 0.99));
        text += part;
    }
    return text;
}
