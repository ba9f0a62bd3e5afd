// The C runtime's maths under the portable functions' names, for bench_maths_runtime and
// glimmerhull-sim-runtime-maths only: linked in place of engine/maths/PortableMath.cpp, it gives Box2D
// and the game what they had before (the square root is the same instruction either way, inline in the
// header).
#include <cmath>

#include "engine/maths/PortableMath.h"

namespace PortableMath {

float sin(float x) {
    return std::sin(x);
}
float cos(float x) {
    return std::cos(x);
}
void sinCos(float x, float& sine, float& cosine) {
    sine = std::sin(x);  // one sincosf call
    cosine = std::cos(x);
}
float atan2(float y, float x) {
    return std::atan2(y, x);
}
float exp(float x) {
    return std::exp(x);
}
float floor(float x) {
    return std::floor(x);
}

}  // namespace PortableMath
