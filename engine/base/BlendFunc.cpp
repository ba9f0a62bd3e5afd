/*
 * Defines the preset blend pairs and checks whether a number read as a double is one of the GL
 * blend factors listed in the switch.
 */
#include "engine/base/BlendFunc.h"

#include <cmath>

#include "engine/platform/GL.h"

namespace cocos2d {

const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
const BlendFunc BlendFunc::ADDITIVE = {GL_SRC_ALPHA, GL_ONE};

// The range test is negated so that NaN, which fails every ordered comparison, is rejected too.
// 770.5 falls to the floor test, while 770.0 reaches the switch and matches GL_SRC_ALPHA. A new
// factor needs its own case here.
bool BlendFunc::isFactor(double value) {
    // Only a whole number in GL's enum range can name a factor; anything else must not reach a cast.
    if (!(value >= 0.0 && value <= 65535.0) || value != std::floor(value)) return false;
    switch (static_cast<int>(value)) {
        case GL_ZERO:
        case GL_ONE:
        case GL_SRC_COLOR:
        case GL_ONE_MINUS_SRC_COLOR:
        case GL_SRC_ALPHA:
        case GL_ONE_MINUS_SRC_ALPHA:
        case GL_DST_ALPHA:
        case GL_ONE_MINUS_DST_ALPHA:
        case GL_DST_COLOR:
        case GL_ONE_MINUS_DST_COLOR:
        case GL_SRC_ALPHA_SATURATE:
        case GL_CONSTANT_COLOR:
        case GL_ONE_MINUS_CONSTANT_COLOR:
        case GL_CONSTANT_ALPHA:
        case GL_ONE_MINUS_CONSTANT_ALPHA:
            return true;
        default:
            return false;
    }
}

}  // namespace cocos2d
