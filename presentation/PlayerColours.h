#pragma once

#include <vector>

#include "engine/base/Color.h"

/// The colours that tell the players apart, and the two palettes of the activation groups' tints.
///
/// Player colours come from the Okabe-Ito set (orange, sky blue, bluish green, reddish purple), which
/// stays apart for the common colour-vision deficiencies; they are saturated where the group tints are
/// pale, so a player's mark never reads as a group. Each player also has a number of dots (1 to 4) on
/// its heart's ring, for whoever cannot tell the colours at all.
namespace PlayerColours {

/// Kept in the settings: true picks the group tints for colour-blind players.
constexpr const char* kColourBlindTints = "colourBlindTints";

/// The colour of pad index 0..3 (others wrap).
cocos2d::Color3B of(int index);
/// The tints of groups A, B, X, Y: the game's own (green, red, blue, yellow) or, for colour-blind
/// players, tints apart in lightness and along the blue-yellow axis (yellow, vermilion, blue, white).
std::vector<cocos2d::Color4B> groupTints(bool colourBlind);

}  // namespace PlayerColours
