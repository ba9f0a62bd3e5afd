// The frame update's own rules: soft walls, the fixed physics step, the labels; and frames read SDL's events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/labels/LabelTTF.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/scene/Director.h"
#include "fixtures/GameTest.h"
#include "game/GameRandom.h"
#include "game/InvariantChecker.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"
#include "objects/Engine.h"
#include "objects/PartFactory.h"

namespace {

class FrameUpdateTest : public GameTest {};

TEST_F(FrameUpdateTest, SoftWallsPushBackFromTheMarginOn) {
    launch();
    keepOnlyShips();  // no ships: an empty world
    struct Case {
        b2Vec2 at;
        b2Vec2 force;  // newtons expected
    } cases[] = {
        {{1.25f, 5.0f}, {0, 0}},    // on the left margin line: no push
        {{1.2f, 10.0f}, {5, 0}},    // past it
        {{-3.0f, 15.0f}, {5, 0}},   // out of the window
        {{52.08f, 25.0f}, {0, 0}},  // just inside the right margin
        {{53.0f, 20.0f}, {-5, 0}},  // right: 1280 - 30 points is 52.08 m
        {{20.0f, 29.0f}, {0, -5}},  // top: 720 - 30 points is 28.75 m
        {{20.0f, 0.5f}, {0, 5}},    // bottom
        {{0.5f, 0.5f}, {5, 5}},     // a corner: both
        {{20.0f, 15.0f}, {0, 0}},   // inside
    };
    std::vector<DestructiblePObject*> parts;
    for (const Case& c : cases)
        parts.push_back(createPart("destructible_", c.at, 0.0f));  // metres apart
    step(1);
    for (size_t i = 0; i < parts.size(); ++i) {
        const b2Body* body = parts[i]->body;
        const b2Vec2 dv = body->GetLinearVelocity();
        const b2Vec2 expected = (1.0f / 60) / body->GetMass() * cases[i].force;
        EXPECT_NEAR(dv.x, expected.x, 1e-5) << "case " << i;
        EXPECT_NEAR(dv.y, expected.y, 1e-5) << "case " << i;
    }
}

TEST_F(FrameUpdateTest, LongFramesStillStepTheWorldOnce) {
    launch();
    keepOnlyShips();
    DestructiblePObject* part = createPart("destructible_", b2Vec2(20, 15), 0.0f);
    part->body->SetLinearVelocity(b2Vec2(3, 0));
    step(1, 0.5f);
    EXPECT_NEAR(part->body->GetPosition().x, 20.0f + 3.0f / 60, 1e-5);
}

TEST_F(FrameUpdateTest, AStallOfSecondsKeepsTheFixedStepAndRunsTheDelaysDown) {
    // The machine slept or a debugger held the game: one frame comes with a dt of seconds or more.
    for (float stall : {5.0f, 60.0f, 3600.0f, 86400.0f}) {
        launch("0 0 connect\n");
        step(Player::kRespawnFrames);
        ASSERT_TRUE(layer->players[0]->alive);
        auto* mover = createPart("destructible_", b2Vec2(20, 15), 0.0f);
        mover->body->SetLinearVelocity(b2Vec2(3, 0));
        auto* soon = createPart("destructible_", b2Vec2(30, 15), 0.0f);
        soon->scheduleDestruction(layer->destructionQueue, stall - 1.0f);
        auto* later = createPart("destructible_", b2Vec2(35, 15), 0.0f);
        later->scheduleDestruction(layer->destructionQueue, stall + 2.0f);
        auto* engine = static_cast<Engine*>(createPart("engine_", b2Vec2(25, 20), 0.0f));
        engine->activate(true);
        renderFrame(1.0f / 60);
        const uint64_t laterId = later->id, soonId = soon->id;

        renderFrame(stall);
        EXPECT_NEAR(mover->body->GetPosition().x, 20.0f + 3.0f * 2 / 60, 1e-4)
            << stall << " s: one fixed step";
        std::set<uint64_t> queued;
        forEachInRing(layer->destructionQueue, DestructiblePObject::fromStateLink,
                      [&](DestructiblePObject* o) { queued.insert(o->id); });
        EXPECT_EQ(queued.count(soonId), 0u) << stall << " s: a delay the stall covers has run out";
        ASSERT_EQ(queued.count(laterId), 1u) << stall << " s: a longer one has not";
        EXPECT_NEAR(later->destructionDelay, 2.0f - 1.0f / 60, 1e-2f * stall / 3600 + 1e-4f);
        EXPECT_LE(engine->exhaust->getParticleCount(), engine->exhaust->getTotalParticles());
        for (int i = 0; i < engine->exhaust->getParticleCount(); ++i) {
            const cocos2d::Vec2 p = engine->exhaust->getParticlePositionInParent(i);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << stall << " s: particle " << i;
        }
        EXPECT_EQ(InvariantChecker::check(*layer, static_cast<uint64_t>(frame())), "") << stall << " s";
        // The game plays on at the normal pace, and the long delay runs out in its own time.
        step(120);
        EXPECT_TRUE(layer->players[0]->alive) << stall << " s";
        EXPECT_TRUE(layer->destructionQueue.empty()) << stall << " s";
        EXPECT_EQ(InvariantChecker::check(*layer, static_cast<uint64_t>(frame())), "") << stall << " s";
        TearDown();
        SetUp();
    }
}

TEST_F(FrameUpdateTest, AStoppedDirectorRunsNoFrame) {
    launch();
    const uint64_t draws = GameRandom::draws();
    cocos2d::Director::getInstance()->stopAnimation();
    step(10);
    EXPECT_EQ(GameRandom::draws(), draws) << "no update ran";
    cocos2d::Director::getInstance()->startAnimation();
    step(1);
    EXPECT_EQ(GameRandom::draws(), draws + 1) << "the next frame continues where the last one stopped";
}

}  // namespace

namespace {

/// Events waiting in SDL's queue now.
int queuedEvents() {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(FrameUpdateTest, FramesReadSdlsEventsSoItsQueueStaysEmpty) {
    // Scripted sticks move every few frames: the virtual pads post joystick events each time.
    std::string script = "0 0 connect\n0 1 connect\n";
    for (int frame = 1; frame <= 240; frame += 3)
        script += std::to_string(frame) + " 0 LX=" + std::to_string(frame * 100) + " LY=-" +
                  std::to_string(frame * 90) + "\n" + std::to_string(frame) +
                  " 1 RT=" + std::to_string(frame) + "\n";
    launch(script);
    step(120);
    EXPECT_EQ(queuedEvents(), 0) << "frames run without drawing read the queue";
    for (int frame = 0; frame < 120; ++frame)
        renderFrame();
    EXPECT_EQ(queuedEvents(), 0) << "drawn frames read the queue";
}

}  // namespace
