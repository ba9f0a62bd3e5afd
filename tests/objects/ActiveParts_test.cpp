// Engines push along their own axis with an exhaust; cannons fire cows on a cool-down.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/particles/ParticleSystemQuad.h"
#include "fixtures/GameTest.h"
#include "game/InvariantChecker.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"
#include "objects/PartFactory.h"

namespace {

// Each test starts in a launched but emptied world and adds its own parts. An object can stand in
// several rings at once, through separate links: objectLink for the layer's objects, stateLink for
// the destruction queue or the loose parts, and firingLink for the cows in play.
class ActivePartsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        launch();
        emptyWorld();
    }

    /// The newest object of the ring.
    PObject* newest() { return static_cast<PObject*>(PObjectBase::fromObjectLink(layer->objects.prev)); }

    /// Fires `cannon` at once with the cow appearing at the `n`-th place of a grid in which no two cows
    /// touch (16 to a row, 1 m apart across and 0.5 m up; a cow is 0.8 m by 0.2 m as it flies).
    DestructiblePObject* fireCow(Cannon* cannon, int n) {
        // Integer division gives the row: n = 0 is at (3, 3), n = 16 at (3, 3.5) and n = 255 at
        // (18, 10.5). Neighbours are 0.2 m apart sideways and 0.3 m apart upwards.
        const b2Vec2 at(3.0f + static_cast<float>(n % 16), 3.0f + 0.5f * static_cast<float>(n / 16));
        // A cow appears 1.6 m ahead of its cannon along +y, so the cannon goes that far below the
        // wanted place, and must be there before it fires.
        cannon->body->SetTransform(at - b2Vec2(0, 1.6f), 0.0f);
        // Without this, a second shot from the same cannon would need 20 held activations first.
        cannon->cooldown = 0;
        cannon->activate(true);
        // The cow is the newest object only if the shot was fired; otherwise this would return
        // whatever was linked last.
        return dynamic_cast<DestructiblePObject*>(newest());
    }

    /// Fires `count` cows from `cannons` in turn, numbering them on from `first`, then parks the cannons
    /// out of the cows' way.
    std::vector<DestructiblePObject*> fireCows(std::vector<Cannon*> cannons, int first, int count) {
        std::vector<DestructiblePObject*> cows;
        // The cow's number picks the cannon too: with two cannons, even numbers come from the
        // first and odd ones from the second.
        for (int n = first; n < first + count; ++n)
            cows.push_back(fireCow(cannons[static_cast<size_t>(n) % cannons.size()], n));
        // The grid's last column is at x = 18, so cannons at x = 40, 42 and so on stay clear of it
        // when the world is stepped.
        for (size_t i = 0; i < cannons.size(); ++i)
            cannons[i]->body->SetTransform(b2Vec2(40.0f + 2.0f * static_cast<float>(i), 25.0f), 0.0f);
        return cows;
    }

    // Lists a ring from front to back. `fromLink` turns a link back into its object and must fit
    // the link that this ring is made of, as the two callers below show.
    template <class FromLink>
    std::vector<DestructiblePObject*> members(IBSRing<1>& ring, FromLink fromLink) {
        std::vector<DestructiblePObject*> list;
        forEachInRing(ring, fromLink, [&](DestructiblePObject* o) { list.push_back(o); });
        return list;
    }
    std::vector<DestructiblePObject*> cowsInPlay() {
        return members(layer->cows, DestructiblePObject::fromFiringLink);
    }
    std::vector<DestructiblePObject*> queued() {
        return members(layer->destructionQueue, DestructiblePObject::fromStateLink);
    }

    /// A hit the contact listener would hand to the cow: hard enough to break it.
    static void breakByImpact(DestructiblePObject* cow) {
        b2ContactImpulse impulse{};
        impulse.count = 1;
        // One term of 2.0 is above the breaking threshold of 1.1 that the tests of destructible
        // parts establish.
        impulse.normalImpulses[0] = 2.0f;
        destructibleCollisionHandler.handle(cow, nullptr, &impulse);
    }
};

