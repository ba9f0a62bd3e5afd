// A match: who scores when a heart is lost, a round won and the next one built, the four spawn places,
// a new ship's groups, cows that expire, damping, and the labels and banner that show it all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/labels/LabelTTF.h"
#include "game/GameMode.h"
#include "game/GameRandom.h"
#include "game/MatchRules.h"
#include "game/ShipControls.h"
#include "game/ShipTest.h"
#include "objects/Cannon.h"
#include "objects/Engine.h"
#include "presentation/PlayOverlay.h"
#include "presentation/PlayerColours.h"

namespace {

// Helpers that build match situations by hand, such as a cow, an asteroid, an empty grid or a
// heart about to go, and leave the game's own frames to judge them. Players are named by pad index
// from 0, while texts on screen count from 1.
class MatchTest : public ShipTest {
protected:
    /// A match to `points` with pads 0..players-1 connected, run to their first ships (frame 300);
    /// `later` are pad-script lines for later frames.
    void startMatch(int players, int points = 5, const std::string& later = "") {
        // Set before the launch, which reads the mode when it builds the level and the players.
        GameMode::chosen().match = true;
        GameMode::chosen().matchPoints = points;
        std::string script;
        for (int i = 0; i < players; ++i)
            script += "0 " + std::to_string(i) + " connect\n";
        launch(script + later);
        step(Player::kRespawnFrames);
        // A failed assertion in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(layer->players.size(), static_cast<size_t>(players));
    }
    // Looks the player up by pad index and dereferences the result, so the pad must have been
    // connected at the launch.
    Player& nth(int index) { return *layer->playerWithIndex(index); }
    // Null once the heart is gone, so callers that may have lost it check before use.
    DestructiblePObject* heartOf(int index) { return nth(index).partAt(Player::kHeartX, Player::kHeartY); }
    /// A cow in play fired by pad index `firedBy` now, far from everything.
    DestructiblePObject* makeCow(int firedBy, b2Vec2 at = b2Vec2(26, 29)) {
        // An ordinary part becomes a cow through the three settings below: who fired it, when, and
        // its place in the cows ring. The frame matters, as a cow's age is counted from it.
        auto* cow = createPart("destructible_", at, 0.0f);
        cow->firedBy = firedBy;
        cow->firedAtFrame = layer->match.frame;
        cow->firingLink().linkBack(layer->cows);
        return cow;
    }
    /// A cow of `hitter` touches `target`'s heart at the current frame.
    void hit(int hitter, int target) {
        // Reports the touch straight to the rules, without a collision, so the hit falls on an
        // exact frame and neither body is moved or damaged. The cow goes at once and cannot touch
        // anything later.
        DestructiblePObject* cow = makeCow(hitter);
        MatchRules::noteTouch(*layer, *cow, heartOf(target)->body);
        delete cow;
    }
    /// `target`'s heart breaks `frames` frames from now (it goes in the last of them).
    void loseHeartAfter(int target, int frames) {
        // The last frame is kept for the destruction itself: with 10, nine frames pass, the heart
        // is scheduled, and the tenth removes it. `frames` must be at least 1.
        step(frames - 1);
        heartOf(target)->scheduleDestruction(layer->destructionQueue, 0.0f);
        step(1);
        ASSERT_FALSE(nth(target).alive) << "the heart of " << target << " should be gone";
    }
    /// Takes pad index `index`'s ship away (its player then waits for a new one).
    void clearShip(int index) {
        Player& p = nth(index);
        for (int x = p.used.minX; x <= p.used.maxX; ++x)
            for (int y = p.used.minY; y <= p.used.maxY; ++y)
                if (DestructiblePObject* part = p.grid[x][y]) {
                    // Out of the grid first, then deleted, so the grid does not keep a pointer to
                    // a part that is gone.
                    p.removeFromGrid(x, y);
                    delete part;
                }
    }
    /// An asteroid of `radius` metres at `at`, moving at `velocity`, as the level builds them.
    PObject* makeAsteroid(b2Vec2 at, float radius, b2Vec2 velocity) {
        // The shape and the definitions live on the stack; Box2D copies them when it makes the
        // body and the fixture, so they may end with this function.
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position = at;
        def.linearVelocity = velocity;
        b2Body* body = layer->world->CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = radius;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 2.0f;
        fixture.friction = 0.2f;
        body->CreateFixture(&fixture);
        PObject* asteroid = createPObject("asteroid", body, NodeVis(nullptr, nullptr), VisParams());
        // Without this link the asteroid would move in the world but be missed by walks over the
        // layer's objects.
        asteroid->objectLink().linkBack(layer->objects);
        return asteroid;
    }
    // In the order of the player list, which equals pad order here because startMatch connects
    // pads 0, 1, 2 without gaps.
    std::vector<int> scores() {
        std::vector<int> s;
        for (Player* p : layer->players)
            s.push_back(p->score);
        return s;
    }
    int objectsOfClass(bool asteroid) {
        int n = 0;
        forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* o) {
            // Adds one when "is not destructible" equals the argument, so true counts asteroids
            // and false counts parts, docked ones included.
            n += (dynamic_cast<DestructiblePObject*>(o) == nullptr) == asteroid;
        });
        return n;
    }
};

