#pragma once

namespace cocos2d {

/// The random source the engine draws from (particle emission).
///
/// Scope: the engine owns no generator of its own. The game installs its generator here at start-up
/// with `setRandomSource`; every engine draw goes through `randomInt()`, which returns an integer in
/// 0..32767. Without a source installed, `randomInt()` returns 0.
using RandomSource = int (*)();

void setRandomSource(RandomSource source);
RandomSource getRandomSource();

/// The next integer in 0..32767 from the installed source.
int randomInt();
/// A float in [-1, 1] from one draw.
float randomMinus1To1();
/// A float in [0, 1] from one draw.
float random0To1();

}  // namespace cocos2d