TEST_F(ActivePartsTest, AnEnginePushesAlongItsOwnPlusY) {
    // Turning +y by an angle gives (-sin, cos), so a quarter turn to the left points the push
    // along -x.
    struct Case {
        float angle;
        b2Vec2 direction;
    } cases[] = {{0.0f, {0, 1}}, {1.5707964f, {-1, 0}}, {3.1415927f, {0, -1}}, {-1.5707964f, {1, 0}}};
    for (const Case& c : cases) {
        auto* engine = static_cast<Engine*>(createPart("engine_", b2Vec2(20, 15), c.angle));
        EXPECT_EQ(engine->thrust, 1.0f);
        engine->activate(true);
        // The qualified name calls the base class's update directly, whatever the layer's own
        // class overrides.
        layer->B2GameLayer::update(1.0f / 60);
        const b2Vec2 v = engine->body->GetLinearVelocity();
        const float expected = 1.0f / engine->body->GetMass() / 60;  // 1 N for one step
        EXPECT_NEAR(v.x, c.direction.x * expected, 1e-5) << "angle " << c.angle;
        EXPECT_NEAR(v.y, c.direction.y * expected, 1e-5) << "angle " << c.angle;
        // The engine is not activated again before this step, so its speed must stay as the first
        // step left it.
        layer->B2GameLayer::update(1.0f / 60);
        EXPECT_NEAR(engine->body->GetLinearVelocity().y, v.y, 1e-6) << "the push lasts one step";
        // Removes the engine before the next case puts another one in the same place.
        delete engine;
    }
}

TEST_F(ActivePartsTest, TheExhaustEmitsOnlyWhilePressed) {
    auto* engine = static_cast<Engine*>(createPart("engine_", b2Vec2(20, 15), 0.0f));
    ASSERT_NE(engine->exhaust, nullptr);
    EXPECT_EQ(engine->visuals[0].node, engine->exhaust) << "the exhaust is the first visual";
    EXPECT_EQ(engine->exhaust->getEmitterMode(), cocos2d::ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(engine->exhaust->getEmissionRate(), 0.0f) << "a new engine is silent";
    EXPECT_FLOAT_EQ(engine->exhaust->getScaleX(), 0.84f);
    engine->activate(true);
    EXPECT_EQ(engine->exhaust->getEmissionRate(), 100.0f);
    engine->activate(false);
    EXPECT_EQ(engine->exhaust->getEmissionRate(), 0.0f);
    // The step moves the exhaust to follow the body. The check reads the body's position after it,
    // since the activation above may have pushed the engine. With 24 pixels to the metre, a body
    // at 15 m would put the exhaust at 14.4 * 24 = 345.6.
    layer->B2GameLayer::update(1.0f / 60);
    // The exhaust sits 0.6 m behind the engine's centre.
    EXPECT_NEAR(engine->exhaust->getPosition().y, (engine->body->GetPosition().y - 0.6f) * 24, 1e-3);
}

TEST_F(ActivePartsTest, ACannonFiresOnTheFirstHeldActivationThenEveryTwentyFirst) {
    auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(20, 15), 0.0f));
    EXPECT_EQ(cannon->cooldown, 0);
    EXPECT_EQ(cannon->reloadFrames, 20);
    std::vector<int> shots;
    // The first shot sets the cool-down to 20, the next 20 held activations only count it down,
    // and the one after fires: 1, 1 + 21 = 22, 22 + 21 = 43.
    for (int activation = 1; activation <= 43; ++activation) {
        const PObject* before = newest();
        cannon->activate(true);
        // A shot shows as a new object at the back of the ring; a counting activation adds none.
        if (newest() != before) shots.push_back(activation);
    }
    EXPECT_EQ(shots, (std::vector<int>{1, 22, 43}));
}

