// A match's ships over a hundred different fields: each holds an engine and a cannon, and stands clear of
// every asteroid, every other ship, the soft walls and the score lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <box2d/b2_distance.h>

#include "engine/labels/LabelTTF.h"
#include "fixtures/GameTest.h"
#include "game/GameMode.h"
#include "game/GameRandom.h"
#include "game/MatchRules.h"
#include "game/Player.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"

namespace {

/// The gap between the shapes of two bodies as they stand, in metres (0 when they touch or overlap).
float gapBetween(const b2Body* a, const b2Body* b) {
    // Works on the first fixture of each body and on child 0 of its shape, so it suits bodies made
    // of a single convex shape.
    b2DistanceInput input;
    input.proxyA.Set(a->GetFixtureList()->GetShape(), 0);
    input.proxyB.Set(b->GetFixtureList()->GetShape(), 0);
    input.transformA = a->GetTransform();
    input.transformB = b->GetTransform();
    // Without the radii a circle would count as its centre point, and an asteroid of radius 1.9 m
    // would seem 1.9 m further away than it is.
    input.useRadii = true;
    b2SimplexCache cache;
    // Box2D reads the cache as a starting guess; a count of zero tells it there is none, which the
    // first call for a pair needs.
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance;
}

class MatchSpawnTest : public GameTest {};

// Rebuilds the game a hundred times and measures the ships in the very frame they are placed,
// before they can drift. The gaps come from real shapes for asteroids and ships, and from the
// parts' 0.45 m half-width for walls and labels.
TEST_F(MatchSpawnTest, EveryShipHoldsAnEngineAndACannonAndStandsClearOverAHundredFields) {
    const char* const fourPads = "0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n";
    int ships = 0;
    for (int seed = 0; seed < 100; ++seed) {
        SCOPED_TRACE("field " + std::to_string(seed));
        // The fixture is already set up when the body starts, so it is torn down before each new
        // set-up. The mode is chosen between the set-up and the launch, because the launch builds
        // the level from it.
        TearDown();
        SetUp();
        GameMode::chosen().match = true;
        launch(fourPads);
        // Each field a second or more after the set-up (overlapping asteroids have been pushed apart), and
        // the ships placed from a later point of the game's sequence.
        for (Player* p : layer->players)
            p->respawnTimer = 60 + 3 * seed;
        // Stops one frame before the ships come: seed 0 runs 59 frames, seed 99 runs 356 of its
        // 357.
        step(60 + 3 * seed - 1);
        // The extra draws come right before the placing frame, so they move the ships' draws
        // without changing the field: seed 99 skips 1287.
        for (int i = 0; i < seed * 13; ++i)
            GameRandom::next();
        step(1);
        // The soft wall's line, 30 points or 1.25 m in from the window's edge.
        const float wall = 30.0f * kMetresPerPoint;
        const float width = layer->winSize.width * kMetresPerPoint;
        const float height = layer->winSize.height * kMetresPerPoint;
        for (Player* p : layer->players) {
            ASSERT_TRUE(p->alive);
            ++ships;
            int engines = 0, cannons = 0;
            // Starts far above any real gap, so the first measurement replaces it; a gap with
            // nothing to measure stays large and passes.
            float asteroidGap = 1e9f, shipGap = 1e9f, wallGap = 1e9f;
            for (int x = p->used.minX; x <= p->used.maxX; ++x)
                for (int y = p->used.minY; y <= p->used.maxY; ++y) {
                    const DestructiblePObject* part = p->grid[x][y];
                    if (!part) continue;
                    engines += dynamic_cast<const Engine*>(part) != nullptr;
                    cannons += dynamic_cast<const Cannon*>(part) != nullptr;
                    const b2Vec2 c = part->body->GetPosition();
                    // The smallest distance to the four wall lines from the part's near edge. It
                    // treats the part as an upright square, and goes negative when the part
                    // crosses a line.
                    wallGap = std::min({wallGap, c.x - 0.45f - wall, width - wall - c.x - 0.45f,
                                        c.y - 0.45f - wall, height - wall - c.y - 0.45f});
                    forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* o) {
                        auto* object = static_cast<PObject*>(o);
                        auto* other = dynamic_cast<DestructiblePObject*>(object);
                        // What is not destructible counts as an asteroid. Among the rest, loose
                        // parts (owner -1) and the ship's own parts are left out, since the
                        // clearance is promised only towards other ships.
                        if (!other)
                            asteroidGap = std::min(asteroidGap, gapBetween(object->body, part->body));
                        else if (other->owner >= 0 && other->owner != p->index)
                            shipGap = std::min(shipGap, gapBetween(other->body, part->body));
                    });
                    // The score lines, as drawn this frame: no part's square overlaps one.
                    for (const cocos2d::LabelTTF* label : layer->scoreLabels) {
                        const cocos2d::Vec2 at = label->getPosition();
                        const cocos2d::Size size = label->getContentSize();
                        const float px = c.x / kMetresPerPoint, py = c.y / kMetresPerPoint,
                                    half = 0.45f / kMetresPerPoint;
                        // The label's position is its lower left corner, as its anchor is (0, 0).
                        // The comparisons are strict, so a part that only touches a label's edge
                        // does not overlap it.
                        const bool overlaps = px + half > at.x && px - half < at.x + size.width &&
                                              py + half > at.y && py - half < at.y + size.height;
                        EXPECT_FALSE(overlaps)
                            << "player " << p->index + 1 << "'s part at (" << px << ", " << py
                            << ") points lies under the score line at (" << at.x << ", " << at.y << ")";
                    }
                }
            EXPECT_GE(engines, 1) << "player " << p->index + 1;
            EXPECT_GE(cannons, 1) << "player " << p->index + 1;
            EXPECT_GE(asteroidGap, 2.0f) << "player " << p->index + 1 << " from the nearest asteroid";
            EXPECT_GE(shipGap, 2.0f) << "player " << p->index + 1 << " from the nearest other ship";
            EXPECT_GE(wallGap, 2.0f) << "player " << p->index + 1 << " from the nearest soft wall";
        }
        if (HasFailure()) break;  // one field's story is enough
    }
    // A hundred fields of four ships; it also fails if a launch yields too few players, which the
    // loops above would pass over in silence.
    EXPECT_EQ(ships, 400);
}

