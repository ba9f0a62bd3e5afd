// What the table sees beyond the rules: each player's colour on its heart and score line in a four-pad
// game, bursts where parts are deleted that fade to nothing, the self-destruct countdown that grows with
// the held frames; none of it draws from the game's generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/labels/LabelTTF.h"
#include "engine/platform/GL.h"
#include "fixtures/GameTest.h"
#include "game/GameRandom.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"
#include "presentation/PlayOverlay.h"
#include "presentation/PlayerColours.h"

namespace {

using cocos2d::Color3B;

const char* const kFourPads = "0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n";

/// Pixels of the back buffer in the box whose colour lies within `tolerance` (per channel) of `colour`.
int pixelsNear(int x0, int y0, int w, int h, Color3B colour, int tolerance = 40) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        n += std::abs(rgba[i] - colour.r) <= tolerance && std::abs(rgba[i + 1] - colour.g) <= tolerance &&
             std::abs(rgba[i + 2] - colour.b) <= tolerance;
    return n;
}

class PlayOverlayTest : public GameTest {
protected:
    PlayOverlay* overlay() const {
        for (cocos2d::Node* child : layer->getChildren())
            if (auto* found = dynamic_cast<PlayOverlay*>(child)) return found;
        return nullptr;
    }
    /// The heart of pad `index`'s ship in window pixels (one point is one pixel here).
    static void heartPixel(const Player& player, int* x, int* y) {
        const b2Vec2 p = player.partAt(Player::kHeartX, Player::kHeartY)->body->GetPosition();
        *x = static_cast<int>(std::lround(p.x * 24.0f));
        *y = static_cast<int>(std::lround(p.y * 24.0f));
    }
};

TEST_F(PlayOverlayTest, EachPlayersColourIsOnItsHeartAndItsScoreLine) {
    launch(kFourPads);
    step(301);
    ASSERT_EQ(layer->players.size(), 4u);
    renderFrame();
    for (const Player* player : layer->players) {
        const Color3B colour = PlayerColours::of(player->index);
        int x = 0, y = 0;
        heartPixel(*player, &x, &y);
        // The ring lies inside the heart's square (24 points a side): a box of 24 pixels around it; a
        // band of about 5 points, wide enough to read at the game's scale.
        EXPECT_GT(pixelsNear(x - 12, y - 12, 24, 24, colour), 180)
            << "player " << player->index + 1 << "'s heart at (" << x << ", " << y << ") shows its colour";
        const cocos2d::LabelTTF* label = layer->scoreLabels[player->index];
        const cocos2d::Vec2 at = label->getPosition();
        const cocos2d::Size size = label->getContentSize();
        EXPECT_GT(pixelsNear(static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.width),
                             static_cast<int>(size.height), colour),
                  50)
            << "player " << player->index + 1 << "'s score line \"" << label->getString()
            << "\" is in its colour";
        EXPECT_EQ(label->getColor(), colour);
    }
    // The four colours are told apart: no two alike within the tolerance the screenshot check uses.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            const Color3B ca = PlayerColours::of(a), cb = PlayerColours::of(b);
            const int most = std::max({std::abs(ca.r - cb.r), std::abs(ca.g - cb.g), std::abs(ca.b - cb.b)});
            EXPECT_GT(most, 80) << "players " << a + 1 << " and " << b + 1;
        }
}

TEST_F(PlayOverlayTest, EachLiveHeartHasItsPlayersNumberBesideItAndADeadOneNone) {
    launch(kFourPads + std::string("320 2 +START\n"));
    step(301);
    PlayOverlay* view = overlay();
    ASSERT_NE(view, nullptr);
    auto check = [&](const char* when) {
        for (const Player* player : layer->players) {
            const cocos2d::LabelTTF* digit = view->digit(player->index);
            ASSERT_NE(digit, nullptr);
            EXPECT_EQ(digit->getString(), std::to_string(player->index + 1)) << when;
            EXPECT_EQ(digit->getColor(), PlayerColours::of(player->index)) << when;
            EXPECT_GE(digit->getContentSize().height, 16.0f) << when << ": readable at the game's scale";
            EXPECT_EQ(digit->isVisible(), player->alive) << when << ", player " << player->index + 1;
            if (!player->alive) continue;
            int x = 0, y = 0;
            heartPixel(*player, &x, &y);
            const cocos2d::Vec2 at = digit->getPosition();
            EXPECT_LT(std::hypot(at.x - x, at.y - y), 30.0f)
                << when << ": player " << player->index + 1 << "'s number by its heart";
        }
    };
    check("all four alive");
    step(150);  // 120 held frames from 320
    ASSERT_FALSE(layer->playerWithIndex(2)->alive) << "player 3 blew its ship up";
    check("player 3 gone");
}