TEST_F(ActivePartsTest, AReleasedButtonKeepsAPartlyRunDownCoolDown) {
    auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(20, 15), 0.0f));
    cannon->activate(true);  // a shot
    // Five held activations take the cool-down from 20 to 15.
    for (int i = 0; i < 5; ++i)
        cannon->activate(true);
    EXPECT_EQ(cannon->cooldown, 15);
    // Released activations must not count down, or letting go of the button would reload the
    // cannon.
    for (int i = 0; i < 50; ++i)
        cannon->activate(false);
    EXPECT_EQ(cannon->cooldown, 15);
    const PObject* before = newest();
    for (int i = 0; i < 15; ++i)
        cannon->activate(true);
    EXPECT_EQ(newest(), before) << "15 held activations pass without a shot";
    cannon->activate(true);
    EXPECT_NE(newest(), before) << "the 16th fires";
    // No path in this test leads below zero, so the value is set by hand.
    cannon->cooldown = -4;
    cannon->activate(false);
    EXPECT_EQ(cannon->cooldown, 0) << "a negative cool-down is cleared when released";
}

TEST_F(ActivePartsTest, ACowLeavesAheadOfTheCannonWithItsVelocity) {
    // The cow starts 1.6 m along the cannon's +y and gets 5 m/s that way on top of the cannon's
    // own velocity: (2, 0) + (0, 5) = (2, 5). Turned by a quarter, +y becomes -x, which gives the
    // third case.
    struct Case {
        float angle;
        b2Vec2 velocity;
        b2Vec2 cowOffset, cowVelocity;
    } cases[] = {
        {0.0f, {0, 0}, {0, 1.6f}, {0, 5}},
        {0.0f, {2, 0}, {0, 1.6f}, {2, 5}},
        {1.5707964f, {0, 0}, {-1.6f, 0}, {-5, 0}},
    };
    for (const Case& c : cases) {
        auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(0, 0), c.angle));
        cannon->body->SetLinearVelocity(c.velocity);
        cannon->activate(true);
        auto* cow = dynamic_cast<DestructiblePObject*>(newest());
        ASSERT_NE(cow, nullptr);
        // Without a shot the newest object would be the cannon, which passes the cast above
        // because it is destructible too.
        ASSERT_NE(cow, cannon);
        EXPECT_NEAR(cow->body->GetPosition().x, c.cowOffset.x, 1e-5);
        EXPECT_NEAR(cow->body->GetPosition().y, c.cowOffset.y, 1e-5);
        // The cow is turned a quarter further than the cannon, so its long side lies across the
        // line of flight.
        EXPECT_NEAR(cow->body->GetAngle(), c.angle + 1.5707964f, 1e-6);
        EXPECT_NEAR(cow->body->GetLinearVelocity().x, c.cowVelocity.x, 1e-5);
        EXPECT_NEAR(cow->body->GetLinearVelocity().y, c.cowVelocity.y, 1e-5);
        EXPECT_EQ(cannon->body->GetLinearVelocity(), c.velocity) << "no recoil";
        EXPECT_FALSE(cow->stateLink().isLinked()) << "a cow is free";
        EXPECT_EQ(cow->owner, -1);
        const b2Fixture* fixture = cow->body->GetFixtureList();
        EXPECT_EQ(fixture->GetDensity(), 2.0f);
        const auto* box = static_cast<const b2PolygonShape*>(fixture->GetShape());
        // The vertices are half extents, giving a box of 0.2 m by 0.8 m. The sign depends on which
        // corner comes first, so only the size is compared.
        EXPECT_FLOAT_EQ(std::fabs(box->m_vertices[0].x), 0.1f);
        EXPECT_FLOAT_EQ(std::fabs(box->m_vertices[0].y), 0.4f);
        ASSERT_EQ(cow->visuals.size(), 1u);
        EXPECT_EQ(cow->visuals[0].node->getResourceName(), "ammo/cow.png");
        EXPECT_NEAR(cow->visuals[0].node->getContentSize().height * cow->visuals[0].node->getScaleY(), 24.0f,
                    1e-3);
        delete cow;
        delete cannon;
    }
}

