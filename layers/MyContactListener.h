#pragma once

#include <box2d/box2d.h>

/// Hands every solved contact to the collision handlers of both objects involved, fixture A's first.
/// Bodies without an object are skipped. Runs inside the world step; allocates nothing.
class MyContactListener : public b2ContactListener {
public:
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;
};

/// The program's one contact listener; level set-up installs it on the world.
extern MyContactListener contactListener;
