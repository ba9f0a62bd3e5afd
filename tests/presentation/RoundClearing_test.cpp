// A match's new round takes the old field away under one veil that fades, with no burst for any part it
// removes; a heart lost in play still bursts.
#include <gtest/gtest.h>

#include "fixtures/GameTest.h"
#include "game/GameMode.h"
#include "game/MatchRules.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"
#include "presentation/PlayOverlay.h"

namespace {

class RoundClearingTest : public GameTest {
protected:
    PlayOverlay* overlay() const {
        for (cocos2d::Node* child : layer->getChildren())
            if (auto* found = dynamic_cast<PlayOverlay*>(child)) return found;
        return nullptr;
    }
};

TEST_F(RoundClearingTest, TheNewRoundClearsTheFieldUnderOneFadingVeilWithoutABurst) {
    GameMode::chosen().match = true;
    GameMode::chosen().matchPoints = 1;
    launch("0 0 connect\n0 1 connect\n");
    step(Player::kRespawnFrames);
    PlayOverlay* view = overlay();
    ASSERT_NE(view, nullptr);
    Player* loser = layer->playerWithIndex(0);
    ASSERT_TRUE(loser->alive);
    step(100);  // whatever broke in the first frames has burst and faded

    // Player 2 scores the one point of the round: player 1's heart goes, and bursts.
    loser->lastHitBy = 1;
    loser->lastHitFrame = layer->match.frame;
    loser->partAt(Player::kHeartX, Player::kHeartY)->scheduleDestruction(layer->destructionQueue, 0.0f);
    step(1);
    ASSERT_EQ(layer->match.winner, 1);
    EXPECT_GE(static_cast<int>(view->effects().fragments().size()), BreakEffects::kHeartFragments)
        << "a heart lost in play bursts";
    EXPECT_EQ(view->veil(), 0.0f);

    // The banner's frames, up to the one that clears the field.
    while (layer->match.round == 1 && frame() < 2000)
        step(1);
    ASSERT_EQ(layer->match.round, 2);
    EXPECT_EQ(view->effects().fragments().size(), 0u) << "the field cleared makes no fragments";
    EXPECT_EQ(view->effects().flashes().size(), 0u) << "and no flashes";
    EXPECT_FLOAT_EQ(view->veil(), PlayOverlay::kVeilAlpha) << "one veil over the whole field instead";
    renderFrame();
    step(PlayOverlay::kVeilFrames / 2);
    EXPECT_GT(view->veil(), 0.0f);
    EXPECT_LT(view->veil(), PlayOverlay::kVeilAlpha) << "fading";
    step(PlayOverlay::kVeilFrames / 2);
    EXPECT_EQ(view->veil(), 0.0f) << "gone after " << PlayOverlay::kVeilFrames << " frames";
    EXPECT_TRUE(view->effects().empty());
}

}  // namespace
