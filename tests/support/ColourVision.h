#pragma once

// Colour difference as people see it, for tests of the game's colour tables: CIELAB under D65, the
// CIEDE2000 difference of two colours, and colour-vision deficiencies simulated with the matrices of
// Machado, Oliveira and Fernandes (2009) at severity 1.0, applied to linear sRGB.

#include "engine/base/Color.h"

namespace testsupport {

struct Lab {
    double L, a, b;
};

/// An sRGB colour, channels 0..255 (not rounded), as most displays show it.
struct Rgb {
    double r, g, b;
};

enum class Vision { Normal, Deuteranopia, Protanopia, Tritanopia };
constexpr Vision kVisions[] = {Vision::Normal, Vision::Deuteranopia, Vision::Protanopia, Vision::Tritanopia};
const char* nameOf(Vision vision);

/// The colour as someone with `vision` sees it, still in sRGB (clamped to the gamut).
Rgb seenWith(const cocos2d::Color3B& colour, Vision vision);
/// CIELAB of an sRGB colour, D65 white.
Lab labOf(const Rgb& colour);
/// The CIEDE2000 difference (kL = kC = kH = 1).
double deltaE2000(const Lab& a, const Lab& b);
/// The difference of two sRGB colours as someone with `vision` sees them.
double deltaE2000(const cocos2d::Color3B& a, const cocos2d::Color3B& b, Vision vision);

}  // namespace testsupport
