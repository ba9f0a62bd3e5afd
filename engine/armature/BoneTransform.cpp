#include "engine/armature/BoneTransform.h"

#include <cmath>

namespace cocos2d {

namespace {
float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

constexpr float kPi = 3.14159265358979f;

/// An angle tweened the shorter way round.
float mixAngle(float a, float b, float t) {
    float delta = b - a;
    // Within half a turn the remainder is the difference itself (the quotient rounds to 0, a tie to
    // even 0 too): only key frames a turn or more apart pay for it.
    if (std::isfinite(delta) && std::fabs(delta) > kPi) {
        delta = std::remainder(delta, 2.0f * kPi);
    }
    return a + delta * t;
}
}  // namespace

BoneTransform BoneTransform::lerp(const BoneTransform& a, const BoneTransform& b, float t) {
    BoneTransform r;
    r.x = mix(a.x, b.x, t);
    r.y = mix(a.y, b.y, t);
    r.skewX = mixAngle(a.skewX, b.skewX, t);
    r.skewY = mixAngle(a.skewY, b.skewY, t);
    r.scaleX = mix(a.scaleX, b.scaleX, t);
    r.scaleY = mix(a.scaleY, b.scaleY, t);
    return r;
}

BoneTransform BoneTransform::combinedWith(const BoneTransform& frame) const {
    BoneTransform r;
    r.x = x + frame.x;
    r.y = y + frame.y;
    r.skewX = skewX + frame.skewX;
    r.skewY = skewY + frame.skewY;
    r.scaleX = scaleX * frame.scaleX;
    r.scaleY = scaleY * frame.scaleY;
    return r;
}

// In a y-up space the x axis (1, 0) turns to (cos kY, sin kY), the y axis (0, 1) to (sin kX, cos kX):
// with kY = -kX both turn clockwise by kX, the rotation the export tools write.
Affine2D Affine2D::fromBone(const BoneTransform& t) {
    Affine2D m;
    const float cosY = std::cos(t.skewY), sinY = std::sin(t.skewY);
    // A plain rotation (equal skews, as most key frames have) takes one sine and one cosine.
    const float cosX = t.skewX == t.skewY ? cosY : std::cos(t.skewX);
    const float sinX = t.skewX == t.skewY ? sinY : std::sin(t.skewX);
    m.a = t.scaleX * cosY;
    m.b = t.scaleX * sinY;
    m.c = t.scaleY * sinX;
    m.d = t.scaleY * cosX;
    m.tx = t.x;
    m.ty = t.y;
    return m;
}

Affine2D Affine2D::translation(float x, float y) {
    Affine2D m;
    m.tx = x;
    m.ty = y;
    return m;
}

Affine2D Affine2D::operator*(const Affine2D& o) const {
    Affine2D r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

Vec2 Affine2D::apply(const Vec2& p) const {
    return Vec2(a * p.x + c * p.y + tx, b * p.x + d * p.y + ty);
}

Mat4 Affine2D::toMat4() const {
    Mat4 m;
    m.m[0] = a;
    m.m[1] = b;
    m.m[4] = c;
    m.m[5] = d;
    m.m[12] = tx;
    m.m[13] = ty;
    return m;
}

}  // namespace cocos2d