TEST_F(ActivePartsTest, ACowBreaksOnAnAsteroidThatDoesNot) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(20, 20);
    b2CircleShape circle;
    circle.m_radius = 1.5f;
    b2FixtureDef fixture;
    fixture.shape = &circle;
    fixture.density = 2.0f;
    b2Body* body = layer->world->CreateBody(&def);
    body->CreateFixture(&fixture);
    PObject* asteroid = createPObject("asteroid", body, NodeVis(), VisParams());
    // The asteroid is linked into the objects ring by hand, because the search at the end of the
    // test looks for it there.
    asteroid->objectLink().linkBack(layer->objects);

    auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(20, 15), 0.0f));
    cannon->activate(true);
    auto* cow = static_cast<DestructiblePObject*>(newest());
    // The cow is deleted by step() below, so it is recognised afterwards by its id and not through
    // the pointer.
    const uint64_t cowId = cow->id;
    delete cannon;  // only the cow and the asteroid are left
    // The cow's front starts at 16.7 m and the asteroid's edge is at 18.5 m: 1.8 m at 5 m/s is
    // 0.36 s, about 22 steps. The bound of 120 only ends a run in which nothing breaks.
    for (int i = 0; i < 120 && !cow->stateLink().isLinked(); ++i)
        layer->B2GameLayer::update(1.0f / 60);
    ASSERT_TRUE(cow->stateLink().isLinked()) << "the cow hit the asteroid hard enough to break";
    step(1);
    bool cowLeft = false, asteroidLeft = false;
    forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* o) {
        cowLeft = cowLeft || o->id == cowId;
        asteroidLeft = asteroidLeft || o == asteroid;
    });
    EXPECT_FALSE(cowLeft);
    EXPECT_TRUE(asteroidLeft);
}

TEST_F(ActivePartsTest, FiringThe257thCowRetiresTheFirstTheOrdinaryWay) {
    ASSERT_EQ(Cannon::kMaxCowsInPlay, 256);
    auto* a = static_cast<Cannon*>(createPart("cannon_", b2Vec2(0, 0), 0.0f));
    auto* b = static_cast<Cannon*>(createPart("cannon_", b2Vec2(0, 0), 0.0f));
    std::vector<DestructiblePObject*> fired = fireCows({a, b}, 0, 256);
    EXPECT_EQ(cowsInPlay(), fired) << "the bound is shared by every cannon, and cows stand in firing order";
    EXPECT_TRUE(layer->destructionQueue.empty()) << "256 cows are allowed";

    // Number 256 continues the grid at (3, 11), a place no earlier cow has taken.
    DestructiblePObject* newestCow = fireCows({a, b}, 256, 1)[0];
    std::vector<DestructiblePObject*> expected(fired.begin() + 1, fired.end());
    expected.push_back(newestCow);
    EXPECT_EQ(cowsInPlay(), expected);
    ASSERT_EQ(queued(), std::vector<DestructiblePObject*>{fired[0]}) << "the oldest is scheduled";
    EXPECT_EQ(fired[0]->destructionDelay, 0.0f);
    // This comes to newest = first + 256: with one id for each cow, no id between them went to
    // anything else.
    EXPECT_EQ(fired[0]->id + 257, newestCow->id + 1) << "no other object was made";

    // The next destruction pass deletes it; nothing else goes.
    const uint64_t firstId = fired[0]->id;
    const int objectsBefore = layer->objects.count();
    step(1);
    bool firstLeft = false;
    forEachInRing(layer->objects, PObjectBase::fromObjectLink,
                  [&](PObjectBase* o) { firstLeft = firstLeft || o->id == firstId; });
    EXPECT_FALSE(firstLeft);
    // Loose parts also stand in the objects ring, so any that the deletion leaves behind are added
    // to the expected count.
    EXPECT_EQ(layer->objects.count(), objectsBefore - 1 + layer->looseParts.count());
    EXPECT_EQ(cowsInPlay(), expected);
    EXPECT_EQ(InvariantChecker::check(*layer, 1), "");
}

