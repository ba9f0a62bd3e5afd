/*
 * Keeps a second Box2D world matching the game's, so that it can be stepped on its own. Each
 * sync() handles bodies first and joints second, because copying a weld needs the copies of both
 * its bodies. Within each pass, everything met in the game's lists is stamped with the current
 * sync number, and entries left with an older stamp are then destroyed. The maps are keyed by the
 * game's pointers, and step() touches only the copy.
 */
#include "support/BareWorld.h"

#include <vector>

BareWorld::BareWorld() : world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))) {}

BareWorld::~BareWorld() = default;

b2Body* BareWorld::copyBody(const b2Body& game) {
    b2BodyDef def;
    def.type = game.GetType();
    def.position = game.GetPosition();
    def.angle = game.GetAngle();
    def.linearVelocity = game.GetLinearVelocity();
    def.angularVelocity = game.GetAngularVelocity();
    def.linearDamping = game.GetLinearDamping();
    def.angularDamping = game.GetAngularDamping();
    def.allowSleep = game.IsSleepingAllowed();
    def.awake = game.IsAwake();
    def.fixedRotation = game.IsFixedRotation();
    def.bullet = game.IsBullet();
    def.enabled = game.IsEnabled();
    def.gravityScale = game.GetGravityScale();
    b2Body* body = world_->CreateBody(&def);
    // The game's list is newest first: made oldest first, the copy's list is in the same order.
    std::vector<const b2Fixture*> fixtures;
    for (const b2Fixture* f = game.GetFixtureList(); f; f = f->GetNext())
        fixtures.push_back(f);
    for (auto it = fixtures.rbegin(); it != fixtures.rend(); ++it) {
        const b2Fixture& f = **it;
        b2FixtureDef fd;
        // CreateFixture() clones the shape, so the copy does not share the one the game's fixture
        // owns.
        fd.shape = f.GetShape();
        fd.density = f.GetDensity();
        fd.friction = f.GetFriction();
        fd.restitution = f.GetRestitution();
        fd.restitutionThreshold = f.GetRestitutionThreshold();
        fd.isSensor = f.IsSensor();
        fd.filter = f.GetFilterData();
        body->CreateFixture(&fd);
    }
    // Density alone gives Box2D's own mass; a game that set another keeps it.
    b2MassData mass;
    game.GetMassData(&mass);
    // Comes after the fixtures because CreateFixture() recomputes the mass for a fixture with
    // density and would overwrite this one.
    body->SetMassData(&mass);
    return body;
}

// Box2D destroys a body's joints along with it, so their map entries are dropped first; otherwise
// joints_ would keep pointers to freed joints and sync() would destroy them a second time. A weld
// that the game still has is then missing from joints_, and the joint pass of the same sync()
// makes it again.
void BareWorld::destroyCopy(b2Body* body) {
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next) {
        auto found = gameJointOf_.find(edge->joint);
        if (found == gameJointOf_.end()) continue;
        joints_.erase(found->second);
        gameJointOf_.erase(found);
    }
    world_->DestroyBody(body);
}

