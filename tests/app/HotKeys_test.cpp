// The keys and the hint: F11 and Alt+Enter toggle full screen and the choice holds at the next start;
// the line that tells why nobody can play shows only when no pad was there at the start.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/labels/LabelTTF.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "fixtures/GameTest.h"
#include "presentation/PlayerColours.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using cocos2d::Director;

// `hints` compares whole strings, so this has to match the game's text exactly, line breaks
// included.
const char* const kHint =
    "Connect game pads, then start the game again,\nor press 1 or 2 to play on the keyboard,\nor C to play "
    "against the computer (F1: controls)";

// Asks the view for its state, not the settings for the saved choice.
bool fullScreen() {
    return Director::getInstance()->getOpenGLView()->isFullScreen();
}

// Counts the layer's direct children that are labels with exactly this text; the comparison adds 1
// or 0. A count, unlike a yes or no, also catches a hint added twice.
int hints(HelloWorld* layer) {
    int n = 0;
    for (cocos2d::Node* child : layer->getChildren())
        if (auto* label = dynamic_cast<cocos2d::LabelTTF*>(child)) n += label->getString() == kHint;
    return n;
}

class HotKeysTest : public GameTest {};

// Plays two starts of the game against one settings file. The presses end in full screen, the
// opposite of the first start, so the second start can only get there through the file.
TEST_F(HotKeysTest, F11AndAltEnterToggleFullScreenAndTheChoiceHoldsAtTheNextStart) {
    const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-settings"));
    const std::string settings = (folder / "settings.txt").u8string();
    // Loaded before `launch`, so that the game starts from this file and the key's choice is
    // written to it.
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
    // The keypad's Enter and the right Alt have to work like the main Enter and the left Alt.
    testsupport::pressKey(SDLK_KP_ENTER, KMOD_RALT);
    EXPECT_TRUE(fullScreen());
    std::stringstream kept;
    kept << std::ifstream(fs::u8path(settings)).rdbuf();
    EXPECT_NE(kept.str().find("fullScreen=true"), std::string::npos) << kept.str();

    // Ends and restarts the game inside one test by calling the fixture's steps by hand. The
    // framework calls `TearDown` once more at the end, so each one here needs its `SetUp`.
    TearDown();
    SetUp();
    cocos2d::UserDefault::getInstance()->load(settings);
    launch();
    EXPECT_TRUE(fullScreen()) << "remembered";
    fs::remove_all(folder);
}

