#pragma once

#include "objects/ActivePart.h"

/// A cannon: while its group's button is held it fires a cow, then waits `reloadFrames` held activations
/// before the next. Cows leave 1.6 m ahead along the cannon's +y with its velocity plus `muzzleSpeed`.
/// A cow lives until an impact breaks it or, once `kMaxCowsInPlay` are in play, until it is the oldest
/// when another is fired.
class Cannon : public ActivePart {
public:
    Cannon(b2World* world, const b2BodyDef& bodyDef, const std::vector<b2FixtureDef>& fixtures,
           const Vis& vis, const VisParams& params);
    Cannon(b2Body* body, const Vis& vis, const VisParams& params);

    std::string overlayImage() const override;
    /// Released: a negative cool-down becomes 0, otherwise nothing changes. Held: counts the cool-down down,
    /// or fires when it has run out.
    void activate(bool pressed) override;
    /// Loads the cow texture and sizes the cow sprite one metre high.
    void loadAmmo();

    /// Cows in play at most, over every cannon of the game. Firing while this many are in play first
    /// schedules the oldest for destruction (delay 0), so a long game does not fill up with cows.
    static constexpr int32 kMaxCowsInPlay = 256;

    /// Speed in metres per second added to the cannon's velocity along its firing direction.
    float muzzleSpeed = 5.0f;
    /// Held activations left before the next shot.
    int32 cooldown = 0;
    /// The cool-down right after a shot, in held activations.
    int32 reloadFrames = 20;
    /// Makes the sprite of each cow.
    WholeTextureVis ammoVis;
    /// Placement and appearance of each cow's sprite.
    VisParams ammoParams;

private:
    void fire();
};