struct Hit {
    // A touch by `hitter`'s cow on `target`'s heart, both pad indexes.
    int hitter, target, framesBefore;
};
struct ScoringCase {
    const char* what;
    // One score for each of the three players, in pad order, as in `after`.
    std::vector<int> before;
    std::vector<Hit> hits;  // in order; framesBefore counts back from the loss
    // The pad index of the player whose heart goes.
    int lost;
    bool selfDestruct;
    std::vector<int> after;
};

// Plays a table of hits and losses against the scoring window. Rows one and two differ by a single
// frame and pin its edge: 300 frames still score, 301 do not.
TEST_F(MatchTest, ALostHeartScoresForTheLastHitterWithin300FramesElseCostsNothing) {
    const ScoringCase cases[] = {
        {"a hit, then the heart lost 300 frames later", {0, 0, 0}, {{1, 0, 300}}, 0, false, {0, 1, 0}},
        {"a hit, then the heart lost 301 frames later", {2, 0, 0}, {{1, 0, 301}}, 0, false, {2, 0, 0}},
        {"two hitters: the last one scores", {0, 0, 0}, {{1, 0, 200}, {2, 0, 100}}, 0, false, {0, 0, 1}},
        {"a hit on another ship does not count", {1, 0, 0}, {{1, 2, 10}}, 0, false, {1, 0, 0}},
        {"one's own cow marks nothing", {1, 0, 0}, {{0, 0, 10}}, 0, false, {1, 0, 0}},
        {"self-destruct without a hit", {2, 0, 0}, {}, 0, true, {2, 0, 0}},
        {"self-destruct after a hit scores for the hitter", {0, 0, 0}, {{2, 0, 150}}, 0, true, {0, 0, 1}},
        {"a loss nobody caused leaves every score", {0, 3, 1}, {}, 0, false, {0, 3, 1}},
    };
    for (const ScoringCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh game, since scores, hit marks and the frame count would otherwise
        // carry over.
        TearDown();
        SetUp();
        // Self-destruct: START held from frame 301 for the 120 frames it takes.
        startMatch(3, 5, c.selfDestruct ? "301 0 +START\n" : "");
        // Removes the asteroids and loose parts, whose touches could mark or break a ship and
        // spoil the row.
        keepOnlyShips();
        for (size_t i = 0; i < c.before.size(); ++i)
            layer->players[i]->score = c.before[i];
        // For a plain loss 400 frames leave room for the earliest hit, 301 before the end.
        const int total = c.selfDestruct ? ShipControls::kSelfDestructFrames : 400;
        int done = 0;
        for (const Hit& h : c.hits) {
            step(total - h.framesBefore - done);
            // `done` counts the frames already run, so each hit is placed from the loss backwards.
            // With hits 200 and 100 before a loss at 400, the steps are 200, 100 and then the last
            // 100. Hits must be listed from earliest to latest.
            done = total - h.framesBefore;
            hit(h.hitter, h.target);
        }
        if (c.selfDestruct) {
            step(total - done);  // the frame START reaches 120 held frames schedules the heart
            step(1);             // and the next destroys it
            EXPECT_FALSE(nth(c.lost).alive);
        } else {
            loseHeartAfter(c.lost, total - done);
        }
        EXPECT_EQ(scores(), c.after);
        // If the mark stayed, the player's next ship could give a point for a hit on the old one.
        EXPECT_EQ(nth(c.lost).lastHitBy, -1) << "a lost heart forgets its hits";
    }
}

