#include "engine/maths/PortableMath.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

// Every function works on floats only. Where one rounding too many would cost the last bit, a value is
// carried as an unevaluated sum hi + lo of two floats, built with the error-free sums and products below
// (Knuth's and Dekker's). They hold only if the compiler keeps each operation as written: no contraction
// into fused multiply-add and no reassociation, which the build guarantees.

namespace {

/// hi + lo with |lo| at most half an ulp of hi.
struct Pair {
    float hi;
    float lo;
};

uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

float fromBits(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool isNaN(float x) {
    return x != x;
}
float absOf(float x) {
    return fromBits(bitsOf(x) & 0x7FFFFFFFu);
}
/// |x| with the sign of `sign`.
float withSignOf(float x, float sign) {
    return fromBits((bitsOf(x) & 0x7FFFFFFFu) | (bitsOf(sign) & 0x80000000u));
}

/// a + b exactly, for any a and b.
Pair twoSum(float a, float b) {
    const float s = a + b;
    const float bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

/// a + b exactly, when |a| >= |b| or a is zero.
Pair fastTwoSum(float a, float b) {
    const float s = a + b;
    return {s, b - (s - a)};
}

/// x as a 12-bit high part and the rest, by clearing the low mantissa bits: exact, and unlike the
/// multiplication by 4097 it cannot overflow.
Pair split(float x) {
    const float hi = fromBits(bitsOf(x) & 0xFFFFF000u);
    return {hi, x - hi};
}

/// a * b exactly (Dekker), as long as neither the product nor its error leaves the normal range.
Pair twoProduct(float a, float b) {
    const float p = a * b;
    const Pair as = split(a);
    const Pair bs = split(b);
    return {p, ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo};
}

/// Rounds to the nearest whole number (ties to even) for |x| < 2^22.
float roundSmall(float x) {
    constexpr float kShift = 12582912.0f;  // 1.5 * 2^23: the sum's ulp is 1
    return (x + kShift) - kShift;
}

/// 2^k for k in -126..127, built from its bits.
float powerOfTwo(int k) {
    return fromBits(static_cast<uint32_t>(k + 127) << 23);
}

// pi / 2 as sums of floats. For the usual angles: three pieces ending at fixed bits (2^-11, 2^-23,
// 2^-35), so that k times each is exact for |k| <= 2^12, then two more of 24 bits; about 88 bits in all.
constexpr float kHalfPiShort1 = 0x1.922p+0f;
constexpr float kHalfPiShort2 = -0x1.28p-18f;
constexpr float kHalfPiShort3 = -0x1.778p-25f;
constexpr float kHalfPiShort4 = 0x1.68c234p-39f;
constexpr float kHalfPiShort5 = 0x1.898cc6p-64f;
// For larger angles: four pieces of 24 bits each (about 103 bits), multiplied exactly in pairs.
constexpr float kHalfPi1 = 0x1.921fb6p+0f;
constexpr float kHalfPi2 = -0x1.777a5cp-25f;
constexpr float kHalfPi3 = -0x1.ee59dap-50f;
constexpr float kHalfPi4 = 0x1.98a2e0p-77f;
constexpr float kTwoOverPi = 0x1.45f306p-1f;
constexpr float kQuarterPi = 0x1.921fb6p-1f;

/// x - k * pi/2 as a pair, for a whole k with |k| <= 2^12 within one of x * 2/pi.
Pair reduceShort(float x, float k) {
    // The first two differences are exact: x lies within a factor of two of k * pi/2, and the second is
    // a multiple of 2^-23 (or of x's ulp) below 1. The third is taken with its error, which is exact too:
    // t is the larger, or else the two are so close that the difference is exact. Where the remainder is
    // tiny, lo may come near hi, which the kernels allow for.
    const float t = (x - k * kHalfPiShort1) - k * kHalfPiShort2;
    const Pair s = fastTwoSum(t, -k * kHalfPiShort3);
    return {s.hi, s.lo - k * (kHalfPiShort4 + kHalfPiShort5)};
}

/// The same for any whole k, with the products taken exactly in pairs.
[[gnu::noinline]] Pair reduceLong(float x, float k) {
    const Pair p1 = twoProduct(k, kHalfPi1);
    const Pair p2 = twoProduct(k, kHalfPi2);
    const Pair p3 = twoProduct(k, kHalfPi3);
    float s = x - p1.hi;  // exact: x lies within a factor of two of k * pi/2
    float err = 0.0f;
    for (const float term : {-p1.lo, -p2.hi, -p2.lo, -p3.hi, -p3.lo, -k * kHalfPi4}) {
        const Pair t = twoSum(s, term);
        s = t.hi;
        err += t.lo;
    }
    return fastTwoSum(s, err);
}

/// x - k * pi/2 as a pair with |result| <= pi/4 (a hair more from rounding), k whole; `quadrant` is k mod
/// 4. The differences cancel exactly where the remainder is small, so it keeps well over 24 good bits for
/// every |x| <= 2^24, and the same bits on every system beyond.
Pair reduceHalfPi(float x, int& quadrant) {
    if (absOf(x) <= kQuarterPi) {
        quadrant = 0;
        return {x, 0.0f};
    }
    const float scaled = x * kTwoOverPi;
    if (absOf(scaled) < 4096.0f) {
        const float k = roundSmall(scaled);
        quadrant = static_cast<int>(k) & 3;
        return reduceShort(x, k);
    }
    // Here the product's rounding (and, from 2^22 up, the rounding to an even k) may put k up to two off
    // the nearest whole number: each step takes it one nearer, until the remainder is within pi/4.
    float k = scaled;  // 2^23 and above: whole already
    if (absOf(scaled) < 4194304.0f) {
        k = roundSmall(scaled);
    } else if (absOf(scaled) < 8388608.0f) {
        k = 2.0f * roundSmall(0.5f * scaled);
    }
    Pair r = reduceLong(x, k);
    for (int step = 0; step < 3 && (r.hi > kQuarterPi || r.hi < -kQuarterPi); ++step) {
        k += r.hi > 0.0f ? 1.0f : -1.0f;
        r = reduceLong(x, k);
    }
    quadrant = absOf(k) < 0x1p62f ? static_cast<int>(static_cast<int64_t>(k) & 3) : 0;
    return r;
}

/// sin(r.hi + r.lo) for |r| <= pi/4: r + r^3 * P(r^2), P of degree 2 fitted to within 2^-28 of sin over
/// the interval (near-minimax, by reweighted least squares). The terms go in pairs (Estrin's scheme), a
/// shorter chain of dependent operations than Horner's for the same accuracy in these small terms; the
/// angles' sines and cosines are much of Box2D's step.
float sinKernel(Pair r) {
    const float z = r.hi * r.hi;
    const float p = (-0x1.555546p-3f + z * 0x1.11073ap-7f) + (z * z) * -0x1.9943e0p-13f;
    // sin(hi + lo) = sin(hi) + lo * cos(hi), and cos(hi) = 1 - z/2 to well within what lo needs.
    return r.hi + ((r.hi * z) * p + r.lo * (1.0f - 0.5f * z));
}

/// cos(r.hi + r.lo) for |r| <= pi/4: 1 - r^2/2 + r^4 * Q(r^2), Q of degree 2 fitted to within 2^-33 of
/// cos. r^2 is taken exactly and 1 - r^2/2 with its rounding error, so only the last addition rounds much.
float cosKernel(Pair r) {
    const Pair z = twoProduct(r.hi, r.hi);
    const Pair w = fastTwoSum(1.0f, -0.5f * z.hi);
    const float z2 = z.hi * z.hi;
    const float q = z2 * ((0x1.55554ap-5f + z.hi * -0x1.6c0c34p-10f) + z2 * 0x1.99eb9cp-16f);
    // cos(hi + lo) = cos(hi) - lo * sin(hi), with sin(hi) = hi to well within what lo needs.
    return w.hi + (w.lo - 0.5f * z.lo - r.hi * r.lo + q);
}

// atan(c) for c = 0, 1/4, 1/2, 3/4 and 1, each as a pair.
constexpr Pair kAtanOf[5] = {{0.0f, 0.0f},
                             {0x1.f5b760p-3f, -0x1.b4dfc8p-29f},
                             {0x1.dac670p-2f, 0x1.586ed4p-28f},
                             {0x1.4978fap-1f, 0x1.934f70p-28f},
                             {0x1.921fb6p-1f, -0x1.777a5cp-26f}};
constexpr Pair kHalfPi = {kHalfPi1, kHalfPi2};
constexpr Pair kPi = {0x1.921fb6p+1f, -0x1.777a5cp-24f};

/// c - p as a pair, both pairs.
Pair minus(Pair c, Pair p) {
    const Pair s = twoSum(c.hi, -p.hi);
    return fastTwoSum(s.hi, s.lo + (c.lo - p.lo));
}

/// atan(n / d) for 0 <= n <= d, d > 0 finite, as a pair.
Pair atanOfRatio(float n, float d) {
    // t = n / d as a pair: the remainder n - th * d is exact.
    const float th = n / d;
    const Pair back = twoProduct(th, d);
    const float tl = ((n - back.hi) - back.lo) / d;
    // atan(t) = atan(c) + atan(u), u = (t - c) / (1 + c t), with c the nearest quarter: |u| <= 1/8.
    const int i = static_cast<int>(roundSmall(th * 4.0f));
    const float c = static_cast<float>(i) * 0.25f;
    const Pair num = fastTwoSum(th - c, tl);  // th - c is exact: th lies within a factor of two of c
    const Pair ct = twoProduct(c, th);
    const Pair den1 = fastTwoSum(1.0f, ct.hi);
    const Pair den = fastTwoSum(den1.hi, den1.lo + (ct.lo + c * tl));
    const float uh = num.hi / den.hi;
    const Pair uden = twoProduct(uh, den.hi);
    const float ul = (((num.hi - uden.hi) - uden.lo) + num.lo - uh * den.lo) / den.hi;
    // atan(u) = u + u^3 * P(u^2) with the Taylor polynomial up to u^15: remainder below 2^-48 of u.
    const float z = uh * uh;
    const float p =
        z * (-1.0f / 3.0f +
             z * (1.0f / 5.0f +
                  z * (-1.0f / 7.0f +
                       z * (1.0f / 9.0f + z * (-1.0f / 11.0f + z * (1.0f / 13.0f + z * (-1.0f / 15.0f)))))));
    const Pair a = twoSum(kAtanOf[i].hi, uh);
    return fastTwoSum(a.hi, a.lo + (kAtanOf[i].lo + (ul * (1.0f - z) + uh * p)));
}

}  // namespace

namespace PortableMath {

void sinCos(float x, float& sine, float& cosine) {
    if (absOf(x) < 0x1p-12f) {  // x^3/6 and x^2/2 are below half an ulp; keeps the sign of -0
        sine = x;
        cosine = 1.0f;
        return;
    }
    if (!(absOf(x) < kInfinity)) {
        sine = cosine = x - x;  // NaN
        return;
    }
    int quadrant;
    const Pair r = reduceHalfPi(x, quadrant);
    const uint32_t s = bitsOf(sinKernel(r));
    const uint32_t c = bitsOf(cosKernel(r));
    // Quadrant q turns (sin r, cos r) by q quarter turns: odd ones swap the two, and the signs follow.
    // Chosen with masks rather than branches, which the bodies' angles would keep mispredicting.
    const uint32_t swap = 0u - static_cast<uint32_t>(quadrant & 1);
    const uint32_t sineSign = static_cast<uint32_t>(quadrant & 2) << 30;
    const uint32_t cosineSign = static_cast<uint32_t>((quadrant + 1) & 2) << 30;
    sine = fromBits(((s & ~swap) | (c & swap)) ^ sineSign);
    cosine = fromBits(((c & ~swap) | (s & swap)) ^ cosineSign);
}

float sin(float x) {
    float s, c;
    sinCos(x, s, c);
    return s;
}

float cos(float x) {
    float s, c;
    sinCos(x, s, c);
    return c;
}

float atan2(float y, float x) {
    if (isNaN(x) || isNaN(y)) return x + y;
    const float ax = absOf(x);
    const float ay = absOf(y);
    const bool xNegative = (bitsOf(x) & 0x80000000u) != 0;  // -0 counts as negative, as in C
    Pair a;
    if (ay == 0.0f) {
        a = xNegative ? kPi : Pair{0.0f, 0.0f};
    } else if (ax == kInfinity || ay == kInfinity) {
        if (ax == kInfinity && ay == kInfinity) {
            a = xNegative ? Pair{0x1.2d97c8p+1f, -0x1.99bc5cp-28f} : kAtanOf[4];  // 3pi/4 or pi/4
        } else if (ay == kInfinity) {
            a = kHalfPi;
        } else {
            a = xNegative ? kPi : Pair{0.0f, 0.0f};
        }
    } else if (ax == 0.0f) {
        a = kHalfPi;
    } else {
        // Scale both by a power of two when one is so large or so small that the exact products of the
        // division's remainder would leave the normal range; the ratio does not change.
        float n = ay < ax ? ay : ax;
        float d = ay < ax ? ax : ay;
        if (d > 0x1p100f) {
            n *= 0x1p-100f;
            d *= 0x1p-100f;
        } else if (d < 0x1p-60f) {
            n *= 0x1p90f;
            d *= 0x1p90f;
        }
        a = n < d * 0x1p-40f ? Pair{n / d, 0.0f} : atanOfRatio(n, d);  // atan(t) = t below 2^-40
        if (ay > ax) a = minus(kHalfPi, a);
        if (xNegative) a = minus(kPi, a);
    }
    return withSignOf(a.hi + a.lo, y);
}

float exp(float x) {
    if (isNaN(x)) return x + x;
    if (x > 89.0f) return kInfinity;
    if (x < -104.0f) return 0.0f;
    // x = k ln2 + r with |r| <= ln2/2 (a little more after rounding), r as a pair.
    constexpr float kLn2a = 0x1.62e430p-1f, kLn2b = -0x1.05c610p-29f, kLn2c = -0x1.950d88p-54f;
    const float k = roundSmall(x * 0x1.715476p+0f);
    const Pair p1 = twoProduct(k, kLn2a);
    const Pair p2 = twoProduct(k, kLn2b);
    float s = x - p1.hi;  // exact: x lies within a factor of two of k ln2 (or k is 0)
    float err = 0.0f;
    for (const float term : {-p1.lo, -p2.hi, -p2.lo, -k * kLn2c}) {
        const Pair t = twoSum(s, term);
        s = t.hi;
        err += t.lo;
    }
    const Pair r = fastTwoSum(s, err);
    // e^r = 1 + r + r^2 * P(r), P the Taylor polynomial up to r^9: remainder below 2^-37.
    const float z = r.hi * r.hi;
    const float h = r.hi;
    const float p =
        0.5f + h * (1.0f / 6.0f +
                    h * (1.0f / 24.0f +
                         h * (1.0f / 120.0f +
                              h * (1.0f / 720.0f +
                                   h * (1.0f / 5040.0f + h * (1.0f / 40320.0f + h * (1.0f / 362880.0f)))))));
    const Pair one = fastTwoSum(1.0f, r.hi);
    // e^(hi + lo) = e^hi (1 + lo), and e^hi = 1 + hi to well within what lo needs.
    const float m = one.hi + (one.lo + (r.lo + r.lo * h + z * p));
    const int e = static_cast<int>(k);
    if (e > 127) return m * 2.0f * powerOfTwo(e - 1);
    if (e < -126) return (m * powerOfTwo(e + 64)) * 0x1p-64f;  // one rounding, into the subnormals
    return m * powerOfTwo(e);
}

float floor(float x) {
    // 2^23 and above (and NaN, infinities) are whole already.
    if (!(absOf(x) < 8388608.0f)) return x;
    const float t = static_cast<float>(static_cast<int32_t>(x));  // toward zero
    if (t == x) return x;                                         // keeps -0
    return t > x ? t - 1.0f : t;
}

}  // namespace PortableMath
