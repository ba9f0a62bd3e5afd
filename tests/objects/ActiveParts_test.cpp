// Engines push along their own axis with an exhaust; cannons fire cows on a cool-down.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/particles/ParticleSystemQuad.h"
#include "fixtures/GameTest.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"
#include "objects/PartFactory.h"

namespace {

class ActivePartsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        launch();
        emptyWorld();
    }

    /// The newest object of the ring.
    PObject* newest() { return static_cast<PObject*>(PObjectBase::fromObjectLink(layer->objects.prev)); }
};

TEST_F(ActivePartsTest, AnEnginePushesAlongItsOwnPlusY) {
    struct Case {
        float angle;
        b2Vec2 direction;
    } cases[] = {{0.0f, {0, 1}}, {1.5707964f, {-1, 0}}, {3.1415927f, {0, -1}}, {-1.5707964f, {1, 0}}};
    for (const Case& c : cases) {
        auto* engine = static_cast<Engine*>(createPart("engine_", b2Vec2(20, 15), c.angle));
        EXPECT_EQ(engine->thrust, 1.0f);
        engine->activate(true);
        layer->B2GameLayer::update(1.0f / 60);
        const b2Vec2 v = engine->body->GetLinearVelocity();
        const float expected = 1.0f / engine->body->GetMass() / 60;  // 1 N for one step
        EXPECT_NEAR(v.x, c.direction.x * expected, 1e-5) << "angle " << c.angle;
        EXPECT_NEAR(v.y, c.direction.y * expected, 1e-5) << "angle " << c.angle;
        layer->B2GameLayer::update(1.0f / 60);
        EXPECT_NEAR(engine->body->GetLinearVelocity().y, v.y, 1e-6) << "the push lasts one step";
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
    layer->B2GameLayer::update(1.0f / 60);
    // The exhaust sits 0.6 m behind the engine's centre.
    EXPECT_NEAR(engine->exhaust->getPosition().y, (engine->body->GetPosition().y - 0.6f) * 24, 1e-3);
}

TEST_F(ActivePartsTest, ACannonFiresOnTheFirstHeldActivationThenEveryTwentyFirst) {
    auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(20, 15), 0.0f));
    EXPECT_EQ(cannon->cooldown, 0);
    EXPECT_EQ(cannon->reloadFrames, 20);
    std::vector<int> shots;
    for (int activation = 1; activation <= 43; ++activation) {
        const PObject* before = newest();
        cannon->activate(true);
        if (newest() != before) shots.push_back(activation);
    }
    EXPECT_EQ(shots, (std::vector<int>{1, 22, 43}));
}

TEST_F(ActivePartsTest, AReleasedButtonKeepsAPartlyRunDownCoolDown) {
    auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(20, 15), 0.0f));
    cannon->activate(true);  // a shot
    for (int i = 0; i < 5; ++i)
        cannon->activate(true);
    EXPECT_EQ(cannon->cooldown, 15);
    for (int i = 0; i < 50; ++i)
        cannon->activate(false);
    EXPECT_EQ(cannon->cooldown, 15);
    const PObject* before = newest();
    for (int i = 0; i < 15; ++i)
        cannon->activate(true);
    EXPECT_EQ(newest(), before) << "15 held activations pass without a shot";
    cannon->activate(true);
    EXPECT_NE(newest(), before) << "the 16th fires";
    cannon->cooldown = -4;
    cannon->activate(false);
    EXPECT_EQ(cannon->cooldown, 0) << "a negative cool-down is cleared when released";
}

TEST_F(ActivePartsTest, ACowLeavesAheadOfTheCannonWithItsVelocity) {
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
        ASSERT_NE(cow, cannon);
        EXPECT_NEAR(cow->body->GetPosition().x, c.cowOffset.x, 1e-5);
        EXPECT_NEAR(cow->body->GetPosition().y, c.cowOffset.y, 1e-5);
        EXPECT_NEAR(cow->body->GetAngle(), c.angle + 1.5707964f, 1e-6);
        EXPECT_NEAR(cow->body->GetLinearVelocity().x, c.cowVelocity.x, 1e-5);
        EXPECT_NEAR(cow->body->GetLinearVelocity().y, c.cowVelocity.y, 1e-5);
        EXPECT_EQ(cannon->body->GetLinearVelocity(), c.velocity) << "no recoil";
        EXPECT_FALSE(cow->stateLink().isLinked()) << "a cow is free";
        EXPECT_EQ(cow->owner, -1);
        const b2Fixture* fixture = cow->body->GetFixtureList();
        EXPECT_EQ(fixture->GetDensity(), 2.0f);
        const auto* box = static_cast<const b2PolygonShape*>(fixture->GetShape());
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
    asteroid->objectLink().linkBack(layer->objects);

    auto* cannon = static_cast<Cannon*>(createPart("cannon_", b2Vec2(20, 15), 0.0f));
    cannon->activate(true);
    auto* cow = static_cast<DestructiblePObject*>(newest());
    const uint64_t cowId = cow->id;
    delete cannon;  // only the cow and the asteroid are left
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

}  // namespace