TEST_F(ActivePartsTest, ACowBrokenByAnImpactLeavesTheFiringOrderAndIsNotRetiredAgain) {
    auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(0, 0), 0.0f));
    std::vector<DestructiblePObject*> fired = fireCows({cannon}, 0, 256);
    // A broken cow leaves the firing order at once, although it is deleted only in the next pass.
    // That makes room for two more: 256 - 2 + 2 = 256.
    breakByImpact(fired[0]);
    breakByImpact(fired[10]);
    EXPECT_EQ(layer->cows.count(), 254);
    EXPECT_FALSE(fired[0]->firingLink().isLinked());

    // Two cows fill the places of the broken ones; nothing is retired.
    fireCows({cannon}, 256, 2);
    EXPECT_EQ(queued(), (std::vector<DestructiblePObject*>{fired[0], fired[10]}));
    // A second hit on a cow waiting for deletion changes nothing.
    breakByImpact(fired[0]);
    // Ten more retire the oldest in play: cows 1 to 9, then 11, passing over the broken 0 and 10.
    fireCows({cannon}, 258, 10);
    std::vector<DestructiblePObject*> expected{fired[0], fired[10]};
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11})
        expected.push_back(fired[static_cast<size_t>(i)]);
    EXPECT_EQ(queued(), expected);
    EXPECT_EQ(layer->cows.count(), 256);
    // Cows 0 to 11 are all broken or retired by now, so 12 is the oldest in play.
    EXPECT_EQ(cowsInPlay().front(), fired[12]);
    EXPECT_EQ(InvariantChecker::check(*layer, 0), "");
    step(1);
    EXPECT_TRUE(layer->destructionQueue.empty()) << "each is deleted once, in the next pass";
    EXPECT_EQ(InvariantChecker::check(*layer, 1), "");
}

// Each case brings in one fault, expects the checker to name it, then undoes it. The cases share
// one world, so an undo must leave a state without faults or the next case would start from a
// broken one.
TEST_F(ActivePartsTest, TheInvariantCheckerKnowsTheCowsInPlay) {
    auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(0, 0), 0.0f));
    std::vector<DestructiblePObject*> fired = fireCows({cannon}, 0, 256);
    ASSERT_EQ(InvariantChecker::check(*layer, 7), "") << "256 cows in play are within the bound";

    struct Case {
        const char* fault;
        std::function<void()> make, undo;
        const char* mentions;
    };
    IBSRing<1> stray;
    DestructiblePObject* extra = nullptr;
    const Case cases[] = {
        {"a 257th cow in play",
         [&] {
             // Place 300 is at (15, 12), above the first 256 cows. This shot retires the first
             // cow, so the lines below take it off the queue and put it back in play to make 257.
             extra = fireCow(cannon, 300);
             layer->destructionQueue.clear();  // the retired first cow back in play
             fired[0]->firingLink().unlink();
             fired[0]->firingLink().linkBack(layer->cows);
         },
         [&] {
             fired[0]->firingLink().unlink();
             // The extra cow stays in play and the first is retired again, which brings the count
             // back to 256.
             fired[0]->scheduleDestruction(layer->destructionQueue, 0);
         },
         "more than 256"},
        {"a scheduled cow still in play", [&] { fired[5]->stateLink().linkBack(layer->destructionQueue); },
         [&] { fired[5]->stateLink().unlink(); }, "in play but not free"},
        {"a cow in another ring",
         [&] {
             fired[7]->firingLink().unlink();
             fired[7]->firingLink().linkBack(stray);
         },
         [&] {
             fired[7]->firingLink().unlink();
             // The cow returns to the back of the ring and not to its old place; the check after
             // the undo still expects no fault.
             fired[7]->firingLink().linkBack(layer->cows);
         },
         "not in cows"},
    };
    for (const Case& c : cases) {
        c.make();
        const std::string fault = InvariantChecker::check(*layer, 7);
        EXPECT_NE(fault.find(c.mentions), std::string::npos) << c.fault << ": " << fault;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix holding the frame number passed to check().
        EXPECT_EQ(fault.rfind("frame 7: ", 0), 0u) << fault;
        c.undo();
        EXPECT_EQ(InvariantChecker::check(*layer, 7), "") << "after undoing " << c.fault;
    }
    EXPECT_NE(extra, nullptr);
}

}  // namespace
