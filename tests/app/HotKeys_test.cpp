// The keys and the hint: F11 and Alt+Enter toggle full screen and the choice holds at the next start;
// the line that tells why nobody can play shows only when no pad was there at the start.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/labels/LabelTTF.h"
#include "engine/platform/GLView.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "fixtures/GameTest.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using cocos2d::Director;

const char* const kHint = "Connect game pads, then start the game again";

bool fullScreen() {
    return Director::getInstance()->getOpenGLView()->isFullScreen();
}

int hints(HelloWorld* layer) {
    int n = 0;
    for (cocos2d::Node* child : layer->getChildren())
        if (auto* label = dynamic_cast<cocos2d::LabelTTF*>(child)) n += label->getString() == kHint;
    return n;
}

class HotKeysTest : public GameTest {};

TEST_F(HotKeysTest, F11AndAltEnterToggleFullScreenAndTheChoiceHoldsAtTheNextStart) {
    const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-settings"));
    const std::string settings = (folder / "settings.txt").u8string();
    cocos2d::UserDefault::getInstance()->load(settings);
    launch();
    EXPECT_FALSE(fullScreen());
    testsupport::pressKey(SDLK_F11);
    EXPECT_TRUE(fullScreen());
    EXPECT_EQ(Director::getInstance()->getWinSize(), cocos2d::Size(1280, 720)) << "the view keeps its points";
    testsupport::pressKey(SDLK_RETURN);
    EXPECT_TRUE(fullScreen()) << "Enter alone does nothing";
    testsupport::pressKey(SDLK_RETURN, KMOD_LALT);
    EXPECT_FALSE(fullScreen());
    testsupport::pressKey(SDLK_KP_ENTER, KMOD_RALT);
    EXPECT_TRUE(fullScreen());
    std::stringstream kept;
    kept << std::ifstream(fs::u8path(settings)).rdbuf();
    EXPECT_NE(kept.str().find("fullScreen=true"), std::string::npos) << kept.str();

    TearDown();
    SetUp();
    cocos2d::UserDefault::getInstance()->load(settings);
    launch();
    EXPECT_TRUE(fullScreen()) << "remembered";
    fs::remove_all(folder);
}

TEST_F(HotKeysTest, F3TogglesTheStatisticsAndTheChoiceHoldsAtTheNextStart) {
    const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-settings"));
    const std::string settings = (folder / "settings.txt").u8string();
    cocos2d::UserDefault::getInstance()->load(settings);
    launch();
    EXPECT_TRUE(Director::getInstance()->isDisplayStats()) << "shown by default";
    const bool after[] = {false, true, false};
    for (bool shown : after) {
        testsupport::pressKey(SDLK_F3);
        EXPECT_EQ(Director::getInstance()->isDisplayStats(), shown);
    }
    std::stringstream kept;
    kept << std::ifstream(fs::u8path(settings)).rdbuf();
    EXPECT_NE(kept.str().find("displayStats=false"), std::string::npos) << kept.str();
    TearDown();
    SetUp();
    cocos2d::UserDefault::getInstance()->load(settings);
    launch();
    EXPECT_FALSE(Director::getInstance()->isDisplayStats()) << "remembered hidden";
    fs::remove_all(folder);
}

TEST_F(HotKeysTest, TheNoPadHintShowsOnlyWithoutPadsAndLeavesTheScoreLabelsEmpty) {
    launch();
    EXPECT_EQ(hints(layer), 1);
    step(400);
    for (cocos2d::LabelTTF* label : layer->scoreLabels)
        EXPECT_EQ(label->getString(), "");
    TearDown();
    SetUp();
    launch("0 2 connect\n");
    EXPECT_EQ(hints(layer), 0);
}

}  // namespace
