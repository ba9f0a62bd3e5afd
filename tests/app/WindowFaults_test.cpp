// The window of a game left running: minimised, hidden, moved, resized to a pixel or far beyond the
// screen, and losing the focus. The game pauses only while it cannot be seen, plays on afterwards with
// nothing lost, reads its pads without the focus, and draws its view letterboxed into whatever drawable
// the window has.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "engine/platform/GL.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "fixtures/GameTest.h"
#include "game/GameRandom.h"
#include "game/InvariantChecker.h"
#include "game/Player.h"

namespace {

using cocos2d::Director;

class WindowFaultsTest : public GameTest {
protected:
    SDL_Window* window() {
        return static_cast<cocos2d::GLViewImpl*>(Director::getInstance()->getOpenGLView())->getWindow();
    }
    /// Pushes a window event of the game's window as the window system would send it, and lets the
    /// application handle the window's events as its loop does before each frame.
    void windowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(window());
        e.window.data1 = data1;
        e.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        cocos2d::Application::getInstance()->handleWindowEvents();
    }
    /// The window takes `w` x `h` (in the window system's units) and says so.
    void resize(int w, int h) {
        SDL_SetWindowSize(window(), w, h);
        windowEvent(SDL_WINDOWEVENT_RESIZED, w, h);
        windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, w, h);
    }
    /// The GL viewport the last drawn frame used: x, y, width, height in pixels.
    std::vector<int> drawnViewport() {
        GLint vp[4] = {};
        glGetIntegerv(GL_VIEWPORT, vp);
        return {vp[0], vp[1], vp[2], vp[3]};
    }
    /// Launches with pad 0 and runs to its first ship.
    void launchPlaying(const std::string& laterEvents = "") {
        launch("0 0 connect\n" + laterEvents);
        step(Player::kRespawnFrames);
        ASSERT_TRUE(layer->players[0]->alive);
    }
};

TEST_F(WindowFaultsTest, OutOfSightTheGamePausesAndBackItPlaysOnWithNothingLost) {
    struct Case {
        const char* name;
        std::vector<Uint8> away, back;
    } cases[] = {
        {"minimised and restored", {SDL_WINDOWEVENT_MINIMIZED}, {SDL_WINDOWEVENT_RESTORED}},
        {"hidden and shown", {SDL_WINDOWEVENT_HIDDEN}, {SDL_WINDOWEVENT_SHOWN}},
        {"minimised, hidden, shown, restored",
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN},
         {SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESTORED}},
        {"minimised and maximised", {SDL_WINDOWEVENT_MINIMIZED}, {SDL_WINDOWEVENT_MAXIMIZED}},
    };
    launchPlaying();
    for (const Case& c : cases) {
        const uint64_t draws = GameRandom::draws();
        const auto cells = layer->players[0]->used;
        const int objects = layer->objects.count();
        for (Uint8 what : c.away)
            windowEvent(what);
        EXPECT_FALSE(Director::getInstance()->isAnimating()) << c.name;
        step(120);
        renderFrame();
        EXPECT_EQ(GameRandom::draws(), draws) << c.name << ": no frame update ran out of sight";
        EXPECT_EQ(layer->objects.count(), objects) << c.name;
        for (Uint8 what : c.back)
            windowEvent(what);
        EXPECT_TRUE(Director::getInstance()->isAnimating()) << c.name;
        step(1);
        EXPECT_EQ(GameRandom::draws(), draws + 1) << c.name << ": the game plays on";
        EXPECT_TRUE(layer->players[0]->alive) << c.name;
        EXPECT_EQ(layer->players[0]->used.minX, cells.minX) << c.name << ": the ship is as it was";
        EXPECT_EQ(layer->players[0]->used.maxX, cells.maxX) << c.name;
        EXPECT_EQ(InvariantChecker::check(*layer, static_cast<uint64_t>(frame())), "") << c.name;
        renderFrame();
        EXPECT_EQ(drawnViewport(), (std::vector<int>{0, 0, 1280, 720})) << c.name;
    }
}

TEST_F(WindowFaultsTest, ResizedOrMovedTheViewStaysLetterboxedAndTheRulesKeepTheirWindow) {
    GLint dims[2] = {0, 0};
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<int> viewport;
    };
    launchPlaying();
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    ASSERT_EQ(dims[0], 16384) << "the huge cases below assume llvmpipe's greatest viewport";
    const Case cases[] = {
        {"one point", [&] { resize(1, 1); }, {0, 0, 1, 1}},
        {"very wide", [&] { resize(40000, 720); }, {19360, 0, 1280, 720}},
        // Beyond the greatest viewport: 12.8 pixels per point at most, centred.
        {"very large", [&] { resize(32768, 32768); }, {8192, 11776, 16384, 9216}},
        {"half the size", [&] { resize(640, 480); }, {0, 60, 640, 360}},
        {"moved to another display",
         [&] {
             resize(1280, 720);
             SDL_SetWindowPosition(window(), 3000, 100);
             windowEvent(SDL_WINDOWEVENT_MOVED, 3000, 100);
             windowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, 1);
         },
         {0, 0, 1280, 720}},
        {"made tall", [&] { resize(1280, 1024); }, {0, 152, 1280, 720}},
    };
    for (const Case& c : cases) {
        const uint64_t draws = GameRandom::draws();
        c.act();
        EXPECT_TRUE(Director::getInstance()->isAnimating()) << c.name;
        renderFrame();
        EXPECT_EQ(drawnViewport(), c.viewport) << c.name;
        EXPECT_EQ(GameRandom::draws(), draws + 1) << c.name << ": the frame update ran";
        EXPECT_EQ(Director::getInstance()->getWinSize(), cocos2d::Size(1280, 720))
            << c.name << ": soft walls and spawns keep the game's own window";
        EXPECT_EQ(InvariantChecker::check(*layer, static_cast<uint64_t>(frame())), "") << c.name;
    }
}

TEST_F(WindowFaultsTest, WithoutTheFocusThePadsAreStillRead) {
    launchPlaying("305 0 +RIGHT +A\n310 0 -RIGHT\n");
    step(2);
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_LEAVE);
    EXPECT_TRUE(Director::getInstance()->isAnimating()) << "an unfocused window is still seen";
    step(5);
    ASSERT_EQ(frame(), 307);
    EXPECT_TRUE(layer->pads[0].current.dpadRight);
    EXPECT_TRUE(layer->pads[0].current.a);
    step(5);
    EXPECT_FALSE(layer->pads[0].current.dpadRight) << "and the release too";
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    step(1);
    EXPECT_TRUE(layer->pads[0].current.a);
    EXPECT_EQ(InvariantChecker::check(*layer, static_cast<uint64_t>(frame())), "");
}

}  // namespace