TEST_F(PlayOverlayTest, ADeletedPartBurstsForAWhileThenNothingIsLeft) {
    struct Case {
        const char* what;
        int cellX, cellY;  // the part deleted, relative to the heart
        int fragments;
    } cases[] = {{"a part beside the heart", 1, 0, BreakEffects::kPartFragments},
                 {"the heart", 0, 0, BreakEffects::kHeartFragments}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launchWithShip();
        PlayOverlay* view = overlay();
        ASSERT_NE(view, nullptr);
        Player* player = layer->players.front();
        DestructiblePObject* part = player->partAt(Player::kHeartX + c.cellX, Player::kHeartY + c.cellY);
        ASSERT_NE(part, nullptr);
        step(100);  // the objects the fixture took away have burst and faded
        EXPECT_TRUE(view->effects().empty()) << "nothing before the break";
        part->scheduleDestruction(layer->destructionQueue, 0.0f);
        step();  // deleted in this frame's destruction step
        EXPECT_EQ(static_cast<int>(view->effects().fragments().size()), c.fragments);
        EXPECT_EQ(view->effects().flashes().size(), 1u);
        step(30);
        EXPECT_FALSE(view->effects().fragments().empty()) << "still flying half a second later";
        step(90);
        EXPECT_TRUE(view->effects().empty()) << view->effects().fragments().size() << " fragments left";
        TearDown();
        SetUp();
    }
}

TEST_F(PlayOverlayTest, TheEffectsDrawNothingFromTheGamesGenerator) {
    BreakEffects effects;
    const uint64_t before = GameRandom::draws();
    for (int i = 0; i < 20; ++i) {
        effects.burst(100.0f, 100.0f, 24.0f, Color3B(255, 255, 255), i % 2 == 0);
        effects.step();
    }
    EXPECT_EQ(GameRandom::draws(), before);
    EXPECT_LE(static_cast<int>(effects.fragments().size()), BreakEffects::kMostFragments);
    EXPECT_FALSE(effects.empty());
}

TEST_F(PlayOverlayTest, TheCountdownGrowsWithTheHeldFramesAndGoesWithTheRelease) {
    // START held from frame 310 to 400, after the first ship came at 300.
    launchWithShip("310 0 +START\n400 0 -START\n");
    PlayOverlay* view = overlay();
    ASSERT_NE(view, nullptr);
    step(309 - frame());
    EXPECT_EQ(view->countdownOf(0), 0.0f) << "nothing shows before START";
    struct Case {
        int frame;
        float shown;
    } cases[] = {{310, 1.0f / 120}, {340, 31.0f / 120}, {370, 61.0f / 120}, {399, 90.0f / 120}, {400, 0.0f}};
    int lastArc = 0;
    for (const Case& c : cases) {
        step(c.frame - 1 - frame());
        renderFrame();
        EXPECT_FLOAT_EQ(view->countdownOf(0), c.shown) << "at frame " << c.frame;
        int x = 0, y = 0;
        heartPixel(*layer->players.front(), &x, &y);
        // The arc is in the countdown's colour, which no part has, and lies outside the heart: count its
        // pixels in a box of 64 around it.
        const Color3B arcColour = PlayerColours::countdown();
        const int arc = pixelsNear(x - 32, y - 32, 64, 64, arcColour, 12) -
                        pixelsNear(x - 12, y - 12, 24, 24, arcColour, 12);
        if (c.shown > 0.0f) {
            EXPECT_GT(arc, lastArc) << "the arc grows by frame " << c.frame;
            lastArc = arc;
        }
    }
}

TEST_F(PlayOverlayTest, RingsCountdownAndBurstsOfAFrameAreOneDrawCall) {
    // START held from frame 310, after the first ship came at 300; a part deleted at frame 320.
    launchWithShip("310 0 +START\n");
    PlayOverlay* view = overlay();
    ASSERT_NE(view, nullptr);
    step(319 - frame());
    Player* player = layer->players.front();
    DestructiblePObject* part = player->partAt(Player::kHeartX + 1, Player::kHeartY);
    ASSERT_NE(part, nullptr);
    part->scheduleDestruction(layer->destructionQueue, 0.0f);
    renderFrame();
    ASSERT_GT(view->countdownOf(0), 0.0f) << "a countdown shows";
    ASSERT_FALSE(view->effects().fragments().empty()) << "a burst flies";
    ASSERT_FALSE(view->effects().flashes().empty()) << "a flash shows";
    EXPECT_EQ(view->lastDrawCalls(), 1) << "heart ring, countdown, flash and fragments";
}

}  // namespace
