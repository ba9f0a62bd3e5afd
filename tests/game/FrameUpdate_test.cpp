// The frame update's own rules: soft walls, the fixed physics step, the labels.
#include <gtest/gtest.h>

#include "engine/labels/LabelTTF.h"
#include "engine/scene/Director.h"
#include "fixtures/GameTest.h"
#include "game/GameRandom.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"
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
