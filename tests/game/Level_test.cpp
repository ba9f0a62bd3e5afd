// The level the game builds at start: the same every time, from the random draws in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/labels/LabelTTF.h"
#include "fixtures/GameTest.h"
#include "game/GameRandom.h"
#include "game/Player.h"
#include "objects/Cannon.h"
#include "objects/DestructiblePObject.h"
#include "objects/Engine.h"

namespace {

/// The generator's sequence computed here on its own, to check the game draws in the order it should.
struct Sequence {
    // Starts at 1, as the game's generator must, or the two sequences part at the first draw.
    uint32_t state = 1;
    int next() {
        // The 32-bit state wraps on overflow, which is part of the sequence. From state 1 the sum
        // is 2745024, and its bits from 16 up give 41, the first value the test below expects of
        // the game.
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// Returns the objects in ring order. The tests index the result, so it matters that asteroids come
// first (0 to 14) and the loose parts after them (15 to 34). The cast is unchecked and relies on
// the ring holding PObjects.
std::vector<PObject*> objectsOf(HelloWorld* layer) {
    std::vector<PObject*> all;
    forEachInRing(layer->objects, PObjectBase::fromObjectLink,
                  [&](PObjectBase* o) { all.push_back(static_cast<PObject*>(o)); });
    return all;
}

class LevelTest : public GameTest {};

TEST_F(LevelTest, TheGeneratorStartsWhereItShould) {
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(GameRandom::next(), value);
    EXPECT_EQ(GameRandom::draws(), 5u);
}

TEST_F(LevelTest, AsteroidsAndLoosePartsComeFromTheDrawsInOrder) {
    launch();
    const std::vector<PObject*> all = objectsOf(layer);
    // Fatal on a wrong count, because the loops below index up to all[34].
    ASSERT_EQ(all.size(), 35u) << "15 asteroids and 20 loose parts";
    EXPECT_EQ(layer->looseParts.count(), 20);
    EXPECT_TRUE(layer->destructionQueue.empty());
    // 45 + 80 = 125 draws; the other tests here rely on the same number.
    EXPECT_EQ(GameRandom::draws(), 15u * 3 + 20u * 4)
        << "set-up takes three draws per asteroid, four per part";

    Sequence seq;
    for (int k = 0; k < 15; ++k) {
        // The order of the draws is what is checked: the first gives the size, the second the
        // height, the third the x position. Taking them in another order would build a different
        // level.
        const int r1 = seq.next(), r2 = seq.next(), r3 = seq.next();
        const float radius = static_cast<float>((r1 % 8) * 0.2 + 0.5);
        // For the first asteroid the draws are 41, 18467 and 6334: radius 1 * 0.2 + 0.5 = 0.7 m, x
        // = 334 + 120 = 454 points, y = 67 + 120 = 187 points. The comparison below is exact, so
        // the arithmetic here has to round as the game's does.
        const b2Vec2 at((r3 % 600 + 120) * 0.041666668f, (r2 % 400 + 120) * 0.041666668f);
        PObject* asteroid = all[k];
        // Compares the exact class; a cast to PObject would also accept an engine or a cannon.
        EXPECT_EQ(typeid(*asteroid), typeid(PObject)) << "asteroid " << k;
        EXPECT_EQ(asteroid->body->GetPosition(), at) << "asteroid " << k;
        const b2Shape* shape = asteroid->body->GetFixtureList()->GetShape();
        EXPECT_EQ(shape->m_radius, radius) << "asteroid " << k;
        EXPECT_EQ(asteroid->body->GetFixtureList()->GetDensity(), 2.0f);
        ASSERT_EQ(asteroid->visuals.size(), 1u);
        EXPECT_EQ(asteroid->visuals[0].node->getResourceName(), "planetface");
        EXPECT_FLOAT_EQ(asteroid->visuals[0].node->getScaleX(), radius * 2.2f / 266.0f * 24.0f);
    }
    // The order is the mapping itself: the third draw modulo 3 picks the kind, so 0 is an engine,
    // 1 a cannon and 2 a plain part.
    const char* kinds[] = {"Engine", "Cannon", "DestructiblePObject"};
    for (int k = 0; k < 20; ++k) {
        const int r1 = seq.next(), r2 = seq.next(), r3 = seq.next(), r4 = seq.next();
        // Here y comes from the first draw and x from the second. The added half keeps the result
        // strictly inside the window: draw 0 gives about 0.01 points and draw 32767 about 719.99.
        const float y = static_cast<float>((r1 + 0.5) * 720 * (1.0 / 32768));
        const float x = static_cast<float>((r2 + 0.5) * 1280 * (1.0 / 32768));
        // The angle is a whole number of hundredths of a turn, so a draw ending in 25 gives a
        // quarter turn.
        const float angle = static_cast<float>((r4 % 100) * 6.283185307179586 * 0.01);
        PObject* part = all[15 + k];
        EXPECT_EQ(part->body->GetPosition(), b2Vec2(x * 0.041666668f, y * 0.041666668f)) << "part " << k;
        EXPECT_EQ(part->body->GetAngle(), angle) << "part " << k;
        const char* kind = dynamic_cast<Cannon*>(part)   ? "Cannon"
                           : dynamic_cast<Engine*>(part) ? "Engine"
                                                         : "DestructiblePObject";
        EXPECT_STREQ(kind, kinds[r3 % 3]) << "part " << k;
        // Going from the part to its link and back must give the same part, since walks over the
        // loose ring recover parts from their links this way.
        EXPECT_EQ(DestructiblePObject::fromStateLink(&static_cast<DestructiblePObject*>(part)->stateLink()),
                  part);
    }
}

TEST_F(LevelTest, PadsGetPlayersAndDrawNothing) {
    // Pads 1 and 3 leave gaps on purpose, so a player's index (its pad) differs from its place in
    // the list.
    launch("0 1 connect\n0 3 connect\n");
    ASSERT_EQ(layer->players.size(), 2u);
    EXPECT_EQ(layer->players[0]->index, 1);
    EXPECT_EQ(layer->players[1]->index, 3);
    for (Player* p : layer->players) {
        EXPECT_FALSE(p->alive);
        EXPECT_EQ(p->respawnTimer, 300);
    }
    // The same 125 as without pads, so the number of players does not change the level.
    EXPECT_EQ(GameRandom::draws(), 125u) << "players take no random draws";

    // One frame has to run before the label texts are read. Labels are found by pad index, while
    // the text counts players from 1.
    step(1);
    EXPECT_EQ(layer->scoreLabels[0]->getString(), "");
    EXPECT_EQ(layer->scoreLabels[1]->getString(), "Player #2 Score: 0 (Respawning)");
    EXPECT_EQ(layer->scoreLabels[2]->getString(), "");
    EXPECT_EQ(layer->scoreLabels[3]->getString(), "Player #4 Score: 0 (Respawning)");
}

TEST_F(LevelTest, APadConnectedLaterGetsNoPlayer) {
    launch("5 0 connect\n");
    // Runs past the 300 frames a first ship takes, so a player made late would have had time to
    // show.
    step(310);
    EXPECT_TRUE(layer->players.empty());
    for (cocos2d::LabelTTF* label : layer->scoreLabels)
        EXPECT_EQ(label->getString(), "");
}

TEST_F(LevelTest, LabelsSitInTheUpperLeft) {
    launch();
    for (int i = 0; i < 4; ++i) {
        cocos2d::LabelTTF* label = layer->scoreLabels[i];
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getParent(), layer);
        EXPECT_EQ(label->getPosition(), cocos2d::Vec2(20, 680 - 40 * i));
        EXPECT_EQ(label->getAnchorPoint(), cocos2d::Vec2(0, 0));
        EXPECT_EQ(label->getFontSize(), 20.0f);
    }
}

TEST_F(LevelTest, NoLoosePartSpawnsAtTheLimit) {
    launch();
    // Top the ring up to the limit with parts of our own, then run frames: every frame draws once for
    // the spawn test and never spawns.
    while (layer->looseParts.count() < layer->maxLooseParts)
        layer->spawnLoosePart();
    // Read after the filling above, since each spawned part takes draws of its own.
    const uint64_t draws = GameRandom::draws();
    step(200);
    EXPECT_EQ(layer->looseParts.count(), 30);
    // A spawn would add four more draws to its frame, so the exact count also shows that none
    // happened.
    EXPECT_EQ(GameRandom::draws(), draws + 200) << "one draw per frame and no spawn";
}

TEST_F(LevelTest, SpawningFollowsTheChancePerMissingPart) {
    launch();
    keepOnlyShips();  // no loose parts left, nothing to dock onto: only spawning changes the ring
    // With n loose parts the chance per frame is (30 - n) * 0.0002: 0.006 with none.
    Sequence seq;
    // Skips the draws the set-up has already taken, so the copy stands where the game's generator
    // stands before its first frame.
    for (int i = 0; i < 125; ++i)
        seq.next();
    int expectedSpawns = 0;
    int loose = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        const int r = seq.next();
        // With no loose parts the limit is 0.006 * 32768 = 196.6, so draws 0 to 196 spawn; with 29
        // it is 6.55 and only 0 to 6 do. At 30 the chance is zero.
        if ((r + 0.5) / 32768 < (30 - loose) * 0.0002) {
            ++expectedSpawns;
            ++loose;
            // A spawned part uses four draws, which are skipped here so that the next frame's test
            // reads the right one.
            for (int i = 0; i < 4; ++i)
                seq.next();
        }
    }
    for (int frame = 0; frame < 2000; ++frame)
        step(1);
    // Guards against a sequence in which both sides agree only because hardly anything spawned.
    ASSERT_GT(expectedSpawns, 3) << "the case should spawn a few parts";
    EXPECT_EQ(layer->looseParts.count(), expectedSpawns) << "spawns over 2000 frames";
}

TEST_F(LevelTest, EveryObjectKnowsItsKindAsItsClassSays) {
    launch();
    int destructible = 0, plain = 0;
    for (PObject* object : objectsOf(layer)) {
        const bool isDestructible = dynamic_cast<DestructiblePObject*>(object) != nullptr;
        // The stored kind and the real class are set separately, so a new class that forgets its
        // kind is caught here.
        EXPECT_EQ(object->kind == PObject::Kind::Destructible, isDestructible) << "object " << object->id;
        EXPECT_EQ(DestructiblePObject::of(object), dynamic_cast<DestructiblePObject*>(object))
            << "object " << object->id;
        ++(isDestructible ? destructible : plain);
    }
    EXPECT_EQ(plain, 15) << "the asteroids are the plain objects";
    EXPECT_EQ(destructible, 20) << "the loose parts are destructible";
}

TEST_F(LevelTest, TheLayerIsTheCurrentOneUntilAnotherIsMade) {
    launch();
    EXPECT_EQ(HelloWorld::current(), layer);
    auto* other = new HelloWorld();  // not set up: only made
    EXPECT_EQ(HelloWorld::current(), other) << "the newest layer is the current one";
    // Drops the only reference, which destroys the layer. The first layer still exists at that
    // point, but it does not become current again.
    other->release();
    EXPECT_EQ(HelloWorld::current(), nullptr) << "the newest layer is gone: no layer is current";
}

}  // namespace

// A score line is written again only when what it shows changes, and then at once: the respawn mark that
// goes when the ship comes, a score that moves after many frames of the same line.
TEST_F(LevelTest, AScoreLineFollowsEveryChangeAfterFramesOfTheSameLine) {
    launch("0 1 connect\n");
    ASSERT_EQ(layer->players.size(), 1u);
    Player* p = layer->players[0];
    cocos2d::LabelTTF* line = layer->scoreLabels[1];
    step(100);
    EXPECT_EQ(line->getString(), "Player #2 Score: 0 (Respawning)");
    step(250);  // past the first ship's frame 300
    ASSERT_TRUE(p->alive);
    EXPECT_EQ(line->getString(), "Player #2 Score: 0 ");

    // The values go up, back to 0 and up again, with 20 unchanged frames before each, so a line
    // that only follows rising scores would fail.
    for (int score : {3, 12, 0, 99}) {
        step(20);
        p->score = score;
        step(1);
        EXPECT_EQ(line->getString(), "Player #2 Score: " + std::to_string(score) + " ") << "score " << score;
    }
}
