// The physics layer: its fixed step and how contacts reach the objects.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures/GameTest.h"
#include "layers/MyContactListener.h"
#include "objects/CollisionHandler.h"
#include "objects/DestructiblePObject.h"
#include "objects/PObject.h"
#include "objects/PartFactory.h"

namespace {

/// Records which objects it was handed, in order.
struct RecordingHandler : CollisionHandler {
    // The flag comes from comparing the contact's fixture A body with the object's own body, so a
    // test can check the order of the calls from what was recorded rather than from positions.
    void handle(PObject* object, b2Contact* contact, const b2ContactImpulse*) override {
        calls.push_back(Call{object, contact->GetFixtureA()->GetBody() == object->body});
    }
    struct Call {
        PObject* object;
        bool isFixtureA;
    };
    std::vector<Call> calls;
};

// SetUp empties the world after launching, so the contacts a test sees come from the bodies it
// adds itself.
class B2GameLayerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        launch();
        emptyWorld();
    }

    // Makes a dynamic circle of radius 0.5 and puts it among the layer's objects. Only the pointer
    // to `handler` is stored, so the handler has to outlive the steps that may report a contact.
    PObject* ball(b2Vec2 at, b2Vec2 velocity, CollisionHandler* handler) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = at;
        def.linearVelocity = velocity;
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        PObject* object = createPObject("asteroid", layer->world, def, {fixture}, NodeVis(), VisParams());
        object->objectLink().linkBack(layer->objects);
        object->collisionHandler = handler;
        return object;
    }
};

// At 6 m/s one step of 1/60 s moves the ball 0.1 m. The same distance is expected for a dt of 0
// and of 3 seconds, so dt neither scales the step nor adds further ones.
TEST_F(B2GameLayerTest, EachFrameStepsExactlyOneSixtiethWhateverDt) {
    PObject* mover = ball(b2Vec2(5, 5), b2Vec2(6, 0), &defaultCollisionHandler);
    float x = mover->body->GetPosition().x;
    for (float dt : {1.0f / 60, 0.5f, 0.0f, 3.0f}) {
        // The qualified name runs this class's own update even if the layer's real type overrides
        // it.
        layer->B2GameLayer::update(dt);
        const float moved = mover->body->GetPosition().x - x;
        EXPECT_NEAR(moved, 6.0f / 60, 1e-5) << "dt " << dt;
        x = mover->body->GetPosition().x;
    }
}

// The centres start 2 m apart and the radii take up 1 m, so a 1 m gap closes at 6 m/s, or 0.1 m a
// step. The balls meet after about 10 steps, well inside the limit of 60.
TEST_F(B2GameLayerTest, ContactsReachBothObjectsFixtureAFirst) {
    RecordingHandler handler;
    ball(b2Vec2(5, 5), b2Vec2(3, 0), &handler);
    ball(b2Vec2(7, 5), b2Vec2(-3, 0), &handler);
    for (int i = 0; i < 60 && handler.calls.empty(); ++i)
        layer->B2GameLayer::update(1.0f / 60);
    ASSERT_GE(handler.calls.size(), 2u) << "the two balls never touched";
    // An even count keeps the i + 1 below in range.
    ASSERT_EQ(handler.calls.size() % 2, 0u);
    for (size_t i = 0; i < handler.calls.size(); i += 2) {
        EXPECT_TRUE(handler.calls[i].isFixtureA) << "call " << i;
        EXPECT_FALSE(handler.calls[i + 1].isFixtureA) << "call " << i + 1;
        EXPECT_NE(handler.calls[i].object, handler.calls[i + 1].object);
    }
}

TEST_F(B2GameLayerTest, AnAsteroidAndAPartBothHearTheirContact) {
    RecordingHandler asteroidHandler;
    PObject* asteroid = ball(b2Vec2(5, 5), b2Vec2(0, 0), &asteroidHandler);
    DestructiblePObject* part = createPart("destructible_", b2Vec2(7, 5), 0.0f);
    // The part covers 0.5 m a step towards the resting asteroid, so it arrives within a few steps.
    part->body->SetLinearVelocity(b2Vec2(-30, 0));
    for (int i = 0; i < 60 && asteroidHandler.calls.empty(); ++i)
        layer->B2GameLayer::update(1.0f / 60);
    ASSERT_FALSE(asteroidHandler.calls.empty());
    EXPECT_EQ(asteroidHandler.calls[0].object, asteroid);
    // The part keeps the handler createPart gave it and so records nothing here; its state link is
    // the evidence that this handler ran too.
    EXPECT_TRUE(part->stateLink().isLinked()) << "the part's own handler broke it";
}

TEST_F(B2GameLayerTest, ABodyWithoutAnObjectIsSkipped) {
    RecordingHandler handler;
    ball(b2Vec2(5, 5), b2Vec2(3, 0), &handler);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(7, 5);
    def.linearVelocity.Set(-3, 0);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    // Made directly through Box2D with no object attached, so one side of the contact has nothing
    // to be handed to.
    layer->world->CreateBody(&def)->CreateFixture(&circle, 1.0f);
    for (int i = 0; i < 60 && handler.calls.empty(); ++i)
        layer->B2GameLayer::update(1.0f / 60);
    ASSERT_FALSE(handler.calls.empty());
    for (const auto& call : handler.calls)
        EXPECT_NE(call.object, nullptr);
}

TEST_F(B2GameLayerTest, DestroyingAnEmptyWorldTwiceIsHarmless) {
    layer->destroyWorld();
    EXPECT_EQ(layer->world, nullptr);
    // This call starts with the world pointer already null.
    layer->destroyWorld();
    EXPECT_EQ(layer->world, nullptr);
    emptyWorld();
    EXPECT_NE(layer->world, nullptr);
}

TEST_F(B2GameLayerTest, VisualsFollowTheirBodyAfterTheStep) {
    DestructiblePObject* part = createPart("destructible_", b2Vec2(5, 5), 0.0f);
    // One step at 60 m/s moves the body about 1 m, or 24 units on screen, so a node left at its
    // place from before the step would miss the tolerance by far.
    part->body->SetLinearVelocity(b2Vec2(60, 0));
    layer->B2GameLayer::update(1.0f / 60);
    for (const AttachedVis& entry : part->visuals)
        EXPECT_NEAR(entry.node->getPosition().x, part->body->GetPosition().x * 24.0f, 1e-3);
}

}  // namespace
