#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Vec2.h"

namespace cocos2d {

/// A bone's placement as armature files give it: position, skews and scales.
///
/// Scope: the values a bind pose, a display's offset or an animation frame holds, their tween, and how a
/// frame's values combine with a bind pose. Skews are in radians, in the convention the export tools
/// write: `skewX` turns the bone's y axis clockwise, `skewY` turns its x axis counter-clockwise (y up),
/// so a plain clockwise rotation by r is skewX = r, skewY = -r. Positions are in points in the parent
/// bone's space.
struct BoneTransform {
    /// Offset in points.
    float x = 0.0f, y = 0.0f;
    /// Radians: skewX turns the y axis clockwise, skewY the x axis counter-clockwise.
    float skewX = 0.0f, skewY = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f;

    /// The values `t` of the way from `a` to `b` (t in 0..1), each tweened linearly; skews take the
    /// shorter way round (a turn from 3 to -3 radians goes through pi, not through 0).
    static BoneTransform lerp(const BoneTransform& a, const BoneTransform& b, float t);
    /// This bind pose moved by an animation frame: offsets and skews add, scales multiply.
    BoneTransform combinedWith(const BoneTransform& frame) const;
};

/// A 2-D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
///
/// Scope: products, applying to points, and conversion to the engine's Mat4 for drawing.
struct Affine2D {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    /// Translation in points.
    float tx = 0.0f, ty = 0.0f;

    /// The transform from a bone's space to its parent's for the placement `t`.
    static Affine2D fromBone(const BoneTransform& t);
    static Affine2D translation(float x, float y);
    /// `*this` after `o`: (A * B)(p) = A(B(p)).
    Affine2D operator*(const Affine2D& o) const;
    Vec2 apply(const Vec2& p) const;
    Mat4 toMat4() const;
};

}  // namespace cocos2d
