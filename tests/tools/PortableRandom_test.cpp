// The simulator's random pads draw through PortableRandom, so a seed plays the same pads with every C++
// library. On Linux (GCC's libstdc++, with which every seed's traces were made) its draws must be the
// standard distributions' own, number for number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "tools/sim/PortableRandom.h"

namespace {

// An engine whose every number is its largest: 2^64 - 1 rounds up to 2^64 as a double or a float, which
// would make 1.
struct Largest {
    using result_type = uint64_t;
    static constexpr uint64_t min() { return 0; }
    static constexpr uint64_t max() { return ~uint64_t(0); }
    uint64_t operator()() { return max(); }
};

TEST(PortableRandomTest, WholeNumbersAreTheStandardDistributionsForEveryRangeTheSimulatorDraws) {
    struct Range {
        int lo, hi;
    };
    // The pads' and the faults' ranges, and the edges: one value, the whole of int.
    const Range ranges[] = {{1, 600},        {60, 200},    {0, 255},
                            {-32768, 32767}, {1000, 5000}, {0, 0},
                            {-5, -5},        {0, 1},       {-2147483647 - 1, 2147483647},
                            {7, 8}};
    for (const Range& r : ranges) {
        std::mt19937_64 ours(7), theirs(7);
        for (int i = 0; i < 20000; ++i) {
            const int a = PortableRandom::between(ours, r.lo, r.hi);
            const int b = std::uniform_int_distribution<int>(r.lo, r.hi)(theirs);
            ASSERT_EQ(a, b) << "draw " << i << " in [" << r.lo << ", " << r.hi << "]";
        }
        EXPECT_EQ(ours(), theirs()) << "both must have taken as many numbers from the generator";
    }
}

TEST(PortableRandomTest, RealNumbersAreTheStandardDistributionsForDoublesAndFloats) {
    std::mt19937_64 ours(3), theirs(3);
    for (int i = 0; i < 20000; ++i) {
        const double a = PortableRandom::uniform(ours, 0.0, 1.0);
        const double b = std::uniform_real_distribution<double>(0.0, 1.0)(theirs);
        ASSERT_EQ(a, b) << "draw " << i << " in [0, 1)";
        const float c = PortableRandom::uniform(ours, 5.0f, 10.0f);
        const float d = std::uniform_real_distribution<float>(5.0f, 10.0f)(theirs);
        ASSERT_EQ(c, d) << "draw " << i << " in [5, 10)";
    }
}

TEST(PortableRandomTest, TheLargestNumberOfTheGeneratorDrawsJustBelowOne) {
    Largest largest;
    EXPECT_EQ(PortableRandom::canonical<double>(largest), std::nextafter(1.0, 0.0));
    EXPECT_EQ(PortableRandom::canonical<double>(largest), (std::generate_canonical<double, 53>(largest)));
    EXPECT_EQ(PortableRandom::canonical<float>(largest), std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(PortableRandom::canonical<float>(largest), (std::generate_canonical<float, 24>(largest)));
}

}  // namespace
