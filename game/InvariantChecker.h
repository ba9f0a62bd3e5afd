#pragma once

#include <cstdint>
#include <string>

class HelloWorld;

/// Inspects a running game between frames and names the first broken rule, with the frame and the
/// objects involved: grids and parts agree, neighbouring parts are welded exactly once and nothing else
/// is, every ring is a sound circle and every link is in one ring at most, world and object ring agree,
/// the cows in play are free, within their bound and all in their ring,
/// every body is finite, a player is alive exactly when its heart cell holds a part, and each selection
/// marker sits on at most one part of its own player's ship.
namespace InvariantChecker {

/// An empty string when every rule holds; otherwise one line naming the rule, the frame and the objects.
std::string check(HelloWorld& layer, uint64_t frame);

}  // namespace InvariantChecker
