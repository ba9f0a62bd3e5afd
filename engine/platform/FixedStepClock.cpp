/*
 * Banks the real time between calls and pays it out in whole steps, carrying the remainder over.
 */
#include "engine/platform/FixedStepClock.h"

#include <cmath>

namespace cocos2d {

int FixedStepClock::advance(double now) {
    if (!_started) {
        _started = true;
        _last = now;
        _owed = 0.0;
        return 1;
    }
    const double elapsed = now - _last;
    if (elapsed <= 0.0) return 0;
    _last = now;
    if (elapsed > _longestGap) {
        _owed = 0.0;
        return 1;
    }
    _owed += elapsed;
    int updates = static_cast<int>(std::floor((_owed + _slack) / _step));
    if (updates > _maxUpdates) {
        _owed = 0.0;  // behind for good: slow down rather than catch up
        return _maxUpdates;
    }
    // With 1/60 s steps and 0.002 slack, 0.015 s owed gives one update and leaves about -0.0017
    // for the next frame to repay.
    _owed -= updates * _step;
    return updates;
}

}  // namespace cocos2d