// The counterpart to hit(): a real cow flies into a real heart, so the mark has to arrive through
// the physics contact.
TEST_F(MatchTest, ACowTouchingAnotherShipMarksItAsHitByTheCowsOwner) {
    startMatch(2);
    keepOnlyShips();
    // Player 1's ship a little below player 0's heart, a cow of player 1 between them moving up.
    DestructiblePObject* target = heartOf(0);
    const b2Vec2 at = target->body->GetPosition() - b2Vec2(0.0f, 2.5f);
    DestructiblePObject* cow = makeCow(1, at);
    // At 6 m/s it covers a tenth of a metre per frame, so the 2.5 m between the centres take well
    // under the 60 frames allowed below.
    cow->body->SetLinearVelocity(b2Vec2(0.0f, 6.0f));
    const int64_t firedAt = layer->match.frame;
    // Stops at the first mark, and the limit keeps a missed contact from looping for ever.
    for (int i = 0; i < 60 && nth(0).lastHitBy < 0; ++i)
        step(1);
    EXPECT_EQ(nth(0).lastHitBy, 1);
    EXPECT_GT(nth(0).lastHitFrame, firedAt);
    EXPECT_LE(nth(0).lastHitFrame, firedAt + 60);
    EXPECT_EQ(nth(1).lastHitBy, -1);
}

TEST_F(MatchTest, TwoShipsThatMeetMarkEachOtherAsHitAndSurviveTheSlowBump) {
    startMatch(2);
    keepOnlyShips();
    // Lone hearts: player 1's at rest, player 2's 3 m to its right coming at 1.5 m/s.
    buildShip({}, b2Vec2(20, 15));
    // Only the grid is emptied here. The new heart goes in before the next frame, so the heart
    // check finds the cell occupied and the player stays alive.
    clearShip(1);
    DestructiblePObject* other = createPart("destructible_heart", b2Vec2(23, 15), 0.0f);
    nth(1).placeInGrid(other, Player::kHeartX, Player::kHeartY);
    other->body->SetLinearVelocity(b2Vec2(-1.5f, 0));
    // Centres 3 m apart leave about 2.1 m between the edges, which takes some 84 frames at 1.5
    // m/s, inside the limit of 120.
    for (int i = 0; i < 120 && nth(0).lastHitBy < 0; ++i)
        step(1);
    EXPECT_EQ(nth(0).lastHitBy, 1);
    EXPECT_EQ(nth(1).lastHitBy, 0);
    EXPECT_EQ(nth(0).lastHitFrame, nth(1).lastHitFrame) << "one contact marks both";
    // Breaking is scheduled and carried out in later frames, so the test waits before it calls the
    // hearts whole.
    step(30);
    EXPECT_TRUE(nth(0).alive && nth(1).alive) << "a bump at 1.5 m/s breaks neither heart";
    EXPECT_EQ(scores(), (std::vector<int>{0, 0}));
}

