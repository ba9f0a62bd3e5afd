#pragma once

#include <cstdint>

namespace cocos2d {

/// A GL blend function pair (source and destination factors, GL enums).
struct BlendFunc {
    uint32_t src;
    uint32_t dst;

    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }

    /// GL_ONE, GL_ZERO.
    static const BlendFunc DISABLE;
    /// GL_ONE, GL_ONE_MINUS_SRC_ALPHA: for images with premultiplied alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    /// GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    /// GL_SRC_ALPHA, GL_ONE.
    static const BlendFunc ADDITIVE;

    /// Whether `value` (as read from a file) is a GL blend factor: a whole number naming one of GL's
    /// source or destination factors.
    static bool isFactor(double value);
};

}  // namespace cocos2d
