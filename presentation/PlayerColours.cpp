/*
 * Looks up fixed colours: one by player index, wrapped into a table of four, the other as a list
 * of four picked by a flag.
 */
#include "presentation/PlayerColours.h"

using cocos2d::Color3B;
using cocos2d::Color4B;

namespace PlayerColours {

Color3B of(int index) {
    static const Color3B kColours[4] = {
        Color3B(230, 159, 0),    // orange
        Color3B(86, 180, 233),   // sky blue
        Color3B(0, 158, 115),    // bluish green
        Color3B(204, 121, 167),  // reddish purple
    };
    // The second modulo lifts negative remainders into 0..3: -1 gives -1, then 3, the last entry.
    return kColours[((index % 4) + 4) % 4];
}

std::vector<Color4B> groupTints(bool colourBlind) {
    if (colourBlind)
        return {Color4B(255, 236, 110, 255), Color4B(255, 140, 80, 255), Color4B(100, 160, 255, 255),
                Color4B(235, 235, 235, 255)};
    return {Color4B(166, 255, 170, 255), Color4B(255, 199, 199, 255), Color4B(184, 239, 255, 255),
            Color4B(254, 255, 166, 255)};
}

}  // namespace PlayerColours
