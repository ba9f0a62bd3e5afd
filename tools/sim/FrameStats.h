#pragma once

#include <string>
#include <vector>

#include "engine/base/FrameProfile.h"

/// The per-phase timing of a run's frames, for `--stats`: collects each frame's profile and reports, per
/// phase, the median and the 99th percentile in microseconds.
///
/// Scope: frames are kept whole (one record each) so that the order statistics are exact; the storage
/// is reserved up front, so collecting allocates nothing within the reserved count. Not covered: means,
/// histograms, phases nested in others (each is reported on its own).
class FrameStats {
public:
    /// Room for `frames` records without allocating while the run goes.
    void reserve(size_t frames) { records_.reserve(frames); }
    /// Adds one frame's profile.
    void add(const cocos2d::FrameProfile::Record& record) { records_.push_back(record); }
    size_t frames() const { return records_.size(); }
    /// Forgets the frames collected so far, keeping the storage.
    void clear() { records_.clear(); }

    /// The `q`-quantile (0..1, nearest rank) of `phase` over the frames, in microseconds; 0 with no frames.
    double quantileMicros(cocos2d::FrameProfile::Phase phase, double q) const;
    /// A table with a header line and one line per phase: name, median and 99th percentile in microseconds.
    std::string report() const;
    /// One line without a line break: median and 99th percentile in microseconds of the whole game
    /// update, of the world step and of the whole frame.
    std::string summary() const;

private:
    std::vector<cocos2d::FrameProfile::Record> records_;
};
