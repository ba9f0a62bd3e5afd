/*
 * Scales each stereo frame by one gain shared by both sides; the gain persists between calls, so
 * consecutive blocks of a stream join without a jump in level.
 */
#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace cocos2d {

// A ceiling of 0.01 gives 327.67, floored to 327 so that rounding a clamped sample cannot reach
// 328.
Limiter::Limiter(float ceiling, int releaseFrames)
    : _ceiling(std::clamp(ceiling, 0.01f, 1.0f) * 32767.0f),
      _ceilingValue(static_cast<int>(std::floor(_ceiling))),
      _release(1.0f - std::exp(-1.0f / static_cast<float>(std::max(1, releaseFrames)))) {}

float Limiter::limitFrame(float left, float right) {
    // Recovery comes before the peak test, so the raised gain is still checked against this frame.
    _gain += (1.0f - _gain) * _release;
    const float peak = std::max(std::fabs(left), std::fabs(right));
    // Silence never divides by zero, as the ceiling is positive; a peak of 40000 under 29195 gives
    // about 0.73.
    if (peak * _gain > _ceiling) _gain = _ceiling / peak;
    return _gain;
}

void Limiter::process(const int32_t* in, int16_t* out, int frames) {
    const float top = static_cast<float>(_ceilingValue);
    for (int i = 0; i < frames; ++i) {
        const float l = static_cast<float>(in[2 * i]) * _inputGain,
                    r = static_cast<float>(in[2 * i + 1]) * _inputGain;
        const float g = limitFrame(l, r);
        // Rounding cannot pass the ceiling: the values are clamped to it.
        out[2 * i] = static_cast<int16_t>(std::lround(std::clamp(l * g, -top, top)));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(r * g, -top, top)));
    }
}

void Limiter::processInPlace(int16_t* samples, int frames) {
    const float top = static_cast<float>(_ceilingValue);
    for (int i = 0; i < frames; ++i) {
        // Both sides are read before either is overwritten, since the gain needs the pair.
        const float l = samples[2 * i] * _inputGain, r = samples[2 * i + 1] * _inputGain;
        const float g = limitFrame(l, r);
        samples[2 * i] = static_cast<int16_t>(std::lround(std::clamp(l * g, -top, top)));
        samples[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(r * g, -top, top)));
    }
}

}  // namespace cocos2d
