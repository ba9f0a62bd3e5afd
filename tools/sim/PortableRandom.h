#pragma once

#include <cmath>
#include <cstdint>
#include <random>

/// Uniform draws from a 64-bit Mersenne twister (or another engine of all 64 bits) that come out the
/// same with every C++ library.
///
/// Scope: std::mt19937_64 is the same everywhere, but std::uniform_int_distribution and
/// std::uniform_real_distribution are each library's own: the browser build's libc++ turns the same
/// generator's numbers into other pads than GCC's libstdc++ on Linux and Windows. These functions are
/// libstdc++'s ways written out (so the simulator's seeds play as they always did there): a whole number
/// by Lemire's multiply-and-shift with rejection, a real one from a single draw scaled by 2^-64.
namespace PortableRandom {

/// A whole number in [lo, hi] (lo <= hi), as std::uniform_int_distribution<int>(lo, hi)(rng) gives it
/// with libstdc++.
template <typename Engine>
int between(Engine& rng, int lo, int hi) {
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    unsigned __int128 product = static_cast<unsigned __int128>(rng()) * range;
    uint64_t low = static_cast<uint64_t>(product);
    if (low < range) {
        const uint64_t threshold = -range % range;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(rng()) * range;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(product >> 64));
}

/// A number in [0, 1), as std::generate_canonical gives it with libstdc++ (one draw is enough for a
/// double's or a float's digits).
template <typename Float, typename Engine>
Float canonical(Engine& rng) {
    const Float value = static_cast<Float>(rng()) / static_cast<Float>(18446744073709551616.0L);
    return value >= Float(1) ? std::nextafter(Float(1), Float(0)) : value;
}

/// A number in [lo, hi), as std::uniform_real_distribution<Float>(lo, hi)(rng) gives it with libstdc++.
template <typename Float, typename Engine>
Float uniform(Engine& rng, Float lo, Float hi) {
    return canonical<Float>(rng) * (hi - lo) + lo;
}

}  // namespace PortableRandom
