/*
 * Advances one shared state per draw and registers that generator with the engine during static
 * initialisation.
 */
#include "game/GameRandom.h"

#include "engine/base/Random.h"

uint32_t GameRandom::state = 1;
uint64_t GameRandom::drawCount = 0;

int GameRandom::next() {
    state = state * 214013u + 2531011u;
    ++drawCount;
    // Takes bits 16 to 30: the first draw makes state 2745024, which yields 41.
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

double GameRandom::nextFraction() {
    return (next() + 0.5) / 32768.0;
}

void GameRandom::reset() {
    state = 1;
    drawCount = 0;
}

namespace {
// The engine's particle systems draw from the game's generator.
const bool installed = (cocos2d::setRandomSource(&GameRandom::next), true);
}  // namespace
