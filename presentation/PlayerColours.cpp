#include "presentation/PlayerColours.h"

using cocos2d::Color3B;
using cocos2d::Color4B;

namespace PlayerColours {

Color3B of(int index) {
    // Two light and two dark, one of each yellowish and one bluish: deuteranopia and protanopia leave
    // little but lightness and the blue-yellow axis, tritanopia little but lightness and the red-cyan
    // one. Chosen with scripts/colour-search, which also keeps them 15 from the game's own group tints,
    // which a part's state holds and so cannot move.
    static const Color3B kColours[4] = {
        Color3B(248, 153, 30),   // amber
        Color3B(141, 165, 255),  // periwinkle
        Color3B(136, 101, 7),    // bronze
        Color3B(131, 73, 216),   // violet
    };
    return kColours[((index % 4) + 4) % 4];
}

std::vector<Color4B> groupTints(bool colourBlind) {
    // The colour-blind tints stand apart in lightness first: for deuteranopia and protanopia mint reads
    // as a light yellow, mauve a light grey-blue, raspberry a middle khaki and teal a dark grey; none
    // comes near white, a part in no group. Also from scripts/colour-search.
    if (colourBlind)
        return {Color4B(150, 248, 167, 255), Color4B(255, 62, 131, 255), Color4B(23, 147, 127, 255),
                Color4B(212, 175, 198, 255)};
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
