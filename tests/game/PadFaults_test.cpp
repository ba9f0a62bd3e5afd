// The game with pads that misbehave: pulled out mid-game and plugged back, more pads than players, and a
// pad that floods SDL with changes within one frame. The game plays on with every ship kept.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "fixtures/GameTest.h"
#include "game/InvariantChecker.h"
#include "game/Player.h"
#include "objects/DestructiblePObject.h"

namespace {

class PadFaultsTest : public GameTest {
protected:
    void expectSound() { EXPECT_EQ(InvariantChecker::check(*layer, static_cast<uint64_t>(frame())), ""); }
    /// The ids of the parts of `player`'s ship, cell by cell.
    static std::vector<uint64_t> shipOf(const Player& player) {
        std::vector<uint64_t> ids;
        for (int x = 0; x < Player::kGridSize; ++x)
            for (int y = 0; y < Player::kGridSize; ++y)
                if (player.grid[x][y]) ids.push_back(player.grid[x][y]->id);
        return ids;
    }
};

TEST_F(PadFaultsTest, APadPulledOutAndPluggedBackKeepsItsShipAndItsControlsResume) {
    // Pad 0 holds the D-pad right when it is pulled out; back in, it moves the cursor again.
    launch(
        "0 0 connect\n0 1 connect\n"
        "310 0 +RIGHT\n"
        "320 0 disconnect\n"
        "500 0 connect\n"
        "510 0 +RIGHT\n");
    step(Player::kRespawnFrames + 5);
    Player& p = *layer->players[0];
    ASSERT_TRUE(p.alive);
    ASSERT_NE(p.partAt(Player::kHeartX + 1, Player::kHeartY), nullptr)
        << "this ship has a part right of the heart";
    const std::vector<uint64_t> ship = shipOf(p);
    step(10);  // frame 315: the press moved the cursor
    EXPECT_EQ(p.cursorX, Player::kHeartX + 1);
    p.cursorX = Player::kHeartX;  // back onto the heart for the second press

    step(10);  // frame 325: out
    EXPECT_FALSE(layer->pads[0].connected);
    EXPECT_FALSE(layer->pads[0].current.dpadRight) << "a pulled pad reads released";
    step(170);  // frame 495
    EXPECT_TRUE(p.alive) << "the player waits with its ship";
    EXPECT_EQ(shipOf(p), ship);
    EXPECT_EQ(p.cursorX, Player::kHeartX);
    expectSound();

    step(20);  // frame 515: back in and pressed
    EXPECT_TRUE(layer->pads[0].connected);
    EXPECT_EQ(p.cursorX, Player::kHeartX + 1) << "the controls resume";
    EXPECT_EQ(shipOf(p), ship);
    EXPECT_EQ(layer->players.size(), 2u) << "no new player for a pad that comes back";
    expectSound();
}

TEST_F(PadFaultsTest, MorePadsThanPlayersGiveFourPlayers) {
    // Two pads beyond the script's four, plugged in before the game starts, holding START: SDL ends up
    // giving them player indices that no XInput user index reaches.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    std::vector<SDL_Joystick*> extra;
    for (int i = 0; i < 2; ++i) {
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                     SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device, 0) << SDL_GetError();
        extra.push_back(SDL_JoystickOpen(device));
        SDL_JoystickSetVirtualButton(extra.back(), SDL_CONTROLLER_BUTTON_START, 1);
    }
    // The scripted pads claim user indices 0 to 3; the two plugged in first move up to 4 and 5.
    launch("0 0 connect\n0 1 connect\n0 2 connect\n0 3 connect\n");
    EXPECT_GE(SDL_JoystickGetPlayerIndex(extra[0]), 4);
    EXPECT_GE(SDL_JoystickGetPlayerIndex(extra[1]), 4);
    step(Player::kRespawnFrames + 200);
    ASSERT_EQ(layer->players.size(), 4u);
    for (Player* p : layer->players) {
        EXPECT_TRUE(p->alive) << "player " << p->index;
        EXPECT_EQ(p->selfDestructCounter, 0) << "the extra pads' START reaches nobody";
    }
    expectSound();
    for (SDL_Joystick* j : extra) {
        for (int device = 0; device < SDL_NumJoysticks(); ++device)
            if (SDL_JoystickGetDeviceInstanceID(device) == SDL_JoystickInstanceID(j))
                SDL_JoystickDetachVirtual(device);
        SDL_JoystickClose(j);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

TEST_F(PadFaultsTest, ABurstOfThousandsOfEventsInAFrameLeavesTheGamePlaying) {
    launch("0 0 connect\n");
    step(Player::kRespawnFrames);
    ASSERT_TRUE(layer->players[0]->alive);
    SDL_Joystick* pad = SDL_GameControllerGetJoystick(SDL_GameControllerFromPlayerIndex(0));
    ASSERT_NE(pad, nullptr);
    // A chattering pad within one frame: every report its own SDL update, thousands of events.
    for (int i = 0; i < 5000; ++i) {
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY,
                                   static_cast<Sint16>(i * 13 % 65536 - 32768));
        SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, static_cast<Uint8>(i % 2));
        SDL_JoystickUpdate();
    }
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_PumpEvents();
    EXPECT_GT(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 5000);
    // The application reads the window's events before each frame; the pads' events go by unused.
    cocos2d::Application::getInstance()->handleWindowEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);
    EXPECT_TRUE(cocos2d::Director::getInstance()->isAnimating());
    step(2);
    EXPECT_FALSE(layer->pads[0].current.dpadUp) << "the pad reads as it ended";
    EXPECT_EQ(layer->pads[0].current.leftStick.y, 0.0f);
    EXPECT_TRUE(layer->players[0]->alive);
    expectSound();
}

}  // namespace
