// The launch: window, frame rate, statistics, the one scene with the game layer, and failed starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/AppDelegate.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "fixtures/GameTest.h"
#include "game/GameRandom.h"
#include "support/OffscreenView.h"

namespace {

using cocos2d::Director;

class LaunchTest : public GameTest {};

TEST_F(LaunchTest, OpensTheWindowAndRunsOneSceneWithTheGameLayer) {
    launch();
    Director* director = Director::getInstance();
    cocos2d::GLView* view = director->getOpenGLView();
    // The fatal form ends the test here, since the lines below read through the pointer.
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getViewName(), "Glimmerhull!");
    EXPECT_EQ(view->getFrameSize(), cocos2d::Size(1280, 720));
    EXPECT_TRUE(view->isResizable());
    EXPECT_EQ(view->getFrameZoomFactor(), 1.0f);
    EXPECT_EQ(director->getWinSize(), cocos2d::Size(1280, 720));
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_EQ(director->getAnimationInterval(), 1.0 / 60);

    cocos2d::Scene* scene = director->getRunningScene();
    ASSERT_NE(scene, nullptr);
    // Exactly one child, and it is the fixture's own layer; the size is checked fatally so that
    // index 0 exists.
    ASSERT_EQ(scene->getChildren().size(), 1u);
    EXPECT_EQ(scene->getChildren()[0], layer);
    EXPECT_EQ(layer->getLocalZOrder(), 0);
    EXPECT_TRUE(layer->isUpdateScheduled());
    EXPECT_EQ(layer->winSize, cocos2d::Size(1280, 720));
}

TEST_F(LaunchTest, AnExistingViewIsLeftAsItIs) {
    // Made before the launch, in a size and under a name that differ from the launch's own 1280 x
    // 720 and title, so a replaced, renamed or resized view would show.
    cocos2d::GLViewImpl* mine = testsupport::makeOffscreenView(640, 480);
    ASSERT_NE(mine, nullptr);
    launch();
    Director* director = Director::getInstance();
    EXPECT_EQ(director->getOpenGLView(), mine);
    EXPECT_EQ(mine->getViewName(), "engine test");
    EXPECT_EQ(mine->getFrameSize(), cocos2d::Size(640, 480));
    EXPECT_FALSE(mine->isResizable());
    EXPECT_TRUE(director->isDisplayStats()) << "the rest of the launch still runs";
    EXPECT_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_NE(director->getRunningScene(), nullptr);
}

TEST_F(LaunchTest, BackgroundStopsFramesAndForegroundResumesThem) {
    launch();
    step(5);
    // The count of random draws stands in for a count of updates: it must hold still over the 30
    // steps in the background and grow by exactly one in the single step after the return, which
    // also shows that a step does draw.
    const uint64_t draws = GameRandom::draws();
    AppDelegate* app = static_cast<AppDelegate*>(cocos2d::Application::getInstance());
    app->applicationDidEnterBackground();
    EXPECT_FALSE(Director::getInstance()->isAnimating());
    step(30);
    EXPECT_EQ(GameRandom::draws(), draws) << "no update ran in the background";
    app->applicationWillEnterForeground();
    EXPECT_TRUE(Director::getInstance()->isAnimating());
    step(1);
    EXPECT_EQ(GameRandom::draws(), draws + 1);
}

TEST_F(LaunchTest, AMissingResourceStopsTheStartNamingTheFile) {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "glimmerhull-no-resources";
    std::filesystem::create_directories(empty);
    cocos2d::FileUtils* files = cocos2d::FileUtils::getInstance();
    // The file utilities are shared by the whole process, so the search paths are kept here and
    // put back before the checks; left on the empty folder, they could fail later tests that load
    // resources.
    const std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({empty.string() + "/"});
    testing::internal::CaptureStderr();
    // Launched directly, so that the result itself can be checked and the error output around it
    // captured.
    AppDelegate app;
    const bool launched = app.launch();
    const std::string err = testing::internal::GetCapturedStderr();
    files->setSearchPaths(saved);
    EXPECT_FALSE(launched);
    EXPECT_NE(err.find("field.png"), std::string::npos) << err;
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr) << "no scene runs after a failed start";
}

}  // namespace