TEST_F(MatchTest, FivePointsWinTheRoundAndABannerLeadsToAFreshLevel) {
    startMatch(2);
    // The asteroids' places in round one, kept to show later that the next round does not repeat
    // them.
    std::vector<b2Vec2> firstLevel;
    forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* o) {
        if (!dynamic_cast<DestructiblePObject*>(o))
            firstLevel.push_back(static_cast<PObject*>(o)->body->GetPosition());
    });
    ASSERT_EQ(firstLevel.size(), 15u);
    // One point short of the five, so the next lost heart decides the round.
    nth(1).score = 4;
    hit(1, 0);
    loseHeartAfter(0, 10);
    EXPECT_EQ(scores(), (std::vector<int>{0, 5}));
    EXPECT_EQ(layer->match.winner, 1);
    // The full count is still there in the frame of the win; the countdown starts with the next
    // one.
    EXPECT_EQ(layer->match.bannerFrames, MatchRules::kBannerFrames);
    const PlayOverlay* overlay = PlayOverlay::of(*layer);
    ASSERT_NE(overlay, nullptr);
    cocos2d::LabelTTF* banner = overlay->banner().label();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->getString(), "Player #2 wins!");
    const cocos2d::Color3B colour = banner->getColor();
    const cocos2d::Color3B expected = PlayerColours::of(1);
    // Compared as integers, so that a failure prints readable numbers and not raw bytes.
    EXPECT_EQ((std::vector<int>{colour.r, colour.g, colour.b}),
              (std::vector<int>{expected.r, expected.g, expected.b}));
    EXPECT_EQ(layer->scoreLabels[1]->getString(), "Player #2 Score: 5 of 5 ");

    // Nothing scores while the banner shows.
    nth(1).lastHitBy = 0;
    // A fresh hit by player 0 on the winner, which would earn a point if the round were still
    // open.
    nth(1).lastHitFrame = layer->match.frame;
    heartOf(1)->scheduleDestruction(layer->destructionQueue, 0.0f);
    step(1);
    EXPECT_EQ(scores(), (std::vector<int>{0, 5}));

    const uint64_t drawsBefore = GameRandom::draws();
    // The step above used one banner frame and the step below uses the last, so 1 + (N - 2) + 1
    // makes exactly N. Changing any of the three moves the round's start off the checked frame.
    step(MatchRules::kBannerFrames - 2);
    EXPECT_EQ(layer->match.round, 1) << "the banner still shows";
    step(1);
    EXPECT_EQ(layer->match.round, 2);
    EXPECT_EQ(layer->match.winner, -1);
    // The same label is read again through the pointer taken earlier, so the overlay has to keep
    // its label across rounds.
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->getString(), "Round 2") << "the new round says so where the banner was";
    const cocos2d::Color3B roundColour = banner->getColor();
    EXPECT_EQ((std::vector<int>{roundColour.r, roundColour.g, roundColour.b}),
              (std::vector<int>{255, 255, 255}))
        << "the round's line is in no player's colour";
    EXPECT_EQ(scores(), (std::vector<int>{0, 0}));
    EXPECT_EQ(objectsOfClass(true), 15) << "fifteen new asteroids";
    EXPECT_EQ(layer->looseParts.count(), 20);
    EXPECT_EQ(layer->cows.count(), 0);
    // A generator started afresh would repeat round one's level; the count going on rising shows
    // that it was not.
    EXPECT_GT(GameRandom::draws(), drawsBefore) << "the level comes from the generator, continuing";
    // Counts pairs of a new and an old asteroid less than a centimetre apart, whichever their
    // places in the ring.
    int same = 0;
    forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* o) {
        if (dynamic_cast<DestructiblePObject*>(o)) return;
        for (const b2Vec2& p : firstLevel)
            same += b2Distance(p, static_cast<PObject*>(o)->body->GetPosition()) < 0.01f;
    });
    EXPECT_EQ(same, 0) << "the new round's asteroids are not the first round's";
    for (Player* p : layer->players) {
        EXPECT_FALSE(p->alive) << p->index;
        // Everyone waits the full time again, the player who still had a ship at the end included.
        EXPECT_EQ(p->respawnTimer, Player::kRespawnFrames) << p->index;
    }
    step(Player::kRespawnFrames);
    EXPECT_TRUE(nth(0).alive);
    EXPECT_TRUE(nth(1).alive);
}

