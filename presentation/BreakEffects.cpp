/*
 * Keeps the short-lived fragments and flashes of broken parts and hearts as plain numbers. burst
 * adds them, and each step moves them, ages them and drops those whose life is over. The random
 * values come from the object's own seeded generator, so on one build the same seed and the same
 * calls give the same effects.
 */
#include "presentation/BreakEffects.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831853f;
/// Fraction of its speed a fragment keeps from one frame to the next.
constexpr float kDrag = 0.94f;

}  // namespace

BreakEffects::BreakEffects(uint32_t seed) : rng_(seed) {
    // burst stops at these same limits, so the vectors never grow past the room reserved here.
    fragments_.reserve(kMostFragments);
    flashes_.reserve(kMostFlashes);
}

float BreakEffects::uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(rng_);
}

void BreakEffects::burst(float x, float y, float size, cocos2d::Color3B colour, bool heart) {
    const int count = heart ? kHeartFragments : kPartFragments;
    const float speed = heart ? 5.0f : 3.0f;
    for (int i = 0; i < count && static_cast<int>(fragments_.size()) < kMostFragments; ++i) {
        const float direction = uniform(0.0f, kTwoPi);
        const float v = uniform(0.3f, 1.0f) * speed;
        Fragment f;
        f.x = x + uniform(-0.3f, 0.3f) * size;
        f.y = y + uniform(-0.3f, 0.3f) * size;
        f.vx = v * std::cos(direction);
        f.vy = v * std::sin(direction);
        f.angle = uniform(0.0f, kTwoPi);
        f.spin = uniform(-0.3f, 0.3f);
        f.size = size * uniform(0.12f, heart ? 0.35f : 0.28f);
        f.age = 0;
        // The cast drops the fraction: a draw of 25.9 gives a life of 25 steps.
        f.life = static_cast<int>(uniform(heart ? 45.0f : 25.0f, heart ? 80.0f : 45.0f));
        f.colour = colour;
        fragments_.push_back(f);
    }
    // Tested apart from the fragments, so a burst that finds no room for them can still flash.
    if (static_cast<int>(flashes_.size()) < kMostFlashes)
        flashes_.push_back(Flash{x, y, size * (heart ? 2.4f : 1.1f), 0, heart ? 24 : 12,
                                 heart ? colour : cocos2d::Color3B(255, 244, 214)});
}

void BreakEffects::step() {
    for (Fragment& f : fragments_) {
        f.x += f.vx;
        f.y += f.vy;
        // Slows the fragment after its move, so the travel is bounded: a speed of 3 gives moves of
        // 3, 2.82, 2.65 and so on, 50 at most in total.
        f.vx *= kDrag;
        f.vy *= kDrag;
        f.angle += f.spin;
        ++f.age;
    }
    for (Flash& f : flashes_)
        ++f.age;
    // Runs after ageing, so a flash with life 12 disappears in its twelfth step.
    fragments_.erase(std::remove_if(fragments_.begin(), fragments_.end(),
                                    [](const Fragment& f) { return f.age >= f.life; }),
                     fragments_.end());
    flashes_.erase(
        std::remove_if(flashes_.begin(), flashes_.end(), [](const Flash& f) { return f.age >= f.life; }),
        flashes_.end());
}

void BreakEffects::clear() {
    // The generator is not reseeded, so later bursts continue its sequence; the reserved room
    // stays too.
    fragments_.clear();
    flashes_.clear();
}
