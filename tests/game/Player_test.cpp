// A player's ship: building it, its welds, what connects to the heart, and activation groups.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/ShipTest.h"
#include "objects/ActivePart.h"
#include "objects/Engine.h"

namespace {

// Cells are written grid[x][y], with the heart at (40, 40).
class PlayerTest : public ShipTest {};

TEST_F(PlayerTest, AFirstShipHasSixConnectedPartsAroundTheHeart) {
    launch("0 0 connect\n");
    Player& p = player();
    // The timer starts at 300 and falls by one per update, so 299 updates leave 1 and the next one
    // builds the ship.
    step(299);
    EXPECT_FALSE(p.alive) << "the first ship comes on the 300th update";
    EXPECT_EQ(p.respawnTimer, 1);
    step(1);
    ASSERT_TRUE(p.alive);

    std::vector<DestructiblePObject*> parts;
    for (int x = 0; x < Player::kGridSize; ++x)
        for (int y = 0; y < Player::kGridSize; ++y)
            if (DestructiblePObject* part = p.grid[x][y]) {
                parts.push_back(part);
                EXPECT_EQ(part->owner, 0);
                EXPECT_EQ(part->gridX, x);
                EXPECT_EQ(part->gridY, y);
                // Six parts are the heart and five more. Even in a straight line the last is five
                // steps from the heart, counted along the grid.
                EXPECT_LE(std::abs(x - 40) + std::abs(y - 40), 5) << "within five cells of the heart";
                EXPECT_FALSE(part->stateLink().isLinked()) << "ship parts are not loose";
            }
    ASSERT_EQ(parts.size(), 6u);

    DestructiblePObject* heart = p.grid[40][40];
    ASSERT_NE(heart, nullptr);
    EXPECT_FALSE(heart->isActivePart());
    const b2Vec2 h = heart->body->GetPosition();
    EXPECT_GE(h.x, 0.0f);
    // The limit is 400 points turned into metres, about 16.67, because bodies are placed in
    // metres.
    EXPECT_LT(h.x, 400 * 0.041666668f);
    EXPECT_GE(h.y, 0.0f);
    EXPECT_LT(h.y, 400 * 0.041666668f);

    // The first part made after the heart is an engine; every other one an engine or a cannon.
    std::sort(parts.begin(), parts.end(), [](auto* a, auto* b) { return a->id < b->id; });
    // Ids rise in the order of creation, so after the sort index 0 is the first part made and
    // index 1 the one that followed it.
    EXPECT_EQ(parts[0], heart);
    EXPECT_NE(dynamic_cast<Engine*>(parts[1]), nullptr);
    for (size_t i = 1; i < parts.size(); ++i)
        EXPECT_TRUE(parts[i]->isActivePart());

    const Player::Connected connected = p.findConnected();
    for (DestructiblePObject* part : parts)
        EXPECT_TRUE(connected[part->gridX][part->gridY]);
    // Parts that form a closed square get a weld on every shared side, four for a block of two by
    // two, not just the three that would hold it together.
    EXPECT_EQ(jointCount(), adjacentPairs()) << "one weld per pair of neighbouring parts";
    for (DestructiblePObject* part : parts) {
        int neighbours = 0;
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            if (DestructiblePObject* n = p.partAt(part->gridX + dx, part->gridY + dy)) {
                ++neighbours;
                EXPECT_TRUE(welded(part, n));
            }
        // Equal counts rule out a second weld between the same two parts and a weld to anything
        // that is not a neighbour.
        EXPECT_EQ(jointsOf(part), neighbours);
    }
}

TEST_F(PlayerTest, FloodFillFollowsOnlyFourNeighbours) {
    launchWithShip();
    // (42, 41) meets (41, 40) only at a corner, while (39, 39) is reached through (39, 40). The
    // two cases differ only in having a part in between.
    buildShip(
        {{41, 40, "destructible_"}, {42, 41, "destructible_"}, {39, 40, "engine_"}, {39, 39, "cannon_"}});
    Player::Connected c = player().findConnected();
    EXPECT_TRUE(c[40][40]);
    EXPECT_TRUE(c[41][40]);
    EXPECT_FALSE(c[42][41]) << "touching only diagonally is not connected";
    EXPECT_TRUE(c[39][40]);
    EXPECT_TRUE(c[39][39]);
    EXPECT_FALSE(c[41][41]) << "empty cells are never connected";

    // Taking a part off the grid does not destroy it. The pointer is kept so that the test can
    // delete the heart at the end.
    DestructiblePObject* heart = player().grid[40][40];
    player().removeFromGrid(40, 40);
    // The fill starts at the heart's cell. With that empty nothing is connected, although the
    // other four parts are still in the grid.
    c = player().findConnected();
    for (int x = 0; x < Player::kGridSize; ++x)
        for (int y = 0; y < Player::kGridSize; ++y)
            EXPECT_FALSE(c[x][y]) << x << "," << y;
    delete heart;
}

TEST_F(PlayerTest, WeldsJoinFourNeighboursAndGoWithDestroyJoints) {
    launchWithShip();
    buildShip({{39, 40, "destructible_"},
               {41, 40, "destructible_"},
               {40, 39, "destructible_"},
               {40, 41, "destructible_"}});
    DestructiblePObject* heart = player().grid[40][40];
    EXPECT_EQ(jointsOf(heart), 4);
    EXPECT_EQ(jointCount(), 4);
    // Removes only the welds. The heart keeps its cell, which is what lets weldToNeighbours find
    // it and its neighbours again.
    player().destroyJoints(heart);
    EXPECT_EQ(jointsOf(heart), 0);
    EXPECT_EQ(jointCount(), 0);
    player().weldToNeighbours(40, 40);
    EXPECT_EQ(jointsOf(heart), 4);
    for (auto [x, y] : {std::pair{39, 40}, {41, 40}, {40, 39}, {40, 41}})
        EXPECT_TRUE(welded(heart, player().grid[x][y])) << x << "," << y;

    // Leaving the grid also breaks the part's welds: it had one, to the heart, so four become
    // three.
    player().removeFromGrid(41, 40);
    EXPECT_EQ(jointCount(), 3);
    player().removeFromGrid(41, 40);  // an empty cell stays empty
    EXPECT_EQ(player().grid[41][40], nullptr);
}

TEST_F(PlayerTest, CellsOutsideTheGridAreEmptyAndNeverFilled) {
    launchWithShip();
    buildShip({});
    Player& p = player();
    // A part at the grid's edge: its neighbour beyond the edge is simply not there.
    DestructiblePObject* edge = createPart("destructible_", b2Vec2(5, 5), 0.0f);
    // 80 is the last index on both axes. Two of this cell's neighbours lie beyond the grid and the
    // other two are empty, so no weld is made.
    p.placeInGrid(edge, 80, 80);
    EXPECT_EQ(jointsOf(edge), 0);
    EXPECT_EQ(p.partAt(81, 80), nullptr);
    EXPECT_EQ(p.partAt(-1, 0), nullptr);
    DestructiblePObject* outside = createPart("destructible_", b2Vec2(6, 6), 0.0f);
    // A refused part keeps owner -1, the value for no owner, so the caller still has to deal with
    // it; the test deletes it below.
    p.placeInGrid(outside, 81, 80);
    EXPECT_EQ(outside->owner, -1) << "a cell outside the grid takes no part";
    p.removeFromGrid(81, 80);
    p.removeFromGrid(-5, -5);
    // Cell (-1, 40) borders on cell (0, 40), which is inside the grid, but a start outside it
    // welds nothing.
    p.weldToNeighbours(-1, 40);
    EXPECT_EQ(jointsOf(edge), 0);
    delete outside;
}

TEST_F(PlayerTest, GroupsTintTheBaseSpriteAndUntintOnLeaving) {
    launchWithShip();
    buildShip({{41, 40, "engine_"}, {39, 40, "cannon_"}});
    Player& p = player();
    DestructiblePObject* engine = p.grid[41][40];
    // Finds the tinted sprite through mainVisIndex, since a part can have several visuals.
    auto base = [&](DestructiblePObject* part) { return part->visuals[part->mainVisIndex].node->getColor(); };

    p.assignToGroup(0, engine);
    EXPECT_EQ(base(engine), cocos2d::Color3B(166, 255, 170));
    // The tint is held twice, in the sprite and in the visual's own parameters, and both have to
    // agree.
    EXPECT_EQ(engine->visuals[engine->mainVisIndex].params.color, cocos2d::Color4B(166, 255, 170, 255));
    EXPECT_EQ(ActivePart::fromGroupLink(p.groups[0].next), engine);

    // A part leaves its old group before it joins another, and leaving turns the sprite white
    // again before the new tint is set.
    p.removeFromGroup(engine);
    p.assignToGroup(1, engine);
    EXPECT_TRUE(p.groups[0].empty());
    EXPECT_EQ(p.groups[1].count(), 1);
    EXPECT_EQ(base(engine), cocos2d::Color3B(255, 199, 199));

    p.removeFromGroup(engine);
    EXPECT_EQ(base(engine), cocos2d::Color3B::WHITE);
    EXPECT_TRUE(p.groups[1].empty());

    DestructiblePObject* cannon = p.grid[39][40];
    // A colour that no group uses. If leaving always reset the sprite, this part, which is in no
    // group, would turn white.
    cannon->visuals[cannon->mainVisIndex].node->setColor(cocos2d::Color3B(1, 2, 3));
    p.removeFromGroup(cannon);
    EXPECT_EQ(base(cannon), cocos2d::Color3B(1, 2, 3)) << "a part in no group keeps its tint";

    const cocos2d::Color3B colours[4] = {{166, 255, 170}, {255, 199, 199}, {184, 239, 255}, {254, 255, 166}};
    for (int g = 0; g < 4; ++g) {
        // On the first pass the cannon is in no group and the call changes nothing. On later
        // passes it takes the cannon out of group g - 1.
        p.removeFromGroup(cannon);
        p.assignToGroup(g, cannon);
        EXPECT_EQ(base(cannon), colours[g]) << "group " << g;
    }
}

TEST_F(PlayerTest, DeletingAGroupedPartTakesItOutOfItsGroup) {
    launchWithShip();
    buildShip({{41, 40, "engine_"}, {42, 40, "engine_"}});
    Player& p = player();
    p.assignToGroup(2, p.grid[41][40]);
    p.assignToGroup(2, p.grid[42][40]);
    DestructiblePObject* first = p.grid[41][40];
    // The part comes off the grid first, so that no cell is left pointing at deleted memory. Its
    // group is not touched here: the deletion itself has to unlink it, leaving only the second
    // engine.
    p.removeFromGrid(41, 40);
    delete first;
    EXPECT_EQ(p.groups[2].count(), 1);
}

}  // namespace
