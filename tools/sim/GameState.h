#pragma once

#include <cstdint>
#include <string>

class HelloWorld;

/// The running game as one JSON object: frame and random draws, window, labels, the rings and the number of
/// cows in play, the players
/// with their grids and groups, and every object of the world with its body and visuals.
///
/// Keys stand in a fixed order and numbers are written so that a 32-bit float reads back to the same
/// value, so two runs that behave alike write identical text.
namespace GameState {

/// One line of JSON, without a line break.
std::string describe(const HelloWorld& layer, uint64_t frame);

}  // namespace GameState
