#pragma once

#include <box2d/box2d.h>

/// Hands every solved contact to the collision handlers of both objects involved, fixture A's first.
/// Bodies without an object are skipped. Runs inside the world step; allocates nothing.
class MyContactListener : public b2ContactListener {
public:
    /// Before the solver: hands every touching contact to `approachWatcher` when one is set.
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

    /// Sees each touching contact before the solver changes its bodies' velocities; null: none (the
    /// sandbox). Set by the game layer at set-up; not owned.
    void (*approachWatcher)(b2Contact& contact) = nullptr;
};

/// The program's one contact listener; level set-up installs it on the world.
extern MyContactListener contactListener;