// Runs the same launch in both modes; the groups are given only in a match, and in the sandbox the
// new parts belong to none.
TEST_F(MatchTest, ANewShipFliesWithEnginesOnAAndCannonsOnBOnlyInAMatch) {
    for (const bool match : {true, false}) {
        SCOPED_TRACE(match ? "match" : "sandbox");
        TearDown();
        SetUp();
        GameMode::chosen().match = match;
        launch("0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n");
        // Without loose parts, which could dock in the frame the ships are built.
        step(Player::kRespawnFrames - 1);
        keepOnlyShips();
        step(1);
        int engines = 0, cannons = 0;
        for (Player* p : layer->players) {
            for (int x = p->used.minX; x <= p->used.maxX; ++x)
                for (int y = p->used.minY; y <= p->used.maxY; ++y) {
                    DestructiblePObject* part = p->grid[x][y];
                    // Hearts and plain parts have no group link, so only active parts go on to the
                    // cast and the search below.
                    if (!part || !part->isActivePart()) continue;
                    // Group 0 is the one on A and group 1 the one on B; -1 stands for no group.
                    const int expected = !match ? -1 : dynamic_cast<Cannon*>(part) ? 1 : 0;
                    int group = -1;
                    // Searches the rings themselves, so the test sees what a button press would
                    // reach. The result stays -1 when no ring holds the part.
                    for (int g = 0; g < 4; ++g)
                        forEachInRing(p->groups[g], ActivePart::fromGroupLink, [&](ActivePart* a) {
                            if (a == part) group = g;
                        });
                    EXPECT_EQ(group, expected) << "part " << part->id << " of player " << p->index;
                    (dynamic_cast<Cannon*>(part) ? cannons : engines) += 1;
                }
        }
        // Without these two checks the loop above would pass on ships that have no active parts.
        EXPECT_GT(engines, 0);
        EXPECT_GT(cannons, 0) << "four ships of five parts hold a cannon somewhere";
    }
}

TEST_F(MatchTest, ACowBreaksBy600FramesAfterItWasFiredOnlyInAMatch) {
    for (const bool match : {true, false}) {
        SCOPED_TRACE(match ? "match" : "sandbox");
        TearDown();
        SetUp();
        if (match) {
            startMatch(1);
        } else {
            launchWithShip();
        }
        keepOnlyShips();
        DestructiblePObject* cow = makeCow(0);
        // The id is kept because the cow is deleted during the test, and its pointer could not be
        // used after that.
        const uint64_t id = cow->id;
        auto exists = [&] {
            bool found = false;
            forEachInRing(layer->objects, PObjectBase::fromObjectLink,
                          [&](PObjectBase* o) { found = found || o->id == id; });
            return found;
        };
        // One frame short of the limit, so the single step that follows separates frame 599 from
        // frame 600.
        step(MatchRules::kCowLifeFrames - 1);
        EXPECT_TRUE(exists()) << "599 frames old";
        EXPECT_EQ(layer->cows.count(), 1);
        step(1);
        // Covers both modes in one line: in a match the cow must be gone, in the sandbox it must
        // still be there.
        EXPECT_EQ(exists(), !match) << "600 frames old";
        EXPECT_EQ(layer->cows.count(), match ? 0 : 1);
    }
}

TEST_F(MatchTest, AsteroidsAndLoosePartsAreDampedInAMatchAndShipPartsAreNot) {
    startMatch(1);
    int asteroids = 0;
    forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* o) {
        auto* object = static_cast<PObject*>(o);
        auto* part = dynamic_cast<DestructiblePObject*>(object);
        // An asteroid has no part, and the first test keeps the null pointer from being followed.
        // With nothing scheduled for destruction, a linked state means the part is loose; a docked
        // part has left that ring and must have no damping.
        const float expected = !part || part->stateLink().isLinked() ? MatchRules::kDamping : 0.0f;
        asteroids += part == nullptr;
        EXPECT_EQ(object->body->GetLinearDamping(), expected) << "object " << object->id;
    });
    EXPECT_EQ(asteroids, 15);
}

