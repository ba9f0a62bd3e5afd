#pragma once

#include "engine/base/Color.h"

/// The colour of each player, by pad index 0 to 3, wherever the game shows who is who (the winner's
/// banner of a match). Colour-blind-safe: orange, sky blue, bluish green and vermillion.
namespace PlayerColours {

inline constexpr unsigned char kRgb[4][3] = {
    {0xE6, 0x9F, 0x00}, {0x56, 0xB4, 0xE9}, {0x00, 0x9E, 0x73}, {0xD5, 0x5E, 0x00}};

/// The colour of pad index `index` (taken modulo 4).
inline cocos2d::Color3B of(int index) {
    const unsigned char* c = kRgb[index & 3];
    return cocos2d::Color3B(c[0], c[1], c[2]);
}

}  // namespace PlayerColours
