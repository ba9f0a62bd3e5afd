// The line that teaches a new player: under each ship until its player has grouped a part, in the
// player's colour and naming a keyboard player's own keys; gone for good once a part is grouped, and
// never in a match, whose ships start with groups.
#include <gtest/gtest.h>

#include <string>

#include "bots/BotLevel.h"
#include "engine/labels/LabelTTF.h"
#include "fixtures/GameTest.h"
#include "game/GameMode.h"
#include "game/Player.h"
#include "game/ShipControls.h"
#include "objects/DestructiblePObject.h"
#include "presentation/PlayOverlay.h"
#include "presentation/PlayerColours.h"

namespace {

// Two pads; at frame 306 player 2 moves the cursor to the cannon right of its heart, picks it at 307 and
// puts it into group B at 308; it holds START from 320 to blow its ship up and gets a new one later.
const char* const kPlayer2Groups =
    "0 0 connect\n0 1 connect\n306 1 +RIGHT\n307 1 -RIGHT +LB\n308 1 -LB +B\n310 1 -B\n320 1 +START\n"
    "460 1 -START\n";

class FirstShipHintsTest : public GameTest {
protected:
    const FirstShipHints& hints() const {
        const PlayOverlay* overlay = PlayOverlay::of(*layer);
        EXPECT_NE(overlay, nullptr);
        return overlay->hints();
    }
    bool shown(int index) const {
        const cocos2d::LabelTTF* label = hints().label(index);
        return label && label->isVisible();
    }
    /// Whether pad `index`'s line lies under its heart, within a ship's reach of it, in points.
    bool byItsShip(int index) const {
        const Player* player = layer->playerWithIndex(index);
        const DestructiblePObject* heart =
            player ? player->partAt(Player::kHeartX, Player::kHeartY) : nullptr;
        if (!heart) return false;
        const cocos2d::Vec2 at = hints().label(index)->getPosition();
        const b2Vec2 p = heart->body->GetPosition();
        return std::abs(at.x - p.x * 24.0f) < 250.0f && std::abs(at.y - p.y * 24.0f) < 120.0f;
    }
};

TEST_F(FirstShipHintsTest, TheLineShowsUnderEachNewShipUntilItsPlayerGroupsAPartAndThenNeverAgain) {
    launch(kPlayer2Groups);
    EXPECT_FALSE(shown(0)) << "no ship yet";
    step(Player::kRespawnFrames);
    const struct {
        int untilFrame;
        bool first, second;
        const char* what;
    } timeline[] = {{300, true, true, "both new ships have their line"},
                    {307, true, true, "a picked part is not grouped yet"},
                    {308, true, false, "player 2 grouped the cannon: its line goes, player 1's stays"},
                    {440, true, false, "player 2's ship is gone"},
                    {800, true, false, "player 2's new ship has no group, but its player has learnt"}};
    for (const auto& t : timeline) {
        step(t.untilFrame - frame());
        EXPECT_EQ(shown(0), t.first) << t.what << ", player 1, frame " << frame();
        EXPECT_EQ(shown(1), t.second) << t.what << ", player 2, frame " << frame();
        EXPECT_TRUE(byItsShip(0)) << t.what << ": player 1's line by its ship";
    }
    ASSERT_TRUE(layer->playerWithIndex(1)->alive) << "player 2 has a new ship";
    EXPECT_TRUE(hints().taught(1));
    EXPECT_FALSE(hints().taught(0));
    EXPECT_EQ(hints().label(0)->getString(), FirstShipHints::padText());
    for (int i : {0, 1}) {
        const cocos2d::Color3B got = hints().label(i)->getColor(), want = PlayerColours::of(i);
        EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}), (std::vector<int>{want.r, want.g, want.b}))
            << "player " << i + 1 << "'s line in its colour";
    }
}

TEST_F(FirstShipHintsTest, AKeyboardPlayersLineNamesItsOwnKeysAndAPadsTheButtons) {
    launch("0 0 connect\n", 1);
    step(Player::kRespawnFrames);
    ASSERT_TRUE(shown(0));
    ASSERT_TRUE(shown(1));
    const std::string pad = hints().label(0)->getString(), keys = hints().label(1)->getString();
    EXPECT_EQ(keys, FirstShipHints::keyboardText(KeyBindings::defaults(0, 1)));
    for (const char* piece : {"LB", "A, B, X or Y", "D-pad"})
        EXPECT_NE(pad.find(piece), std::string::npos) << "'" << piece << "' in the pad's line: " << pad;
    // Alone at the keyboard: Space picks, A S D F are the groups, the arrows move the cursor.
    for (const char* piece : {"Space", "A, S, D or F", "Up Down Left Right"})
        EXPECT_NE(keys.find(piece), std::string::npos)
            << "'" << piece << "' in the keyboard's line: " << keys;
    EXPECT_EQ(keys.find("LB"), std::string::npos) << keys;
}

TEST_F(FirstShipHintsTest, AComputerPlayerGetsNoLine) {
    launch("0 0 connect\n", 0, {BotLevel::Normal});
    step(Player::kRespawnFrames);
    ASSERT_EQ(layer->players.size(), 2u);
    ASSERT_TRUE(layer->playerWithIndex(1)->alive);
    EXPECT_TRUE(shown(0)) << "the pad's player";
    EXPECT_FALSE(shown(1)) << "the computer player";
}

TEST_F(FirstShipHintsTest, AMatchShipStartsWithGroupsSoNoLineShows) {
    GameMode::chosen().match = true;
    launch("0 0 connect\n0 1 connect\n");
    step(Player::kRespawnFrames + 1);
    ASSERT_TRUE(layer->playerWithIndex(0)->alive);
    EXPECT_FALSE(shown(0));
    EXPECT_FALSE(shown(1));
}

}  // namespace
