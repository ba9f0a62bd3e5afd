#include "tests/support/Loudness.h"

#include <cmath>

namespace testsupport {

namespace {

constexpr double kPi = 3.14159265358979323846;

/// One biquad section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The K-weighting's two stages, from their analogue prototypes for any sample rate: a high shelf of
// about +4 dB over 1.7 kHz (the head's effect) and a high-pass at 38 Hz.
Biquad shelf(int rate) {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad highPass(int rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double loudnessOf(double meanSquare) {
    return -0.691 + 10.0 * std::log10(meanSquare);
}

}  // namespace

double integratedLoudness(const std::vector<int16_t>& stereo, int rate) {
    const size_t frames = stereo.size() / 2;
    // The weighted signal's power per sample frame, both channels summed (their weights are 1).
    std::vector<double> power(frames, 0.0);
    for (int channel = 0; channel < 2; ++channel) {
        Biquad a = shelf(rate), b = highPass(rate);
        for (size_t i = 0; i < frames; ++i) {
            const double y = b.run(a.run(stereo[2 * i + channel] / 32768.0));
            power[i] += y * y;
        }
    }
    // 400 ms blocks every 100 ms.
    const size_t block = static_cast<size_t>(rate) * 4 / 10, hop = static_cast<size_t>(rate) / 10;
    std::vector<double> blocks;
    for (size_t start = 0; start + block <= frames; start += hop) {
        double sum = 0.0;
        for (size_t i = start; i < start + block; ++i)
            sum += power[i];
        blocks.push_back(sum / static_cast<double>(block));
    }
    auto gatedMean = [&](double gate) {
        double sum = 0.0;
        int count = 0;
        for (double z : blocks)
            if (z > 0.0 && loudnessOf(z) > gate) sum += z, ++count;
        return count ? sum / count : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0.0) return -70.0;
    const double relative = gatedMean(loudnessOf(absolute) - 10.0);
    return relative > 0.0 ? loudnessOf(relative) : -70.0;
}

}  // namespace testsupport
