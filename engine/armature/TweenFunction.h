#pragma once

#include "engine/armature/ArmatureData.h"

namespace cocos2d {

/// The easing curves of armature tweens.
///
/// Scope: the standard families the export tools offer (sine, quadratic to quintic powers, exponential,
/// circular, elastic, back and bounce, each in, out and in-out) and custom cubic beziers from (0, 0) to
/// (1, 1). Each maps the linear progress 0..1 of a tween to the eased progress; 0 and 1 map to
/// themselves, and elastic and back curves overshoot in between.
struct TweenFunction {
    /// The eased progress at linear progress `t` (clamped to 0..1); `bezier` holds x1, y1, x2, y2 for
    /// TweenEasing::CUSTOM and is ignored otherwise.
    static float ease(TweenEasing easing, float t, const float* bezier = nullptr);
};

}  // namespace cocos2d