void BareWorld::sync(b2World& game) {
    ++sync_;
    world_->SetGravity(game.GetGravity());
    world_->SetAllowSleeping(game.GetAllowSleeping());
    world_->SetWarmStarting(game.GetWarmStarting());
    world_->SetContinuousPhysics(game.GetContinuousPhysics());
    world_->SetSubStepping(game.GetSubStepping());

    for (b2Body* g = game.GetBodyList(); g; g = g->GetNext()) {
        auto found = bodies_.find(g);
        // A matching address does not prove it is the same body, so the user data and the first
        // fixture are compared too. Box2D puts a new fixture at the head of the list, so a body
        // that gained one is also copied afresh.
        if (found != bodies_.end() && (found->second.userData != g->GetUserData().pointer ||
                                       found->second.firstFixture != g->GetFixtureList())) {
            destroyCopy(found->second.body);
            bodies_.erase(found);
            found = bodies_.end();
        }
        if (found == bodies_.end()) {
            bodies_.emplace(g, BodyCopy{copyBody(*g), g->GetUserData().pointer, g->GetFixtureList(), sync_});
            continue;
        }
        BodyCopy& copy = found->second;
        copy.seen = sync_;
        b2Body* b = copy.body;
        if (b->GetType() != g->GetType()) b->SetType(g->GetType());
        if (b->IsEnabled() != g->IsEnabled()) b->SetEnabled(g->IsEnabled());
        // SetTransform() updates the broad phase, so a body already in its exact place is spared
        // that work.
        if (b->GetPosition() != g->GetPosition() || b->GetAngle() != g->GetAngle())
            b->SetTransform(g->GetPosition(), g->GetAngle());
        b->SetLinearDamping(g->GetLinearDamping());
        b->SetAngularDamping(g->GetAngularDamping());
        b->SetLinearVelocity(g->GetLinearVelocity());
        b->SetAngularVelocity(g->GetAngularVelocity());
        // Set after the velocities, because giving a body a nonzero velocity wakes it.
        b->SetAwake(g->IsAwake());
    }
    for (auto it = bodies_.begin(); it != bodies_.end();) {
        if (it->second.seen == sync_) {
            ++it;
            continue;
        }
        // Takes the body's copied welds with it, so the joint pass starts with no entry for them.
        destroyCopy(it->second.body);
        it = bodies_.erase(it);
    }

    for (b2Joint* j = game.GetJointList(); j; j = j->GetNext()) {
        if (j->GetType() != e_weldJoint) continue;
        b2Body* a = j->GetBodyA();
        b2Body* b = j->GetBodyB();
        auto found = joints_.find(j);
        // The same joint address with other bodies is a new joint in an old one's place, so the
        // old copy goes and a new one is made below.
        if (found != joints_.end() && (found->second.gameA != a || found->second.gameB != b)) {
            gameJointOf_.erase(found->second.joint);
            world_->DestroyJoint(found->second.joint);
            joints_.erase(found);
            found = joints_.end();
        }
        if (found != joints_.end()) {
            found->second.seen = sync_;
            continue;
        }
        const auto& weld = static_cast<const b2WeldJoint&>(*j);
        b2WeldJointDef def;
        // The body pass has left an entry for every body in the game's list, so at() finds both
        // ends.
        def.bodyA = bodies_.at(a).body;
        def.bodyB = bodies_.at(b).body;
        def.collideConnected = j->GetCollideConnected();
        def.localAnchorA = weld.GetLocalAnchorA();
        def.localAnchorB = weld.GetLocalAnchorB();
        def.referenceAngle = weld.GetReferenceAngle();
        def.stiffness = weld.GetStiffness();
        def.damping = weld.GetDamping();
        b2Joint* copy = world_->CreateJoint(&def);
        joints_.emplace(j, JointCopy{copy, a, b, sync_});
        gameJointOf_.emplace(copy, j);
    }
    for (auto it = joints_.begin(); it != joints_.end();) {
        if (it->second.seen == sync_) {
            ++it;
            continue;
        }
        // Reached by welds the game removed while both copied bodies stayed; those of destroyed
        // bodies have already left the map in destroyCopy().
        gameJointOf_.erase(it->second.joint);
        world_->DestroyJoint(it->second.joint);
        it = joints_.erase(it);
    }

    // The pairs of the bodies placed above, outside the timed step: the game's world found those of its
    // moved bodies at the end of its last step.
    const_cast<b2ContactManager&>(world_->GetContactManager()).FindNewContacts();
}

// Places and velocities that drift from the game's during this step are set back by the next
// sync().
void BareWorld::step(float timeStep, int32 velocityIterations, int32 positionIterations) {
    world_->Step(timeStep, velocityIterations, positionIterations);
}

int BareWorld::bodyCount() const {
    return world_->GetBodyCount();
}

int BareWorld::jointCount() const {
    return world_->GetJointCount();
}
