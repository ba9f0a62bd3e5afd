#pragma once

// One number for the whole simulation state of a game, so that machines playing the same game in
// lockstep can tell cheaply whether they still agree: the generator's draws, every object's body (place,
// angle, speeds, awake and enabled flags, bit for bit), the rings in order, and each player's timers,
// cursor, pick, grid and groups. Drawing state (sprites, particles, labels) is left out: it follows from
// the rest. The number is a 64-bit FNV-1a over those fields; equal states give equal numbers on one
// build, and different states almost surely different ones.

#include <cstdint>

class HelloWorld;

namespace StateHash {

/// The hash of `layer`'s simulation now (between frames).
uint64_t of(HelloWorld& layer);

}  // namespace StateHash
