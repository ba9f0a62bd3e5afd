#include "engine/base/Random.h"

namespace cocos2d {

namespace {
RandomSource g_source = nullptr;
}

void setRandomSource(RandomSource source) {
    g_source = source;
}

RandomSource getRandomSource() {
    return g_source;
}

int randomInt() {
    return g_source ? g_source() : 0;
}

// Both fractions use the full 0..32767 range of one draw, end points included.
float randomMinus1To1() {
    return static_cast<float>(randomInt()) / 32767.0f * 2.0f - 1.0f;
}

float random0To1() {
    return static_cast<float>(randomInt()) / 32767.0f;
}

}  // namespace cocos2d
