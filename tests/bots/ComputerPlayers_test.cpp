// Computer players at the table: they come after the pads and the keyboard players, their score lines and
// the controls card say so, C on the screen without pads starts one keyboard player against them, and
// the settings choose them with a bad value named.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ControlsCard.h"
#include "bots/ComputerPlayers.h"
#include "engine/labels/LabelTTF.h"
#include "engine/platform/UserDefault.h"
#include "fixtures/GameTest.h"
#include "game/Player.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The indices keep the order of the layer's player list, so comparing them with {0, 1, 2, 3}
// checks the seating order as well as who is there.
std::vector<int> playerIndices(const HelloWorld* layer) {
    std::vector<int> indices;
    for (const Player* player : layer->players)
        indices.push_back(player->index);
    return indices;
}

/// The texts of the layer's labels that name a computer player.
std::vector<std::string> computerTags(HelloWorld* layer) {
    std::vector<std::string> tags;
    // Children that are not labels fail the cast and are skipped. The tags come out in child
    // order, so an expected list of them also fixes the order of the labels.
    for (cocos2d::Node* child : layer->getChildren())
        if (auto* label = dynamic_cast<cocos2d::LabelTTF*>(child))
            if (label->getString().find(" computer (") != std::string::npos)
                tags.push_back(label->getString());
    return tags;
}

class ComputerPlayersAtTheTable : public GameTest {};

TEST_F(ComputerPlayersAtTheTable, ComeAfterThePadsAndTheKeyboardPlayersAndAreNamedOnTheScoreLinesAndTheCard) {
    // Three levels are asked for, but pad index 0 and the keyboard player at 1 leave only indices
    // 2 and 3 of the four seats. Hard and easy take them in the order given, and normal is
    // dropped.
    launch("0 0 connect\n", 1, {BotLevel::Hard, BotLevel::Easy, BotLevel::Normal});
    EXPECT_EQ(playerIndices(layer), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(app().keyboardPadIndex(0), 1);
    const ComputerPlayers& bots = app().computerPlayers();
    ASSERT_EQ(bots.count(), 2) << "four players in all: the third level has no seat";
    EXPECT_EQ(bots.padIndex(0), 2);
    EXPECT_EQ(bots.padIndex(1), 3);
    // The lookup goes by pad index, not by the computer player's own number: index 0 belongs to
    // somebody else and gives null, while index 2 finds the first computer player.
    EXPECT_EQ(bots.atPad(0), nullptr);
    EXPECT_EQ(bots.atPad(2)->level(), BotLevel::Hard);
    // Labels count from one and pad indices from zero, so the computer player at pad index 2 reads
    // "#3".
    EXPECT_EQ(computerTags(layer), (std::vector<std::string>{"#3 computer (hard)", "#4 computer (easy)"}));
    EXPECT_NE(
        ControlsCard::text({}, bots.names()).find("Computer players: #3 computer (hard), #4 computer (easy)"),
        std::string::npos);
    EXPECT_NE(ControlsCard::text({}).find("C on the screen without pads"), std::string::npos);
    // Their ships come like anybody's.
    step(Player::kRespawnFrames);
    for (const Player* player : layer->players)
        EXPECT_TRUE(player->alive) << "player " << player->index;
}

TEST_F(ComputerPlayersAtTheTable, COnTheScreenWithoutPadsStartsOneKeyboardPlayerAgainstThreeOfThem) {
    launch();
    ASSERT_TRUE(layer->players.empty());
    step(3);
    testsupport::pressKey(SDLK_c);
    // The key press can put another game layer in place, so the fixture's pointer is read again
    // before anything uses it.
    layer = dynamic_cast<HelloWorld*>(currentGameLayer);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(playerIndices(layer), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(app().keyboardPadIndex(0), 0);
    EXPECT_EQ(app().computerPlayers().count(), 3);
    EXPECT_EQ(computerTags(layer).size(), 3u);
    // Where somebody plays, C starts nothing.
    step(3);
    testsupport::pressKey(SDLK_c);
    // The same pointer as before means that no new game has replaced the running one.
    EXPECT_EQ(dynamic_cast<HelloWorld*>(currentGameLayer), layer);
}

TEST_F(ComputerPlayersAtTheTable, TheSettingsChooseThemAndABadValueIsNamedWithItsFileAndKey) {
    const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-bot-settings"));
    const fs::path settings = folder / "settings.txt";
    const struct {
        const char* file;
        // A count out of range falls back to 0 instead of the nearest limit: 5 gives 0, not 4.
        int count;
        // One bad entry discards the whole list: "hard,,easy" gives no levels, not hard and easy.
        std::vector<BotLevel> levels;
        const char* said;  // the start of the one line said, or "" for none
    } cases[] = {
        {"", 0, {}, ""},
        {"computerPlayers=2\n", 2, {}, ""},
        {"computerPlayers=4\ncomputerLevel=hard\n", 4, {BotLevel::Hard}, ""},
        {"computerLevel=easy,hard\n", 0, {BotLevel::Easy, BotLevel::Hard}, ""},
        {"computerPlayers=5\n", 0, {}, ": computerPlayers=5 is not 0 to 4; no computer players"},
        {"computerPlayers=-1\n", 0, {}, ": computerPlayers=-1 is not 0 to 4"},
        {"computerLevel=expert\n", 0, {}, ": computerLevel=expert is not easy, normal or hard"},
        {"computerLevel=hard,,easy\n", 0, {}, ": computerLevel=hard,,easy is not"},
    };
    for (const auto& c : cases) {
        // The temporary stream truncates the file left by the previous case and closes at the end
        // of the statement, so the text is on disk before it is loaded.
        std::ofstream(settings) << c.file;
        cocos2d::UserDefault::getInstance()->load(settings.u8string());
        ::testing::internal::CaptureStderr();
        // Both settings are read within one capture, so a complaint from either counts towards the
        // single line allowed.
        EXPECT_EQ(AppDelegate::computerPlayersSetting(), c.count) << c.file;
        EXPECT_EQ(AppDelegate::computerLevelSetting(), c.levels) << c.file;
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (*c.said) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // starts-with test. The rest of the line stays open.
            EXPECT_EQ(said.rfind(settings.u8string() + c.said, 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "") << c.file;
        }
    }
    // Failed expectations do not leave the test early, so the folder is removed after them too.
    fs::remove_all(folder);
}

}  // namespace
