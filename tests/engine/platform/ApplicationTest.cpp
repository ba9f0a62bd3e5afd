// The application loop: launch, frames until the window closes, background and foreground.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/platform/Environment.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace cocos2d;

namespace {

// Runs `onFrame(frameNumber)` in each frame's update.
class FrameHook : public Node {
public:
    // The node comes back autoreleased, so the caller has to add it to a parent at once; here the
    // scene takes it before its first update.
    static FrameHook* create(std::function<void(int)> onFrame) {
        auto* node = new FrameHook();
        node->_onFrame = std::move(onFrame);
        node->scheduleUpdate();
        node->autorelease();
        return node;
    }
    // Counts before calling, so the first update reports frame 1. The count lives in the node and
    // carries on after a pause: frame 2 is followed by frame 3.
    void update(float) override { _onFrame(++_frames); }

private:
    std::function<void(int)> _onFrame;
    int _frames = 0;
};

// Reads the window ID from the Director's current view, so it may be called only after launch has
// set one. SDL copies the event into its queue, so a local is enough.
void pushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    auto* view = static_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView());
    e.window.windowID = SDL_GetWindowID(view->getWindow());
    SDL_PushEvent(&e);
}

void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Records the order of the loop's callbacks in `log`; `launchResult` and `onFrame` are to be set
// before run().
class ScriptedApp : public Application {
public:
    bool launchResult = true;
    std::function<void(int)> onFrame;
    std::vector<std::string> log;

    bool applicationDidFinishLaunching() override {
        log.push_back("launch");
        // Leaves before any view or scene exists, so a refused launch logs "launch" and nothing
        // else.
        if (!launchResult) return false;
        Director* director = Director::getInstance();
        GLViewImpl* view = GLViewImpl::createWithRect("app test", Rect(0, 0, 320, 180), 1.0f, true);
        if (!view) return false;
        director->setOpenGLView(view);
        // A short interval keeps the test quick; pacing itself is not measured here.
        director->setAnimationInterval(1.0 / 1000);
        Scene* scene = Scene::create();
        // The lambda keeps a plain pointer to this app, so no frame may run once the app is gone.
        // It logs before calling `onFrame`, which puts the frame's entry ahead of whatever its
        // events cause.
        scene->addChild(FrameHook::create([this](int frame) {
            log.push_back("frame " + std::to_string(frame));
            if (onFrame) onFrame(frame);
        }));
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {
        log.push_back("background");
        Director::getInstance()->stopAnimation();
        // Come back at once: the loop is waiting for this event.
        pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    }
    void applicationWillEnterForeground() override {
        log.push_back("foreground");
        Director::getInstance()->startAnimation();
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        cocos2d::Environment::preferHeadlessVideo();
        // No event left over from another test may close this window.
        if (SDL_WasInit(SDL_INIT_EVENTS)) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Also runs after a test whose run() has already ended the Director, so it must cope with
    // there being none.
    void TearDown() override { Director::destroyInstance(); }
};

TEST_F(ApplicationTest, AFailedLaunchEndsTheRunWithOneAndNoFrame) {
    ScriptedApp app;
    app.launchResult = false;
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(app.log, std::vector<std::string>{"launch"});
}

TEST_F(ApplicationTest, FramesRunUntilTheWindowClosesAndMinimisingPausesThem) {
    ScriptedApp app;
    // Frame 2 queues the minimise event, whose handler queues the restore, giving "background"
    // then "foreground" before frame 3. The quit queued in frame 4 lets that frame finish and
    // stops a fifth.
    app.onFrame = [](int frame) {
        if (frame == 2) pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
        if (frame == 4) pushQuit();
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"launch", "frame 1", "frame 2", "background", "foreground",
                                                 "frame 3", "frame 4"}));
    EXPECT_EQ(Director::peekInstance(), nullptr) << "the run ends the Director with the window";
}

TEST_F(ApplicationTest, TheApplicationAnswersForAnEnglishDesktop) {
    ScriptedApp app;
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::ENGLISH);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "en");
    EXPECT_FALSE(app.openURL("https://example.invalid/"));
    // Nothing has been launched here: the interval reaches the Director without run() or a window.
    app.setAnimationInterval(0.25);
    EXPECT_DOUBLE_EQ(Director::getInstance()->getAnimationInterval(), 0.25);
}

}  // namespace
