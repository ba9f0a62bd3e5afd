#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/base/Color.h"

/// The bursts that show a part breaking: fragments flying apart from its place and a flash there, bigger
/// and longer for a heart.
///
/// Drawn only: the effects have no body, no contact and their own generator (seeded in the constructor),
/// never the game's, so nothing of the simulation can change with them. Places and sizes are in points
/// of the game layer; ages are in frames (one step() per frame update). Holds at most kMostFragments
/// fragments (a burst beyond that is cut short) and allocates nothing once constructed.
class BreakEffects {
public:
    struct Fragment {
        float x, y;     ///< centre, points
        float vx, vy;   ///< points per frame
        float angle;    ///< radians
        float spin;     ///< radians per frame
        float size;     ///< side, points
        int age, life;  ///< frames
        cocos2d::Color3B colour;
    };
    struct Flash {
        float x, y;
        float radius;  ///< at its widest, points
        int age, life;
        cocos2d::Color3B colour;
    };

    static constexpr int kMostFragments = 768;
    static constexpr int kMostFlashes = 64;
    /// Fragments of a plain part and of a heart.
    static constexpr int kPartFragments = 10;
    static constexpr int kHeartFragments = 28;

    explicit BreakEffects(uint32_t seed = 20261221u);

    /// A burst at (x, y) for a part of side `size` points; `colour` tints the fragments.
    void burst(float x, float y, float size, cocos2d::Color3B colour, bool heart);
    /// One frame: everything moves, ages, and what has lived its life goes.
    void step();
    /// Nothing left to draw.
    bool empty() const { return fragments_.empty() && flashes_.empty(); }
    void clear();

    const std::vector<Fragment>& fragments() const { return fragments_; }
    const std::vector<Flash>& flashes() const { return flashes_; }

private:
    float uniform(float low, float high);

    std::minstd_rand rng_;
    std::vector<Fragment> fragments_;
    std::vector<Flash> flashes_;
};