// Three runs from a fresh set-up: the first two must agree exactly, the third differs only in the
// draws taken before placing.
TEST_F(MatchSpawnTest, TheSpawnPlaceFollowsTheGamesGeneratorAlone) {
    struct Case {
        const char* what;
        int drawsBefore;  // taken from the generator after the launch
    } cases[] = {{"from the start", 0}, {"again from the start", 0}, {"seven draws later", 7}};
    b2Vec2 places[3];
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        TearDown();
        SetUp();
        GameMode::chosen().match = true;
        launch("0 0 connect\n");
        for (int k = 0; k < cases[i].drawsBefore; ++k)
            GameRandom::next();
        // Brings the ship in the next frame, so no further frames add draws between the skipped
        // ones and the placing.
        layer->players[0]->respawnTimer = 1;
        step(1);
        places[i] = layer->players[0]->partAt(Player::kHeartX, Player::kHeartY)->body->GetPosition();
    }
    // Exact equality is meant: the same draws through the same arithmetic give the same bits, and
    // a tolerance would hide another source of chance.
    EXPECT_EQ(places[0].x, places[1].x) << "the same sequence, the same place";
    EXPECT_EQ(places[0].y, places[1].y);
    // Half a metre is far beyond rounding, so the place must really have been chosen anew.
    EXPECT_GT(b2Distance(places[0], places[2]), 0.5f) << "another point of the sequence, another place";
}

}  // namespace
