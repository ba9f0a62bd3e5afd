#pragma once

class PObject;
class b2Contact;
struct b2ContactImpulse;

/// What an object does with the impulse of a solved contact. Instances are shared, stateless and live
/// for the whole program; they are never deleted (so there is no virtual destructor).
class CollisionHandler {
public:
    /// Called from inside the world step: may link rings and change numbers, never create or destroy
    /// bodies or joints.
    virtual void handle(PObject* object, b2Contact* contact, const b2ContactImpulse* impulse);
};

/// The handler of plain objects (asteroids): does nothing.
extern CollisionHandler defaultCollisionHandler;
