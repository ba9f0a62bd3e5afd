/*
 * Plain colour values in three forms: bytes without alpha, bytes with alpha, and floats with
 * alpha. They share no conversions, so code that moves between them must rescale the channels and
 * supply an alpha itself.
 */
#pragma once

#include <cstdint>

namespace cocos2d {

using GLubyte = uint8_t;

/// An opaque colour, 0..255 per channel.
struct Color3B {
    // A default colour is black.
    GLubyte r = 0, g = 0, b = 0;
    constexpr Color3B() = default;
    constexpr Color3B(GLubyte r_, GLubyte g_, GLubyte b_) : r(r_), g(g_), b(b_) {}
    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }

    static const Color3B WHITE;
    static const Color3B BLACK;
    static const Color3B RED;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B YELLOW;
};

/// A colour with alpha, 0..255 per channel.
struct Color4B {
    // Alpha also starts at 0, so a default Color4B is fully transparent and differs from BLACK,
    // whose alpha is 255.
    GLubyte r = 0, g = 0, b = 0, a = 0;
    constexpr Color4B() = default;
    constexpr Color4B(GLubyte r_, GLubyte g_, GLubyte b_, GLubyte a_) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4B WHITE;
    static const Color4B BLACK;
    static const Color4B RED;
    static const Color4B GREEN;
    static const Color4B BLUE;
};

/// A colour with alpha, 0..1 per channel.
struct Color4F {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color4F() = default;
    // Values are stored as given, without clamping to 0..1.
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Compares floats exactly, so colours that differ only by rounding are unequal.
    bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    static const Color4F WHITE;
    static const Color4F BLACK;
};

}  // namespace cocos2d
