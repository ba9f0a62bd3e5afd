#pragma once

#include <cstdint>

/// The game's one random generator: integers 0..32767 from a linear congruential sequence that starts at
/// the same state in every run and is never seeded, so the level comes out the same at every start.
///
/// Every draw of the game and of the engine's particle systems goes through `next()`, in the order the
/// rules make them; the generator counts its draws.
class GameRandom {
public:
    /// The next integer in 0..32767.
    static int next();
    /// Draws taken since the start (or the last reset).
    static uint64_t draws() { return drawCount; }
    /// A fraction in (0, 1) from one draw: (r + 0.5) / 32768.
    static double nextFraction();
    /// Back to the first state of the sequence; for tests that build several games in one process.
    static void reset();

private:
    static uint32_t state;
    static uint64_t drawCount;
};
