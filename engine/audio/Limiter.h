#pragma once

#include <cstdint>

namespace cocos2d {

/// A peak limiter for the master of a 16-bit stereo mix: no sample leaves it above the ceiling.
///
/// Scope: both sides share one gain (the stereo image stays put); the gain drops at once to what the
/// loudest side of a sample frame needs and recovers towards 1 exponentially (`releaseFrames` sample
/// frames to cover about 63 % of the way). No look-ahead: a sample is never delayed. Input is the sum of
/// the voices before any clipping, as 32-bit integers on the 16-bit scale.
class Limiter {
public:
    /// `ceiling` as a fraction of full scale (0.891: -1 dBFS).
    explicit Limiter(float ceiling = 0.891f, int releaseFrames = 4410);

    /// Limits `frames` interleaved stereo sample frames of `in` into `out` (which may be the same memory
    /// only when both are int16: see processInPlace).
    void process(const int32_t* in, int16_t* out, int frames);
    /// The same on a mix already in 16 bits (a device mix that was summed with clipping).
    void processInPlace(int16_t* samples, int frames);

    /// Multiplies the input by `gain` before limiting it (a make-up gain for a mix whose voices are set
    /// low); 1 unless set.
    void setInputGain(float gain) { _inputGain = gain > 0.0f ? gain : 1.0f; }
    float inputGain() const { return _inputGain; }

    /// The gain applied to the last sample frame, 0..1.
    float gain() const { return _gain; }
    /// The largest sample value it lets through.
    int ceilingValue() const { return _ceilingValue; }
    void reset() { _gain = 1.0f; }

private:
    float limitFrame(float left, float right);

    float _ceiling;
    int _ceilingValue;
    float _release;
    float _gain = 1.0f;
    float _inputGain = 1.0f;
};

}  // namespace cocos2d
