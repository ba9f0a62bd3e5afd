#pragma once

#include <box2d/box2d.h>

#include "layers/GameLayer.h"
#include "objects/IBSRing.h"
#include "render/GLESDebugDraw.h"

/// The game layer that owns the physics world and every game object in it.
///
/// The world has no gravity and advances by exactly one fixed step per frame (the Director's animation
/// interval, 1/60 s) with 8 velocity and 3 position iterations, whatever the frame took; after the step
/// every object's nodes are moved onto its body. Objects are deleted only outside the step, and always
/// before their world.
class B2GameLayer : public GameLayer {
public:
    B2GameLayer();
    /// Deletes every remaining object, then the world.
    ~B2GameLayer() override;

    /// One world step, then `afterStep`, then every object's visuals follow its body. `dt` is not used.
    void update(float dt) override;
    /// Has the world draw itself through `debugDraw` (Box2D 2.4 calls it DebugDraw).
    void drawPhysics() override;

    /// Deletes every object (oldest first), then the world.
    virtual void destroyWorld();
    /// Destroys any old world and makes a new one without gravity, drawn by `debugDraw`.
    virtual void createWorld();
    /// Called right after each world step with the step's length in seconds.
    virtual void afterStep(float timeStep);

    /// The physics world; owned; null until createWorld().
    b2World* world = nullptr;
    /// Velocity iterations of every step.
    int32 velocityIterations = 8;
    /// Position iterations of every step.
    int32 positionIterations = 3;
    /// Every game object, oldest first, through its objectLink; the layer owns the members.
    IBSRing<1> objects;
    /// The world's debug renderer: shapes and joints.
    GLESDebugDraw debugDraw;
};

/// `currentGameLayer` as the physics layer it always is in this game.
B2GameLayer* currentPhysicsLayer();
