/*
 * Turns linear tween progress into eased progress for a chosen curve. ease settles both ends
 * first, so the formulas in its switch run only for t strictly between 0 and 1. The power, bounce
 * and bezier curves share the helpers, while the others are written out in their cases. Results
 * may leave 0..1 on the way, as the back and elastic curves do, so a caller must cope with values
 * outside that range.
 */
#include "engine/armature/TweenFunction.h"

#include <algorithm>
#include <cmath>

namespace cocos2d {

namespace {

constexpr float kPi = 3.14159265358979f;
/// The overshoot of the back curves (about 10 %).
constexpr float kBack = 1.70158f;

float powerIn(float t, float n) {
    return std::pow(t, n);
}
// powerIn turned about the centre: with n = 2, t = 0.5 gives 1 - 0.25 = 0.75.
float powerOut(float t, float n) {
    return 1.0f - std::pow(1.0f - t, n);
}
float powerInOut(float t, float n) {
    // The factor 2^(n-1) makes the halves meet at 0.5: for n = 3, 4 * 0.125 = 0.5 from the left
    // and 1 - 1 * 0.5 from the right.
    return t < 0.5f ? std::pow(2.0f, n - 1.0f) * std::pow(t, n) : 1.0f - std::pow(2.0f - 2.0f * t, n) * 0.5f;
}

float bounceOut(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

/// The cubic bezier (0,0) (x1,y1) (x2,y2) (1,1) at the parameter whose x is `t`: x(u) rises with u for
/// inner x within 0..1, so bisection finds u.
float bezier(const float* p, float t) {
    // One coordinate of the curve; the start point's term is left out because it is 0, and the end
    // point's is plain u cubed.
    auto curve = [](float a, float b, float u) {
        const float v = 1.0f - u;
        return 3.0f * v * v * u * a + 3.0f * v * u * u * b + u * u * u;
    };
    float lo = 0.0f, hi = 1.0f, u = t;
    // The fixed count always ends, and 40 halvings go past float precision. With inner x values
    // outside 0..1, x(u) may cross t more than once, and the search settles on one crossing.
    for (int i = 0; i < 40; ++i) {
        u = 0.5f * (lo + hi);
        if (curve(p[0], p[2], u) < t)
            lo = u;
        else
            hi = u;
    }
    return curve(p[1], p[3], u);
}

}  // namespace

float TweenFunction::ease(TweenEasing easing, float t, const float* params) {
    // Negated so that NaN, which fails every comparison, also returns 0.
    if (!(t > 0.0f)) return 0.0f;
    // Pins the end exactly: the EXPO_OUT formula alone would stop at 1 - 2^-10, about 0.999.
    if (t >= 1.0f) return 1.0f;
    switch (easing) {
        case TweenEasing::CUSTOM:
            // params must hold four floats in the order x1, y1, x2, y2; null falls back to linear.
            return params ? bezier(params, t) : t;
        case TweenEasing::LINEAR:
            return t;
        case TweenEasing::SINE_IN:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case TweenEasing::SINE_OUT:
            return std::sin(t * kPi * 0.5f);
        case TweenEasing::SINE_IN_OUT:
            return 0.5f * (1.0f - std::cos(kPi * t));
        case TweenEasing::QUAD_IN:
            return powerIn(t, 2);
        case TweenEasing::QUAD_OUT:
            return powerOut(t, 2);
        case TweenEasing::QUAD_IN_OUT:
            return powerInOut(t, 2);
        case TweenEasing::CUBIC_IN:
            return powerIn(t, 3);
        case TweenEasing::CUBIC_OUT:
            return powerOut(t, 3);
        case TweenEasing::CUBIC_IN_OUT:
            return powerInOut(t, 3);
        case TweenEasing::QUART_IN:
            return powerIn(t, 4);
        case TweenEasing::QUART_OUT:
            return powerOut(t, 4);
        case TweenEasing::QUART_IN_OUT:
            return powerInOut(t, 4);
        case TweenEasing::QUINT_IN:
            return powerIn(t, 5);
        case TweenEasing::QUINT_OUT:
            return powerOut(t, 5);
        case TweenEasing::QUINT_IN_OUT:
            return powerInOut(t, 5);
        case TweenEasing::EXPO_IN:
            return std::pow(2.0f, 10.0f * (t - 1.0f));
        case TweenEasing::EXPO_OUT:
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case TweenEasing::EXPO_IN_OUT:
            return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
        case TweenEasing::CIRC_IN:
            return 1.0f - std::sqrt(1.0f - t * t);
        case TweenEasing::CIRC_OUT:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case TweenEasing::CIRC_IN_OUT:
            return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t))
                            : 0.5f * (std::sqrt(1.0f - (2.0f * t - 2.0f) * (2.0f * t - 2.0f)) + 1.0f);
        case TweenEasing::ELASTIC_IN: {
            const float period = 0.3f;
            // The quarter-period shift puts the sine at -1 when t reaches 1, so the negated
            // product arrives at exactly the target.
            return -std::pow(2.0f, 10.0f * (t - 1.0f)) *
                   std::sin((t - 1.0f - period / 4.0f) * 2.0f * kPi / period);
        }
        case TweenEasing::ELASTIC_OUT: {
            const float period = 0.3f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t - period / 4.0f) * 2.0f * kPi / period) + 1.0f;
        }
        case TweenEasing::ELASTIC_IN_OUT: {
            const float period = 0.45f;
            const float u = 2.0f * t - 1.0f;
            // At u = 0 the wave is -1, so both branches give 0.5 and join without a jump.
            const float wave = std::sin((u - period / 4.0f) * 2.0f * kPi / period);
            return u < 0.0f ? -0.5f * std::pow(2.0f, 10.0f * u) * wave
                            : 0.5f * std::pow(2.0f, -10.0f * u) * wave + 1.0f;
        }
        case TweenEasing::BACK_IN:
            // Dips below 0 before rising: t = 0.5 gives 0.25 * (1.351 - 1.702), about -0.088.
            return t * t * ((kBack + 1.0f) * t - kBack);
        case TweenEasing::BACK_OUT: {
            const float u = t - 1.0f;
            return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
        }
        case TweenEasing::BACK_IN_OUT: {
            // Each half is drawn at half height, so the larger constant keeps the overshoot near
            // 10 %: a dip of about 0.2 is halved to 0.1.
            const float s = kBack * 1.525f;
            float u = 2.0f * t;
            if (u < 1.0f) return 0.5f * u * u * ((s + 1.0f) * u - s);
            u -= 2.0f;
            return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
        }
        case TweenEasing::BOUNCE_IN:
            return 1.0f - bounceOut(1.0f - t);
        case TweenEasing::BOUNCE_OUT:
            return bounceOut(t);
        case TweenEasing::BOUNCE_IN_OUT:
            return t < 0.5f ? 0.5f * (1.0f - bounceOut(1.0f - 2.0f * t))
                            : 0.5f * bounceOut(2.0f * t - 1.0f) + 0.5f;
    }
    // Reached only by a value with no case above, which then tweens linearly.
    return t;
}

}  // namespace cocos2d
