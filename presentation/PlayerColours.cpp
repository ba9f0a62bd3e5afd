#include "presentation/PlayerColours.h"

using cocos2d::Color3B;
using cocos2d::Color4B;

namespace PlayerColours {

Color3B of(int index) {
    // Apart in lightness as much as in hue: deuteranopia and protanopia leave little but lightness and
    // the blue-yellow axis, tritanopia little but lightness and the red-cyan one.
    static const Color3B kColours[4] = {
        Color3B(255, 180, 0),   // amber
        Color3B(30, 195, 255),  // sky blue
        Color3B(60, 135, 90),   // green
        Color3B(135, 75, 204),  // violet
    };
    return kColours[((index % 4) + 4) % 4];
}

std::vector<Color4B> groupTints(bool colourBlind) {
    if (colourBlind)
        return {Color4B(255, 236, 110, 255), Color4B(255, 140, 80, 255), Color4B(100, 160, 255, 255),
                Color4B(235, 235, 235, 255)};
    return {Color4B(166, 255, 170, 255), Color4B(255, 199, 199, 255), Color4B(184, 239, 255, 255),
            Color4B(254, 255, 166, 255)};
}

Color3B countdown() {
    return Color3B(255, 255, 255);
}

std::vector<Color3B> hullGreys() {
    // field.png's border, its face, its bevel's light edge; the grey a part's fragments burst in.
    return {Color3B(96, 100, 108), Color3B(126, 129, 137), Color3B(147, 150, 156), Color3B(168, 172, 180),
            Color3B(210, 210, 215)};
}

}  // namespace PlayerColours