// The push is written into the asteroid by hand, then the collision is real. The credit depends on
// the push's age when the heart is hit, not when the asteroid is let go.
TEST_F(MatchTest, AnAsteroidPushedByAnotherPlayerLatelyCreditsThatPlayerWithTheHeartItBreaks) {
    struct Case {
        const char* what;
        int pusher;     // -1: never pushed
        int pushedAgo;  // frames before the asteroid is let go
        int scorer;     // -1: nobody scores
    } cases[] = {
        {"pushed by player 2 a second before", 1, 60, 1},
        {"pushed by player 3 just within three seconds of the hit", 2, MatchRules::kPushWindowFrames - 30, 2},
        {"pushed by player 2 long ago", 1, MatchRules::kPushWindowFrames + 10, -1},
        {"last pushed by the victim itself", 0, 60, -1},
        {"never pushed", -1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startMatch(3);
        keepOnlyShips();
        // Empties the other two ships' grids, so that only the asteroid can reach the heart.
        clearShip(1);
        clearShip(2);
        // Player 1's ship: a lone heart; a heavy asteroid 3 m to its left flying at it at 5 m/s, which
        // reaches it within half a second.
        buildShip({}, b2Vec2(25, 15));
        PObject* asteroid = makeAsteroid(b2Vec2(22, 15), 1.5f, b2Vec2(5, 0));
        asteroid->lastPushedBy = c.pusher;
        // The age is counted back from now. The gap of about 1 m at 5 m/s adds some 13 frames
        // before the impact, which the 30 spare frames of the second row cover, while the third
        // row is already too old at the start.
        asteroid->lastPushFrame = c.pusher < 0 ? -1 : layer->match.frame - c.pushedAgo;
        for (int i = 0; i < 40 && nth(0).alive; ++i)
            step(1);
        ASSERT_FALSE(nth(0).alive) << "the asteroid broke the heart";
        std::vector<int> expected{0, 0, 0};
        // The scorer gets one point; with -1 the three zeros stand, the victim's score included.
        if (c.scorer >= 0) expected[c.scorer] = 1;
        EXPECT_EQ(scores(), expected);
    }
}

// Shows where the push marks of the test above come from: real contacts, once with a cow and once
// with a ship's part.
TEST_F(MatchTest, AShipOrCowTouchingAnAsteroidMakesItsPlayerThePusher) {
    struct Case {
        const char* what;
        bool cow;  // else a ship part of player 2
    } cases[] = {{"a cow of player 2", true}, {"a ship of player 2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startMatch(2);
        keepOnlyShips();
        clearShip(1);
        // At rest and not yet pushed, so a mark can only come from the toucher.
        PObject* asteroid = makeAsteroid(b2Vec2(30, 15), 1.0f, b2Vec2(0, 0));
        DestructiblePObject* toucher;
        if (c.cow) {
            toucher = makeCow(1, b2Vec2(27, 15));
        } else {
            // Player 2's ship: its heart, and an engine on its right ahead of it.
            DestructiblePObject* heart = createPart("destructible_heart", b2Vec2(26, 15), 0.0f);
            nth(1).placeInGrid(heart, Player::kHeartX, Player::kHeartY);
            toucher = createPart("engine_", b2Vec2(27, 15), 0.0f);
            // Being in the grid makes the engine player 2's part. It sits one cell to the right of
            // the heart, matching its place 1 m ahead, so it is the part that meets the asteroid.
            nth(1).placeInGrid(toucher, Player::kHeartX + 1, Player::kHeartY);
            heart->body->SetLinearVelocity(b2Vec2(4, 0));
        }
        toucher->body->SetLinearVelocity(b2Vec2(4, 0));
        const int64_t from = layer->match.frame;
        // The edges are about 1.55 m apart, some 23 frames at 4 m/s, so 60 frames leave a wide
        // margin.
        for (int i = 0; i < 60 && asteroid->lastPushedBy < 0; ++i)
            step(1);
        EXPECT_EQ(asteroid->lastPushedBy, 1);
        EXPECT_GT(asteroid->lastPushFrame, from);
        EXPECT_LE(asteroid->lastPushFrame, from + 60);
    }
}

// The first two rows differ only in the mode, and the first and third only in speed, so each pair
// isolates one condition.
TEST_F(MatchTest, AHeartSurvivesASlowBumpOnlyInAMatch) {
    struct Case {
        const char* what;
        bool match;
        float speed;  // metres per second, the asteroid's toward the heart
        bool survives;
    } cases[] = {
        {"a match, a bump at 1.8 m/s", true, 1.8f, true},
        {"the sandbox, the same bump", false, 1.8f, false},
        {"a match, a hit at 4 m/s", true, 4.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.match) {
            startMatch(1);
        } else {
            launchWithShip();
        }
        keepOnlyShips();
        buildShip({}, b2Vec2(25, 15));
        // Taken before the impact: the survivor has to be this very heart, not another part
        // standing in its cell.
        const uint64_t heart = heartOf(0)->id;
        makeAsteroid(b2Vec2(22.5f, 15), 1.5f, b2Vec2(c.speed, 0));
        // Long enough for the slow asteroid to cross the half metre or so to the heart, yet
        // shorter than the 300 frames of a respawn, so a new ship cannot pass for a survivor.
        step(120);
        const DestructiblePObject* now = heartOf(0);
        // The order matters: `now` is null when the heart is gone and must be tested before its id
        // is read.
        const bool survived = nth(0).alive && now && now->id == heart;
        EXPECT_EQ(survived, c.survives);
        // The heart stood at x = 25 and must have been pushed along; otherwise a miss would count
        // as surviving.
        if (c.survives) EXPECT_GT(now->body->GetPosition().x, 25.3f) << "the asteroid did reach the heart";
    }
}

TEST_F(MatchTest, TheFirstRoundSaysSoAtTheStart) {
    GameMode::chosen().match = true;
    launch("0 0 connect\n");
    // The overlay's text is looked at after the first frame, not straight after the launch.
    step(1);
    const PlayOverlay* overlay = PlayOverlay::of(*layer);
    ASSERT_NE(overlay, nullptr);
    cocos2d::LabelTTF* banner = overlay->banner().label();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->getString(), "Round 1");
    step(MatchRules::kRoundLineFrames);
    EXPECT_FALSE(banner->isVisible()) << "gone after " << MatchRules::kRoundLineFrames << " frames";
}

// Checks each asteroid's speed and place right after the launch, with no frame run, so damping and
// collisions have not yet changed them.
TEST_F(MatchTest, AMatchsAsteroidsTakeTheWholeWindowAndDriftWhereTheSandboxsRest) {
    struct Case {
        const char* what;
        bool match;
        float leastSpeed, mostSpeed;  // metres per second, at set-up
        // The sandbox takes x as 120 plus a draw modulo 600, so 719 is its largest value; a match
        // keeps 120 points from the right edge instead.
        float mostX;                  // points
    } cases[] = {
        {"a match", true, MatchRules::kDriftSpeed, 2 * MatchRules::kDriftSpeed, 1280 - 120},
        {"the sandbox", false, 0.0f, 0.0f, 719},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        GameMode::chosen().match = c.match;
        launch("0 0 connect\n");
        // The match row's limit is worked out from a width of 1280, so another window size should
        // stop the test here.
        ASSERT_EQ(layer->winSize.width, 1280);
        int asteroids = 0, rightOf720 = 0;
        forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* o) {
            if (dynamic_cast<DestructiblePObject*>(o)) return;
            const b2Body* body = static_cast<PObject*>(o)->body;
            ++asteroids;
            const float speed = body->GetLinearVelocity().Length();
            // The small factors allow for rounding. In the sandbox both limits are 0, so its
            // asteroids must be exactly at rest.
            EXPECT_GE(speed, c.leastSpeed * 0.999f) << "asteroid " << o->id;
            EXPECT_LE(speed, c.mostSpeed * 1.001f) << "asteroid " << o->id;
            const float x = body->GetPosition().x / kMetresPerPoint,
                        y = body->GetPosition().y / kMetresPerPoint;
            EXPECT_TRUE(x >= 119.9f && x <= c.mostX + 0.1f && y >= 119.9f &&
                        y <= layer->winSize.height - 119.9f)
                << "asteroid " << o->id << " at (" << x << ", " << y << ") points";
            // Just above the sandbox's 719, so one asteroid counted here shows that the wider
            // field is in use.
            rightOf720 += x > 720.5f;
        });
        EXPECT_EQ(asteroids, 15);
        if (c.match)
            EXPECT_GT(rightOf720, 0) << "the match's field reaches the right of the window";
        else
            EXPECT_EQ(rightOf720, 0);
    }
}

}  // namespace
