// The portable maths against a double-precision reference (the C runtime's double functions, whose
// error is far below a float's ulp) over dense sweeps of the ranges the game and Box2D use, and C's
// special cases bit for bit.
#include "engine/maths/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kInf = std::numeric_limits<float>::infinity();

/// The spacing of floats at `v`: the ulp the error is counted in (subnormal spacing at the bottom).
double ulpAt(double v) {
    int e;
    std::frexp(std::fabs(v), &e);  // |v| = m * 2^e, m in [0.5, 1)
    return std::ldexp(1.0, std::max(e - 24, -149));
}

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

/// The worst error in ulps of `f` against `ref` over the inputs, with the input where it happened.
struct Worst {
    double ulps = 0.0;
    float x = 0.0f;
    float y = 0.0f;
};

void record(Worst& worst, float got, double ref, float x, float y = 0.0f) {
    const double e = got == ref ? 0.0 : std::fabs(static_cast<double>(got) - ref) / ulpAt(ref);
    if (!(e <= worst.ulps)) worst = {e, x, y};  // a NaN is the worst of all
}

std::string where(const Worst& w) {
    return std::to_string(w.ulps) + " ulp at x = " + std::to_string(w.x) + " (bits " +
           std::to_string(bitsOf(w.x)) + "), y = " + std::to_string(w.y);
}

/// Deterministic pseudo-random 32-bit words for the sampled sweeps.
struct Words {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 32);
    }
};

/// `count` evenly spaced floats from `low` to `high`.
std::vector<float> evenly(double low, double high, int count) {
    std::vector<float> xs;
    xs.reserve(count);
    for (int i = 0; i < count; ++i)
        xs.push_back(static_cast<float>(low + (high - low) * i / (count - 1)));
    return xs;
}

/// `perBinade` floats of random mantissa in every binade from 2^lowExp to 2^highExp, both signs.
std::vector<float> everyBinade(int lowExp, int highExp, int perBinade) {
    Words words;
    std::vector<float> xs;
    for (int e = lowExp; e < highExp; ++e)
        for (int i = 0; i < perBinade; ++i) {
            const float m = 1.0f + static_cast<float>(words.next() >> 9) * 0x1p-23f;
            const float x = std::ldexp(m, e);
            xs.push_back(x);
            xs.push_back(-x);
        }
    return xs;
}

