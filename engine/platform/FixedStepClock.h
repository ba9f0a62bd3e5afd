#pragma once

namespace cocos2d {

/// Turns the real time between a display's frames into whole game updates of one fixed step, so the
/// game plays at the same speed on a 30, 60, 144 or 240 Hz display: the browser's loop asks it, once per
/// animation frame, how many updates to run before drawing.
///
/// Scope: an accumulator of real time (seconds) that gives one update per `step` seconds; a frame that
/// lands a little early (within `slack`, the jitter of a display's frame times) counts as on time, so a
/// display at the game's own rate gets exactly one update a frame. At most `maxUpdates` updates a frame:
/// when the updates cannot keep up, the time beyond them is forgotten and the game slows instead of
/// falling ever further behind. A gap longer than `longestGap` (a hidden page, a stall) gives one update:
/// the game goes on where it stopped. Not covered: reading the time (the caller passes it in).
class FixedStepClock {
public:
    explicit FixedStepClock(double step = 1.0 / 60.0, int maxUpdates = 4, double slack = 0.002,
                            double longestGap = 0.25)
        : _step(step), _slack(slack), _longestGap(longestGap), _maxUpdates(maxUpdates) {}

    /// The updates due at real time `now` (seconds, from any fixed origin, never decreasing); the first
    /// call starts the clock and gives one.
    int advance(double now);
    /// Forgets the time measured so far: the next advance() starts the clock again.
    void restart() { _started = false; }

    double step() const { return _step; }
    int maxUpdates() const { return _maxUpdates; }

private:
    double _step, _slack, _longestGap;
    int _maxUpdates;
    /// Real time not yet turned into updates, seconds; may dip a little below 0 after an early frame.
    double _owed = 0.0;
    double _last = 0.0;
    bool _started = false;
};

}  // namespace cocos2d
