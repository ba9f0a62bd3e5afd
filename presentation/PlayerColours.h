#pragma once

#include <vector>

#include "engine/base/Color.h"

/// The colours that tell the players apart, the two palettes of the activation groups' tints, and the
/// colours the overlay draws beside them (the self-destruct countdown, the greys of a part's hull).
///
/// For normal vision and for simulated deuteranopia, protanopia and tritanopia alike, the player colours
/// (amber, periwinkle, bronze, violet) stay at least delta E 2000 of 20 apart from each other and from
/// the countdown's white, at least 15 from every group tint of both palettes, and away from the greys of
/// a hull and the black field, so that a ring never reads as a part's border. The game's own tints are
/// for normal vision; the colour-blind ones stay 15 apart from each other and from an ungrouped part's
/// white for every vision. The tests measure it all; scripts/colour-search chose the colours. Each
/// player's number is also shown as a digit beside its heart, for whoever cannot tell colours at all.
namespace PlayerColours {

/// Kept in the settings: true picks the group tints for colour-blind players.
constexpr const char* kColourBlindTints = "colourBlindTints";

/// The colour of pad index 0..3 (others wrap).
cocos2d::Color3B of(int index);
/// The tints of groups A, B, X, Y: the game's own (pale green, red, blue, yellow) or, for colour-blind
/// players, tints apart in lightness first (mint, raspberry, teal, mauve).
std::vector<cocos2d::Color4B> groupTints(bool colourBlind);
/// The self-destruct countdown's arc: a colour no player has.
cocos2d::Color3B countdown();
/// The greys of a part's hull as drawn, from its dark border to its light face (and the grey of its
/// burst), which no player colour may come near.
std::vector<cocos2d::Color3B> hullGreys();

}  // namespace PlayerColours
