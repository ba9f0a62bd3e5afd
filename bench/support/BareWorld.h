#pragma once

// A bare Box2D world that copies the game's world frame for frame, for the benchmarks to time a world step
// with nothing of the game around it: no contact listener, no game update, the same bodies, fixtures,
// welds, positions and velocities.
//
// Scope: bodies with their fixtures (shapes, density, friction, restitution, filters, sensors), weld
// joints (the only kind the game makes), the world's gravity and its sleeping, warm-starting and
// continuous settings. Not copied: the forces the game applies before its step (Box2D keeps them
// private, and their values change no step's work), user data, contact filters and listeners.

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

class BareWorld {
public:
    BareWorld();
    ~BareWorld();
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    /// Makes the copy match `game` as it is now (`game` is only read; Box2D reads user data and joint
    /// bodies through non-const calls): bodies and welds made, changed or gone since the last
    /// call follow, every body takes the game body's place, velocities and awake state. Then the
    /// broad-phase pairs of the bodies moved here are found, so that the next step has only its own work,
    /// as the game's step has after the last one.
    void sync(b2World& game);
    /// One step of the copy (seconds; Box2D's iterations).
    void step(float timeStep, int32 velocityIterations, int32 positionIterations);

    /// Bodies and joints in the copy now.
    int bodyCount() const;
    int jointCount() const;

private:
    struct BodyCopy {
        b2Body* body;
        /// What told the game's body apart when it was copied: a freed body's place can be taken by a
        /// new one.
        uintptr_t userData;
        const b2Fixture* firstFixture;
        uint64_t seen;
    };
    struct JointCopy {
        b2Joint* joint;
        const b2Body* gameA;
        const b2Body* gameB;
        uint64_t seen;
    };

    b2Body* copyBody(const b2Body& game);
    void destroyCopy(b2Body* body);

    std::unique_ptr<b2World> world_;
    std::unordered_map<const b2Body*, BodyCopy> bodies_;
    std::unordered_map<const b2Joint*, JointCopy> joints_;
    /// The game's joint behind each copied one, to forget the copies a body takes with it.
    std::unordered_map<const b2Joint*, const b2Joint*> gameJointOf_;
    uint64_t sync_ = 0;
};
