// Breaking on impact and the destruction queue.
#include <gtest/gtest.h>

#include "fixtures/GameTest.h"
#include "objects/DestructiblePObject.h"
#include "objects/PartFactory.h"

namespace {

// Checks when a destructible part enters the layer's destruction queue and when that queue deletes
// it. Parts are created in an emptied world and reach the queue through an impulse handed to their
// collision handler, through a simulated crash, or through a direct call to scheduleDestruction.
// The tests read a part's state link to see whether it is queued and destructionDelay for the time
// it has left. Once `step` has run the queue down the part is freed, so its pointer must not be
// used after that.
class DestructibleTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        launch();
        emptyWorld();
    }

    static b2ContactImpulse impulseOf(float a, float b, int count) {
        b2ContactImpulse impulse{};
        impulse.normalImpulses[0] = a;
        impulse.normalImpulses[1] = b;
        // Far above the 1.1 limit, so the two cases that must not break would fail if the handler
        // added this term.
        impulse.tangentImpulses[0] = 100.0f;  // tangent impulses never count
        impulse.count = count;
        return impulse;
    }
};

TEST_F(DestructibleTest, BreaksOnlyAboveTheThreshold) {
    struct Case {
        float a, b;
        int count;
        bool breaks;
    } cases[] = {
        {0.6f, 0.5f, 2, false},  // exactly 1.1 as the game sums it
        {1.1f, 0.0f, 1, false}, {0.6f, 0.50001f, 2, true},
        {1.2f, 9.0f, 1, true},   // only `count` terms are summed
        {-1.2f, 0.0f, 1, true},  // the magnitude counts
    };
    for (const Case& c : cases) {
        DestructiblePObject* part = createPart("destructible_", b2Vec2(5, 5), 0.0f);
        const b2ContactImpulse impulse = impulseOf(c.a, c.b, c.count);
        part->collisionHandler->handle(part, nullptr, &impulse);
        EXPECT_EQ(part->stateLink().isLinked(), c.breaks)
            << "impulses " << c.a << " + " << c.b << " of " << c.count;
        if (c.breaks) {
            EXPECT_EQ(layer->destructionQueue.next, &part->stateLink());
            EXPECT_EQ(part->destructionDelay, 0.0f);
        }
        // Deleting the part must also take its link out of the queue. The breaking cases follow
        // one another, and each expects its own link to be the first one.
        delete part;
    }
}

TEST_F(DestructibleTest, AHardHitBetweenTwoPartsBreaksBoth) {
    DestructiblePObject* a = createPart("destructible_", b2Vec2(5, 5), 0.0f);
    DestructiblePObject* b = createPart("destructible_", b2Vec2(8, 5), 0.0f);
    a->body->SetLinearVelocity(b2Vec2(20, 0));
    b->body->SetLinearVelocity(b2Vec2(-20, 0));
    // The parts start 3 m apart and close at 40 m/s, so they meet within about five frames; 30 is
    // just a cap. The loop stops as soon as both are queued, because the checks below still read
    // both parts.
    for (int i = 0; i < 30 && layer->destructionQueue.count() < 2; ++i)
        layer->B2GameLayer::update(1 / 60.f);
    EXPECT_TRUE(a->stateLink().isLinked());
    EXPECT_TRUE(b->stateLink().isLinked());
}

TEST_F(DestructibleTest, SchedulingTwiceQueuesOnceAndKeepsTheSmallerDelay) {
    DestructiblePObject* part = createPart("destructible_", b2Vec2(5, 5), 0.0f);
    EXPECT_TRUE(part->scheduleDestruction(layer->destructionQueue, 2.0f));
    EXPECT_FALSE(part->scheduleDestruction(layer->destructionQueue, 3.0f));
    EXPECT_EQ(part->destructionDelay, 2.0f);
    // The result says whether the part was newly queued, not whether the delay changed: this call
    // returns false and still lowers 2.0 to 0.5.
    EXPECT_FALSE(part->scheduleDestruction(layer->destructionQueue, 0.5f));
    EXPECT_EQ(part->destructionDelay, 0.5f);
    EXPECT_EQ(layer->destructionQueue.count(), 1);
}

TEST_F(DestructibleTest, ALoosePartCannotBeScheduled) {
    DestructiblePObject* part = createPart("destructible_", b2Vec2(5, 5), 0.0f);
    // The same link serves both rings, so a part sitting among the loose parts cannot be in the
    // destruction queue as well.
    part->stateLink().linkBack(layer->looseParts);
    EXPECT_FALSE(part->scheduleDestruction(layer->destructionQueue, 0.0f));
    EXPECT_TRUE(layer->destructionQueue.empty());
}

TEST_F(DestructibleTest, DelayZeroGoesAtTheNextPassWhateverDt) {
    for (float dt : {0.0f, 1e-6f, 1.0f / 60, 5.0f}) {
        DestructiblePObject* part = createPart("destructible_", b2Vec2(5, 5), 0.0f);
        // Copied before the step, which frees the part; the search below compares ids and never
        // reads the old pointer.
        const uint64_t id = part->id;
        part->scheduleDestruction(layer->destructionQueue, 0.0f);
        step(1, dt);
        EXPECT_TRUE(layer->destructionQueue.empty()) << "dt " << dt;
        bool found = false;
        forEachInRing(layer->objects, PObjectBase::fromObjectLink,
                      [&](PObjectBase* o) { found = found || o->id == id; });
        EXPECT_FALSE(found) << "dt " << dt;
    }
}

TEST_F(DestructibleTest, APositiveDelayRunsDownWithTheFrames) {
    DestructiblePObject* part = createPart("destructible_", b2Vec2(5, 5), 0.0f);
    part->scheduleDestruction(layer->destructionQueue, 0.1f);
    step(5, 0.015f);  // 0.075 s
    ASSERT_FALSE(layer->destructionQueue.empty());
    EXPECT_NEAR(part->destructionDelay, 0.025f, 1e-6);
    // From 0.025 the first frame leaves 0.010 and the second gives -0.005, which is when the part
    // goes.
    step(2, 0.015f);  // the second frame takes it below zero
    EXPECT_TRUE(layer->destructionQueue.empty());
}

TEST_F(DestructibleTest, OnlyEnginesAndCannonsAreActive) {
    struct Case {
        const char* name;
        bool active;
    } cases[] = {{"destructible_", false},
                 {"destructible_heart", false},
                 {"engine_", true},
                 {"cannon_", true},
                 {"activepart_", true}};
    for (const Case& c : cases) {
        DestructiblePObject* part = createPart(c.name, b2Vec2(5, 5), 0.0f);
        ASSERT_NE(part, nullptr) << c.name;
        EXPECT_EQ(part->isActivePart(), c.active) << c.name;
        EXPECT_EQ(part->collisionHandler, &destructibleCollisionHandler) << c.name;
        // Through the base pointer the static type no longer helps, so `of` has to recognise the
        // part from the object itself.
        PObject* asPlain = part;
        EXPECT_EQ(DestructiblePObject::of(asPlain), part)
            << c.name << " must be known destructible by its kind";
        delete part;
    }
}

}  // namespace
