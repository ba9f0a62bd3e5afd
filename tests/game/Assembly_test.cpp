// Ships changing shape on their own: loose parts docking, parts cut off from the heart breaking away.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/labels/LabelTTF.h"
#include "game/ShipTest.h"

namespace {

class AssemblyTest : public ShipTest {
protected:
    /// A loose part at `at` (metres) with `angle`, as the spawner makes them.
    DestructiblePObject* loose(b2Vec2 at, float angle = 1.0f) {
        DestructiblePObject* part = createPart("destructible_", at, angle);
        part->stateLink().linkBack(layer->looseParts);
        return part;
    }

    bool exists(uint64_t id) {
        bool found = false;
        forEachInRing(layer->objects, PObjectBase::fromObjectLink,
                      [&](PObjectBase* o) { found = found || o->id == id; });
        return found;
    }
};

TEST_F(AssemblyTest, ALoosePartDocksJustInsideTheCatchDistanceOnly) {
    launchWithShip();
    buildShip({}, b2Vec2(10, 10));
    const b2Vec2 s = player().grid[40][40]->body->GetPosition();

    // Just outside: the distance as the game computes it is not less than 1.4 m.
    b2Vec2 outside = s + b2Vec2(1.4f, 0.0f);
    while (b2Distance(outside, s) < 1.4f)
        outside.x = std::nextafter(outside.x, 100.0f);
    ASSERT_NEAR(b2Distance(outside, s), 1.4f, 1e-5);
    DestructiblePObject* far = loose(outside);
    step(1);
    EXPECT_EQ(far->owner, -1);
    EXPECT_TRUE(far->stateLink().isLinked()) << "at 1.4 m the part stays loose";
    delete far;

    DestructiblePObject* near = loose(s + b2Vec2(1.39f, 0.0f));
    step(1);
    EXPECT_EQ(near->owner, 0);
    EXPECT_EQ(player().grid[41][40], near);
    EXPECT_FALSE(near->stateLink().isLinked()) << "a docked part is no longer loose";
    EXPECT_TRUE(welded(near, player().grid[40][40]));
}

TEST_F(AssemblyTest, ADockedPartTakesTheCatchersAngleOneMetreAlongItsAxis) {
    launchWithShip();
    buildShip({}, b2Vec2(10, 10));
    DestructiblePObject* heart = player().grid[40][40];
    const float a = 0.5f;
    heart->body->SetTransform(heart->body->GetPosition(), a);
    const b2Vec2 s = heart->body->GetPosition();
    DestructiblePObject* part = loose(s + 1.2f * b2Vec2(std::cos(a), std::sin(a)), 2.0f);
    // Docking runs before the frame's physics step, which then moves the welded pair only a little.
    const b2Vec2 expected = s + b2Vec2(std::cos(a), std::sin(a));
    step(1);
    ASSERT_EQ(player().grid[41][40], part) << "the cell is the grid offset of direction 0";
    EXPECT_NEAR(part->body->GetAngle(), a, 0.05f) << "the catcher's angle, not its own";
    EXPECT_NEAR(part->body->GetPosition().x, expected.x, 0.05f);
    EXPECT_NEAR(part->body->GetPosition().y, expected.y, 0.05f);
}

TEST_F(AssemblyTest, EqualCandidatesGoToTheEarlierDirection) {
    launchWithShip();
    buildShip({{41, 40, "destructible_"}}, b2Vec2(10, 10));
    const b2Vec2 s = player().grid[40][40]->body->GetPosition();
    // On the heart itself: up, left and down are all 1 m away; up (direction 1) comes first.
    DestructiblePObject* part = loose(s);
    step(1);
    EXPECT_EQ(player().grid[40][41], part);
}

TEST_F(AssemblyTest, ACatcherWithAllNeighboursTakenCatchesNothing) {
    launchWithShip();
    buildShip({{39, 40, "destructible_"},
               {41, 40, "destructible_"},
               {40, 39, "destructible_"},
               {40, 41, "destructible_"}},
              b2Vec2(10, 10));
    // Within reach of the full heart and of the upper arm only, which comes later in the scan.
    const b2Vec2 s = player().grid[40][40]->body->GetPosition();
    DestructiblePObject* part = loose(s + b2Vec2(0.5f, 0.6f));
    step(1);
    EXPECT_EQ(part->owner, 0);
    EXPECT_EQ(player().grid[41][41], part) << "caught by the upper arm, to its right";
}

TEST_F(AssemblyTest, APartDockedInAFrameCatchesAnotherInTheSameFrame) {
    launchWithShip();
    buildShip({}, b2Vec2(10, 10));
    const b2Vec2 s = player().grid[40][40]->body->GetPosition();
    // Out of the heart's reach, but 1.2 m from the cell to its right; made first, so it is looked at
    // before the part that docks there.
    DestructiblePObject* outer = loose(s + b2Vec2(2.2f, 0.0f));
    DestructiblePObject* inner = loose(s + b2Vec2(1.2f, 0.0f));
    step(1);
    EXPECT_EQ(player().grid[41][40], inner) << "caught by the heart";
    EXPECT_EQ(player().grid[42][40], outer) << "caught by the part docked just before, in the same frame";
    EXPECT_EQ(outer->owner, 0);
    EXPECT_TRUE(welded(outer, inner));
}

TEST_F(AssemblyTest, CuttingTheJoiningPartBreaksOffTheArmOneFrameLater) {
    launchWithShip();
    buildShip({{41, 40, "destructible_"},
               {42, 40, "engine_"},
               {42, 41, "cannon_"},
               {43, 42, "destructible_"},
               {39, 40, "destructible_"}},
              b2Vec2(10, 10));
    Player& p = player();
    // (43, 42) touches the arm only diagonally; it is cut off from the start and goes in the first frame.
    const uint64_t joint = p.grid[41][40]->id, arm1 = p.grid[42][40]->id, arm2 = p.grid[42][41]->id;
    const uint64_t kept = p.grid[39][40]->id;
    step(1);
    ASSERT_NE(p.grid[43][42], nullptr);
    EXPECT_TRUE(p.grid[43][42]->stateLink().isLinked()) << "the diagonal part is scheduled";
    step(1);
    EXPECT_EQ(p.grid[43][42], nullptr);

    p.grid[41][40]->scheduleDestruction(layer->destructionQueue, 0.0f);
    step(1);
    EXPECT_FALSE(exists(joint));
    EXPECT_TRUE(exists(arm1)) << "the arm stays in the grid for one frame";
    EXPECT_EQ(layer->destructionQueue.count(), 2) << "both arm parts are scheduled";
    step(1);
    EXPECT_FALSE(exists(arm1));
    EXPECT_FALSE(exists(arm2));
    EXPECT_EQ(p.grid[42][40], nullptr);
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(p.alive);
}

TEST_F(AssemblyTest, LosingTheHeartBreaksTheShipAndRespawnsItLater) {
    launchWithShip();
    buildShip({{41, 40, "destructible_"}, {42, 40, "engine_"}}, b2Vec2(10, 10));
    Player& p = player();
    p.grid[40][40]->scheduleDestruction(layer->destructionQueue, 0.0f);
    step(1);
    EXPECT_FALSE(p.alive) << "the heart check of the same frame notices";
    EXPECT_EQ(p.respawnTimer, 300);
    EXPECT_EQ(layer->scoreLabels[0]->getString(), "Player #1 Score: 0 (Respawning)");
    EXPECT_EQ(layer->destructionQueue.count(), 2);
    step(1);
    EXPECT_TRUE(layer->destructionQueue.empty());
    EXPECT_EQ(p.grid[41][40], nullptr);
    step(298);
    EXPECT_FALSE(p.alive);
    step(1);
    EXPECT_TRUE(p.alive);
    EXPECT_EQ(layer->scoreLabels[0]->getString(), "Player #1 Score: 0 ");
}

TEST_F(AssemblyTest, APartDockedAsTheHeartIsLostGoesWithTheShip) {
    launchWithShip();
    buildShip({{41, 40, "destructible_"}}, b2Vec2(10, 10));
    Player& p = player();
    DestructiblePObject* arm = p.grid[41][40];
    // Caught by the arm in the frame the heart goes, after the break-up step has run.
    DestructiblePObject* part = loose(arm->body->GetPosition() + b2Vec2(1.2f, 0.0f));
    const uint64_t id = part->id;
    p.grid[40][40]->scheduleDestruction(layer->destructionQueue, 0.0f);
    step(1);
    ASSERT_FALSE(p.alive);
    EXPECT_EQ(p.grid[42][40], part) << "it did dock";
    EXPECT_TRUE(part->stateLink().isLinked()) << "and is scheduled with the rest of the broken ship";
    step(1);
    EXPECT_FALSE(exists(id));
    for (int x = 0; x < Player::kGridSize; ++x)
        for (int y = 0; y < Player::kGridSize; ++y)
            EXPECT_EQ(p.grid[x][y], nullptr) << x << "," << y;

    step(299);
    ASSERT_TRUE(p.alive);
    int parts = 0;
    for (int x = 0; x < Player::kGridSize; ++x)
        for (int y = 0; y < Player::kGridSize; ++y)
            parts += p.grid[x][y] ? 1 : 0;
    EXPECT_EQ(parts, 6) << "the new ship is whole";
}

TEST_F(AssemblyTest, APartCaughtIntoTheEmptyHeartCellBecomesTheHeart) {
    launchWithShip();
    buildShip({{41, 40, "destructible_"}}, b2Vec2(10, 10));
    Player& p = player();
    DestructiblePObject* heart = p.grid[40][40];
    DestructiblePObject* part = loose(heart->body->GetPosition() + b2Vec2(0.0f, 0.0f));
    heart->scheduleDestruction(layer->destructionQueue, 0.0f);
    // The loose part sits on the heart's place: once the heart is gone, the arm's nearest free cell is it.
    step(1);
    EXPECT_EQ(p.grid[40][40], part);
    EXPECT_TRUE(p.alive) << "the heart check finds the cell occupied";
}

TEST_F(AssemblyTest, ALoosePartNearTwoShipsDocksOntoTheFirstPlayers) {
    launch("0 0 connect\n0 2 connect\n");
    step(300);
    keepOnlyShips();
    ASSERT_EQ(layer->players.size(), 2u);
    Player& first = *layer->players[0];
    Player& second = *layer->players[1];
    DestructiblePObject* a = first.grid[40][40];
    DestructiblePObject* b = second.grid[40][40];
    // Both hearts side by side, 2.4 m apart, with a loose part in the middle.
    a->body->SetTransform(b2Vec2(10, 10), 0.0f);
    b->body->SetTransform(b2Vec2(12.4f, 10), 0.0f);
    for (Player* pl : {&first, &second})
        for (int x = 0; x < Player::kGridSize; ++x)
            for (int y = 0; y < Player::kGridSize; ++y)
                if (pl->grid[x][y] && !(x == 40 && y == 40)) {
                    DestructiblePObject* part = pl->grid[x][y];
                    pl->removeFromGrid(x, y);
                    delete part;
                }
    DestructiblePObject* part = loose(b2Vec2(11.2f, 10));
    step(1);
    EXPECT_EQ(part->owner, first.index);
}

}  // namespace