TEST_F(HotKeysTest, ARefusedFullScreenStaysAWindowTheViewFittingItAndTheKeysStillWork) {
    launch();
    auto* view = dynamic_cast<cocos2d::GLViewImpl*>(Director::getInstance()->getOpenGLView());
    // Replaces what the view learns about its window's size until it is cleared with nullptr
    // below. An ASSERT in between would leave it set for later tests, so the one above comes
    // first.
    ASSERT_NE(view, nullptr);
    // A window system with no window manager: the window keeps its 1280 x 720 pixels whatever is asked.
    cocos2d::GLViewImpl::setWindowSystemProbe([](SDL_Window*) { return cocos2d::Size(1280, 720); });
    struct Case {
        const char* what;
        SDL_Keycode key;
        Uint16 mod;
    } cases[] = {{"F11", SDLK_F11, KMOD_NONE},
                 {"Alt+Enter", SDLK_RETURN, KMOD_LALT},
                 {"F11 again", SDLK_F11, KMOD_NONE}};
    // The state stays windowed after each refusal, so all three presses ask for full screen; a
    // wrongly remembered "on" would show at the second one.
    for (const Case& c : cases) {
        testsupport::pressKey(c.key, c.mod);
        EXPECT_FALSE(fullScreen()) << c.what << ": refused, so not full screen";
        // The mask covers both of SDL's full-screen kinds, so 0 means that SDL's window is in
        // neither.
        EXPECT_EQ(SDL_GetWindowFlags(view->getWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u) << c.what;
        int w = 0, h = 0;
        SDL_GetWindowSize(view->getWindow(), &w, &h);
        EXPECT_EQ(w, 1280) << c.what << ": the window keeps its size";
        EXPECT_EQ(h, 720) << c.what;
        const cocos2d::Size drawable = view->getDrawableSize();
        EXPECT_EQ(drawable, cocos2d::Size(1280, 720)) << c.what << ": the drawable is what is really there";
        // Window and view are both 1280 x 720, so the fitted area must start at the corner and
        // fill it, with no bars and no cropping.
        const cocos2d::Rect fit = view->viewportFor(drawable);
        EXPECT_EQ(fit.origin, cocos2d::Vec2(0, 0)) << c.what;
        EXPECT_EQ(fit.size, cocos2d::Size(1280, 720)) << c.what << ": the whole view, nothing cropped";
    }
    // Once the window system grants it, the keys go to full screen and back to the window as it was.
    cocos2d::GLViewImpl::setWindowSystemProbe(nullptr);
    testsupport::pressKey(SDLK_F11);
    EXPECT_TRUE(fullScreen());
    testsupport::pressKey(SDLK_F11);
    EXPECT_FALSE(fullScreen());
    int w = 0, h = 0;
    SDL_GetWindowSize(view->getWindow(), &w, &h);
    EXPECT_EQ(cocos2d::Size(w, h), cocos2d::Size(1280, 720)) << "back to the window's own size";
}

// Three presses starting from shown give hidden, shown, hidden. Ending on hidden matters: it
// differs from the default, so the second start proves that the file was read.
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

// Starts the game once for each settings text. A missing value and one that is not a boolean both
// have to give the game's own tints.
TEST_F(HotKeysTest, TheColourBlindGroupTintsAreTakenFromTheSettingsAndTheGamesOwnOtherwise) {
    const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-settings"));
    const std::string settings = (folder / "settings.txt").u8string();
    struct Case {
        const char* file;
        bool colourBlind;
    } cases[] = {{"", false},
                 {"colourBlindTints=false\n", false},
                 {"colourBlindTints=true\n", true},
                 {"colourBlindTints=perhaps\n", false}};
    for (const Case& c : cases) {
        std::ofstream(fs::u8path(settings)) << c.file;
        cocos2d::UserDefault::getInstance()->load(settings);
        launch("0 0 connect\n");
        const std::vector<cocos2d::Color4B> expected = PlayerColours::groupTints(c.colourBlind);
        // An ASSERT, because the loop below indexes four entries and must not run on a shorter
        // list.
        ASSERT_EQ(layer->groupColours.size(), 4u) << c.file;
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(layer->groupColours[g], expected[g]) << "settings \"" << c.file << "\", group " << g;
        // Each row needs a fresh game, since the tints are checked right after a launch; the last
        // `SetUp` leaves the fixture ready for the framework's own `TearDown`.
        TearDown();
        SetUp();
    }
    // If the two sets were equal, the rows above could not tell which one the game had taken.
    EXPECT_NE(PlayerColours::groupTints(true)[0], PlayerColours::groupTints(false)[0]);
    EXPECT_EQ(PlayerColours::groupTints(false)[0], cocos2d::Color4B(166, 255, 170, 255))
        << "the game's own green";
    fs::remove_all(folder);
}

TEST_F(HotKeysTest, TheNoPadHintShowsOnlyWithoutPadsAndLeavesTheScoreLabelsEmpty) {
    launch();
    EXPECT_EQ(hints(layer), 1);
    // Lets the game run for a while first, so that a text written into the score labels later than
    // the first frame is caught too.
    step(400);
    for (cocos2d::LabelTTF* label : layer->scoreLabels)
        EXPECT_EQ(label->getString(), "");
    TearDown();
    SetUp();
    launch("0 2 connect\n");
    EXPECT_EQ(hints(layer), 0);
}

}  // namespace