/// The floats nearest k * pi/2 and their neighbours up to `spread` ulps away, for k = 1..kMax in steps
/// growing with k: where the reduction of an angle cancels most.
std::vector<float> nearHalfPiMultiples(double kMax, int spread) {
    std::vector<float> xs;
    for (double k = 1; k <= kMax; k = k < 4096 ? k + 1 : std::floor(k * 1.001) + 1) {
        float x = static_cast<float>(k * kPi / 2);
        for (int i = 0; i < spread; ++i)
            x = std::nextafter(x, 0.0f);
        for (int i = 0; i <= 2 * spread; ++i, x = std::nextafter(x, kInf)) {
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    return xs;
}

struct UnaryCase {
    const char* name;
    std::function<float(float)> ours;
    std::function<double(double)> reference;
    std::vector<float> inputs;
};

std::vector<UnaryCase> unaryCases() {
    const auto sin = [](float x) { return PortableMath::sin(x); };
    const auto cos = [](float x) { return PortableMath::cos(x); };
    const auto exp = [](float x) { return PortableMath::exp(x); };
    const auto dsin = [](double x) { return std::sin(x); };
    const auto dcos = [](double x) { return std::cos(x); };
    const auto dexp = [](double x) { return std::exp(x); };
    // Body angles, the cannons' and the docking directions' angles: a few hundred radians in a long
    // random game; the promise covers |x| <= 2^24.
    const std::vector<float> angles = evenly(-64 * kPi, 64 * kPi, 1 << 21);
    const std::vector<float> small = evenly(-kPi, kPi, 1 << 20);
    const std::vector<float> binades = everyBinade(-30, 24, 4096);
    const std::vector<float> nearZeros = nearHalfPiMultiples(0x1p24 / (kPi / 2), 3);
    const std::vector<float> exps = evenly(-87.33, 88.72, 1 << 21);
    const std::vector<float> expBinades = everyBinade(-30, 7, 8192);
    return {
        {"sin, evenly over +-64 pi", sin, dsin, angles},
        {"sin, evenly over +-pi", sin, dsin, small},
        {"sin, every binade to 2^24", sin, dsin, binades},
        {"sin, next to multiples of pi/2", sin, dsin, nearZeros},
        {"cos, evenly over +-64 pi", cos, dcos, angles},
        {"cos, evenly over +-pi", cos, dcos, small},
        {"cos, every binade to 2^24", cos, dcos, binades},
        {"cos, next to multiples of pi/2", cos, dcos, nearZeros},
        {"exp, evenly over the normal results", exp, dexp, exps},
        {"exp, every binade to 2^7", exp, dexp, expBinades},
    };
}

TEST(PortableMathAccuracy, SinCosAndExpWithinOneUlpOfTheDoubleReference) {
    for (const UnaryCase& c : unaryCases()) {
        Worst worst;
        for (const float x : c.inputs) {
            const double ref = c.reference(x);
            if (std::fabs(ref) > std::numeric_limits<float>::max()) continue;  // beyond 88.72 for exp
            record(worst, c.ours(x), ref, x);
        }
        EXPECT_LE(worst.ulps, 1.0) << c.name << ": " << where(worst);
        EXPECT_GT(c.inputs.size(), 100000u) << c.name;
    }
}

TEST(PortableMathAccuracy, Atan2WithinOneUlpOfTheDoubleReference) {
    struct Sweep {
        const char* name;
        std::vector<std::pair<float, float>> points;  // (y, x)
    };
    std::vector<Sweep> sweeps;
    // Every direction on the unit circle and on circles far apart in size, in all four quadrants.
    Sweep circle{"around circles of radius 2^-20 to 2^20", {}};
    for (int r = -20; r <= 20; r += 5)
        for (const float a : evenly(-kPi, kPi, 1 << 17))
            circle.points.push_back({std::ldexp(static_cast<float>(std::sin(a)), r),
                                     std::ldexp(static_cast<float>(std::cos(a)), r)});
    sweeps.push_back(std::move(circle));
    // Ratios near the breakpoints of the reduction and near 1, where an angle is near pi/4.
    Sweep ratios{"ratios in [0, 1] with x = 1 and x = -1", {}};
    for (const float t : evenly(0.0, 1.0, 1 << 20)) {
        ratios.points.push_back({t, 1.0f});
        ratios.points.push_back({-t, -1.0f});
        ratios.points.push_back({1.0f, t});
    }
    sweeps.push_back(std::move(ratios));
    // Sizes from subnormal to huge, against each other.
    Sweep sizes{"sizes from 2^-149 to 2^127 against each other", {}};
    const std::vector<float> mags = everyBinade(-149, 128, 24);
    for (size_t i = 0; i < mags.size(); i += 7)
        for (size_t j = 0; j < mags.size(); j += 13)
            sizes.points.push_back({mags[i], mags[j]});
    sweeps.push_back(std::move(sizes));

    for (const Sweep& s : sweeps) {
        Worst worst;
        for (const auto& [y, x] : s.points)
            record(worst, PortableMath::atan2(y, x), std::atan2(static_cast<double>(y), x), x, y);
        EXPECT_LE(worst.ulps, 1.0) << s.name << ": " << where(worst);
        EXPECT_GT(s.points.size(), 100000u) << s.name;
    }
}

TEST(PortableMathSpecialCases, MatchCBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float y, x;
    };
    // C's atan2 special cases: signed zeros on both sides, infinities, and the axes. The reference is the
    // double function's value rounded, the same on every C runtime.
    for (const Case c : {Case{0.0f, 1.0f}, {-0.0f, 1.0f}, {0.0f, -1.0f},  {-0.0f, -1.0f}, {0.0f, 0.0f},
                         {-0.0f, 0.0f},    {0.0f, -0.0f}, {-0.0f, -0.0f}, {1.0f, 0.0f},   {-1.0f, -0.0f},
                         {kInf, kInf},     {kInf, -kInf}, {-kInf, kInf},  {-kInf, -kInf}, {kInf, 1.0f},
                         {-kInf, -1.0f},   {1.0f, kInf},  {-1.0f, kInf},  {1.0f, -kInf},  {-1.0f, -kInf},
                         {big, tiny},      {tiny, big},   {-tiny, -big},  {big, big},     {tiny, tiny}})
        EXPECT_EQ(bitsOf(PortableMath::atan2(c.y, c.x)),
                  bitsOf(static_cast<float>(std::atan2(static_cast<double>(c.y), static_cast<double>(c.x)))))
            << c.y << ", " << c.x;
    EXPECT_TRUE(std::isnan(PortableMath::atan2(nan, 1.0f)));
    EXPECT_TRUE(std::isnan(PortableMath::atan2(1.0f, nan)));

    for (const float x : {nan, kInf, -kInf}) {
        EXPECT_TRUE(std::isnan(PortableMath::sin(x))) << x;
        EXPECT_TRUE(std::isnan(PortableMath::cos(x))) << x;
    }
    EXPECT_EQ(bitsOf(PortableMath::sin(-0.0f)), bitsOf(-0.0f));
    EXPECT_EQ(PortableMath::cos(0.0f), 1.0f);
    EXPECT_EQ(PortableMath::sin(tiny), tiny);

    EXPECT_TRUE(std::isnan(PortableMath::exp(nan)));
    EXPECT_EQ(PortableMath::exp(kInf), kInf);
    EXPECT_EQ(PortableMath::exp(-kInf), 0.0f);
    EXPECT_EQ(PortableMath::exp(0.0f), 1.0f);
    EXPECT_EQ(PortableMath::exp(88.8f), kInf);
    EXPECT_EQ(PortableMath::exp(-104.0f), 0.0f);
    EXPECT_EQ(PortableMath::exp(-103.0f), static_cast<float>(std::exp(-103.0)));  // a subnormal, rounded once

    EXPECT_TRUE(std::isnan(PortableMath::sqrt(-1.0f)));
    EXPECT_EQ(PortableMath::sqrt(kInf), kInf);
    EXPECT_EQ(bitsOf(PortableMath::sqrt(-0.0f)), bitsOf(-0.0f));
}

TEST(PortableMathExact, SqrtAndFloorAreTheCorrectlyRoundedValues) {
    // A float's square root rounded from the double one is the correctly rounded float (53 >= 2*24 + 2).
    for (const float x : everyBinade(-149, 128, 2048)) {
        const float a = std::fabs(x);
        ASSERT_EQ(PortableMath::sqrt(a), static_cast<float>(std::sqrt(static_cast<double>(a)))) << a;
    }
    std::vector<float> floors = evenly(-1000.25, 1000.25, 400001);
    for (const float x : everyBinade(-30, 40, 512))
        floors.push_back(x);
    for (const float x : {0.0f, -0.0f, 0.5f, -0.5f, -1.0f, 8388607.5f, -8388607.5f, 8388608.0f, -8388609.0f,
                          0x1p100f, -0x1p100f, kInf, -kInf})
        floors.push_back(x);
    for (const float x : floors)
        ASSERT_EQ(bitsOf(PortableMath::floor(x)), bitsOf(std::floor(x))) << x;
    EXPECT_TRUE(std::isnan(PortableMath::floor(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
