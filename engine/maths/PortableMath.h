#pragma once

#if !defined(__wasm__)
#include <xmmintrin.h>
#endif

// Every file that includes this one (Box2D's own, through our build of its b2_math.h, and the game's rules)
// must round each float operation to a float, as written: a build that breaks that would step the world
// differently on each system, so it stops here instead.
#if defined(__FAST_MATH__)
#error "the game's rules and Box2D are built without fast-math (the build adds -fno-fast-math)"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error \
    "floats must be evaluated as floats, with SSE2 arithmetic (-msse2 -mfpmath=sse), not in wider registers"
#endif

/// Single-precision maths that give the same bits on every system we build for.
///
/// Scope: the floating-point functions the simulation's state depends on, the game's own calls and
/// Box2D's (our build of Box2D has its maths mapped here). The C runtime's `sinf`, `cosf`, `atan2f` and
/// `expf` return different bits on different C runtimes and versions, so a game played from the same
/// pads would part ways between systems after a few frames. These functions are written in plain IEEE
/// single-precision arithmetic (additions, multiplications, divisions and conversions, each rounded to
/// nearest, in an order the source fixes) and call nothing in the runtime's maths library; the build
/// compiles them, the game and Box2D with SSE2 arithmetic, without fused multiply-add contraction and
/// without fast-math, so every compiler emits the same operations.
///
/// Accuracy against the true value, checked against a double-precision reference over dense sweeps:
/// - `sin`, `cos`: within 1 ulp for |x| <= 2^24 radians (about 16.7 million: body angles in the game stay
///   below a few thousand even in day-long games). Larger finite angles give the same bits everywhere,
///   but no accuracy is promised there.
/// - `atan2`: within 1 ulp for all finite and infinite arguments, with C's special cases (signed zeros,
///   infinities).
/// - `exp`: within 1 ulp where the result is a normal float, x in [-87.33, 88.72]; overflows to infinity
///   above, down to zero through subnormals below.
/// - `sqrt` and `floor` are exact (the square root is the IEEE operation itself).
/// NaN in gives NaN out. Drawing, particles and the armature do not feed the simulation and keep the
/// runtime's functions.
namespace PortableMath {

/// Sine of `x` radians.
float sin(float x);
/// Cosine of `x` radians.
float cos(float x);
/// Both at once, as `sin(x)` and `cos(x)` give them, for about the price of one.
void sinCos(float x, float& sine, float& cosine);
/// The angle of the point (x, y) in radians, in [-pi, pi]: C's `atan2f`.
float atan2(float y, float x);
/// e to the power `x`.
float exp(float x);
/// The correctly rounded square root; NaN for a negative `x`. The IEEE operation itself (SSE's sqrtss,
/// WebAssembly's f32.sqrt), inline: Box2D takes many.
inline float sqrt(float x) {
#if defined(__wasm__)
    return __builtin_sqrtf(x);
#else
    return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(x)));
#endif
}
/// The largest whole number not above `x`, keeping the sign of zero.
float floor(float x);

}  // namespace PortableMath
