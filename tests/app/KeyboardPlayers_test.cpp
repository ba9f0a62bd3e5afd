// Keyboard players in the game: they come after the pads and play with their keys; 1 or 2 on the screen
// without pads starts a new game with that many, as a new start would; F1 shows the controls card; a
// broken binding in the settings file gets its line and the default layout.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ControlsCard.h"
#include "engine/labels/LabelTTF.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "fixtures/GameTest.h"
#include "game/GameRandom.h"
#include "game/Player.h"
#include "objects/PObject.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using cocos2d::Director;

// The result keeps the order of `players`, so comparing it with a list checks the order of the
// players as well as who is there.
std::vector<int> playerIndices(const HelloWorld* layer) {
    std::vector<int> indices;
    for (const Player* player : layer->players)
        indices.push_back(player->index);
    return indices;
}

// A player is in the list before its ship is built, so the length of the list says nothing of
// ships; a test after a new set-up finds two players here and no ship alive.
int shipsAlive(const HelloWorld* layer) {
    int alive = 0;
    for (const Player* player : layer->players)
        alive += player->alive ? 1 : 0;
    return alive;
}

/// The card on screen: the Director's top node, drawn over everything.
ControlsCard* shownCard() {
    // The cast gives null both with no top node and with a top node of another kind, so a null
    // here means only that no controls card is on top.
    return dynamic_cast<ControlsCard*>(Director::getInstance()->getTopNode());
}

/// Every label under `node`, depth first.
void labelsUnder(cocos2d::Node* node, std::vector<cocos2d::LabelTTF*>* out) {
    for (cocos2d::Node* child : node->getChildren()) {
        // `node` itself is not tested, only what lies under it, and a label goes into `out` before
        // the labels among its own children.
        if (auto* label = dynamic_cast<cocos2d::LabelTTF*>(child)) out->push_back(label);
        labelsUnder(child, out);
    }
}

/// The oldest object's id, the draws taken and the number of objects: what a set-up leaves.
struct SetUpState {
    // Stays 0 when the ring holds no object.
    uint64_t firstId;
    uint64_t draws;
    int objects;
};

// Takes its numbers at the moment of the call. A played frame can draw from the generator, so two
// set-ups compare only if both are read before their first step.
SetUpState setUpOf(HelloWorld* layer) {
    uint64_t first = 0;
    int count = 0;
    forEachInRing(layer->objects, PObjectBase::fromObjectLink, [&](PObjectBase* object) {
        // The post-increment makes this true for the first object of the ring alone, while every
        // object still adds one to the count.
        if (count++ == 0) first = object->id;
    });
    return {first, GameRandom::draws(), count};
}

class KeyboardPlayers : public GameTest {};

// The key events lie at frames 301 and 302, just past the 300 frames to the first ships, so the
// two steps at the end play the press and the release and nothing else.
TEST_F(KeyboardPlayers, TwoPadsAndTwoKeyboardPlayersAreFourPlayersInThatOrderEachOnItsOwnKeys) {
    // Each keyboard player moves its cursor up once with its own layout's key; the pads do nothing.
    launch(
        "0 0 connect\n0 1 connect\n"
        "301 key +T\n301 key +Up\n302 key -T\n302 key -Up\n",
        2);
    EXPECT_EQ(playerIndices(layer), (std::vector<int>{0, 1, 2, 3}));
    // The two connected pads hold indices 0 and 1, so the first keyboard player gets 2 and the
    // second 3.
    EXPECT_EQ(app().keyboardPadIndex(0), 2);
    EXPECT_EQ(app().keyboardPadIndex(1), 3);
    step(Player::kRespawnFrames);
    EXPECT_EQ(shipsAlive(layer), 4);
    // Read after the ships are there and before frame 301, so the difference taken below comes
    // from the scripted keys alone.
    std::vector<int> before;
    for (const Player* player : layer->players)
        before.push_back(player->cursorY);
    step(2);
    for (size_t i = 0; i < layer->players.size(); ++i) {
        const int moved = layer->players[i]->cursorY - before[i];
        // Players 2 and 3 must move by exactly 1: a key passed to both would give 2 or cancel out,
        // and one counted in both frames would also miss the 1.
        EXPECT_EQ(moved, i >= 2 ? 1 : 0) << "player " << layer->players[i]->index;
    }
}

TEST_F(KeyboardPlayers, AKeyTappedWithinOneFrameCountsForThatFrameOnce) {
    // START (Return alone) goes down and up before one frame, as a tap of 12 ms between two frames comes;
    // the self-destruct counts the frames START is seen held, so each tap should add exactly one.
    launch(
        "301 key +Return\n301 key -Return\n304 key +Return\n304 key -Return\n304 key +Return\n"
        "304 key -Return\n",
        1);
    step(Player::kRespawnFrames);
    ASSERT_EQ(shipsAlive(layer), 1);
    const Player& player = *layer->players[0];
    // The table below holds totals, not steps, so the counter has to start from zero.
    ASSERT_EQ(player.selfDestructCounter, 0);
    // The rows run on in one game and their frames add up: the checks fall at frames 301, 303, 304
    // and 307. The first tap is in frame 301 and the double tap in 304, which gives the totals 1,
    // 1, 2, 2.
    const struct {
        int frames;
        int counted;
        const char* what;
    } after[] = {{1, 1, "the tap's frame sees START held"},
                 {2, 1, "and no frame after it"},
                 {1, 2, "two taps within one frame are one held frame"},
                 {3, 2, "and nothing after them"}};
    for (const auto& a : after) {
        step(a.frames);
        EXPECT_EQ(player.selfDestructCounter, a.counted) << a.what << " (frame " << frame() << ")";
    }
}

TEST_F(KeyboardPlayers, TwoOnTheScreenWithoutPadsGivesTwoShips300FramesAfterANewSetUp) {
    launch();
    ASSERT_TRUE(layer->players.empty());
    // Some frames pass first to tell the two starting points apart: counted from the launch, the
    // ships would come 293 frames after the key, and the check after 299 would find them.
    step(7);
    testsupport::pressKey(SDLK_2);
    // The key can put another layer in `currentGameLayer`, so the fixture's pointer is read again
    // before anything uses it.
    layer = dynamic_cast<HelloWorld*>(currentGameLayer);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(playerIndices(layer), (std::vector<int>{0, 1}));
    // Taken before the next step, and held by value, so it outlasts the game it describes and can
    // be compared after the tear-down.
    const SetUpState again = setUpOf(layer);
    step(Player::kRespawnFrames - 1);
    EXPECT_EQ(shipsAlive(layer), 0) << "a frame before the ships";
    step(1);
    EXPECT_EQ(shipsAlive(layer), 2) << Player::kRespawnFrames << " frames after the new set-up";

    // As at a new start: the same objects, ids and draws as a launch with two keyboard players.
    TearDown();
    // The fixture is taken down and set up by hand to get a second game in one test; ending on a
    // set-up leaves the framework's own tear-down something to take down.
    SetUp();
    launch("", 2);
    const SetUpState fresh = setUpOf(layer);
    EXPECT_EQ(again.firstId, fresh.firstId);
    EXPECT_EQ(again.draws, fresh.draws);
    EXPECT_EQ(again.objects, fresh.objects);
}

// One player is enough to block the keys, whether it sits at a pad or at the keyboard, so each
// kind is tried alone.
TEST_F(KeyboardPlayers, OneAndTwoStartNothingWhereSomebodyPlays) {
    const struct {
        const char* pads;
        int keyboard;
    } games[] = {{"0 0 connect\n", 0}, {"", 1}};
    for (const auto& game : games) {
        launch(game.pads, game.keyboard);
        // Kept to compare with the current layer after the keys: the same pointer means that no
        // new game took its place.
        HelloWorld* before = layer;
        testsupport::pressKey(SDLK_2);
        testsupport::pressKey(SDLK_1);
        EXPECT_EQ(currentGameLayer, before) << game.pads << game.keyboard << " keyboard players";
        // Pressing 2 would also show here if it added a player to the running game instead of
        // starting another.
        EXPECT_EQ(layer->players.size(), 1u);
        TearDown();
        SetUp();
    }
}

TEST_F(KeyboardPlayers, F1ShowsTheControlsCardAndF1OrEscapeHidesIt) {
    launch("", 1);
    EXPECT_EQ(shownCard(), nullptr);
    testsupport::pressKey(SDLK_ESCAPE);
    EXPECT_EQ(shownCard(), nullptr) << "Escape opens nothing";
    // F1 both shows and hides the card, while Escape only hides it, so each round opens it with F1
    // and closes it with the other key in turn.
    for (SDL_Keycode hide : {SDLK_F1, SDLK_ESCAPE}) {
        testsupport::pressKey(SDLK_F1);
        ASSERT_NE(shownCard(), nullptr) << "F1 shows it";
        EXPECT_TRUE(app().controlsCardShown());
        testsupport::pressKey(hide);
        EXPECT_EQ(shownCard(), nullptr) << SDL_GetKeyName(hide) << " hides it";
    }
    step(3);
    // Exactly 3 also says that showing and hiding the card took no game frames of their own.
    EXPECT_EQ(frame(), 3) << "the game goes on";
}

TEST_F(KeyboardPlayers, TheCardNamesThePadsControlsAndEachKeyboardPlayersKeys) {
    // Two pads first: the keyboard players are #3 and #4, as their score lines say.
    const std::string two =
        ControlsCard::text({{KeyBindings::defaults(0, 2), 2}, {KeyBindings::defaults(1, 2), 3}});
    // The card counts players from 1, so the pad indices 2 and 3 passed in above must read as #3
    // and #4.
    for (const char* piece : {"left / right trigger: turn the part", "hold START", "Player #3\n",
                              "Player #4\n", "groups A B X Y: Q W E R", "cursor up down left right: T G F H",
                              "groups A B X Y: I O P [", "cursor up down left right: Up Down Left Right",
                              "turn (LT, RT): Z X", "F1 or Esc", "F3", "M mutes", "F11"})
        EXPECT_NE(two.find(piece), std::string::npos) << "'" << piece << "' in:\n" << two;
    EXPECT_EQ(two.find("Keyboard player"), std::string::npos) << "named as the score lines name them:\n"
                                                              << two;
    // Each name has to stand above its own keys. `find` gives the greatest value for a missing
    // text, so a missing key line would pass here; the loop above is what catches it.
    EXPECT_LT(two.find("Player #3"), two.find("groups A B X Y: Q W E R")) << two;
    EXPECT_LT(two.find("Player #4"), two.find("groups A B X Y: I O P [")) << two;
    // With no player the card shows the layouts one could start with, and a single player's keys
    // differ from those of two: A S D F rather than Q W E R.
    const std::string none = ControlsCard::text({});
    for (const char* piece : {"One keyboard player", "groups A B X Y: A S D F", "1 or 2", "F3"})
        EXPECT_NE(none.find(piece), std::string::npos) << "'" << piece << "' in:\n" << none;
}

// The page's how-to-play panel: the card's own pad lines and keys, and nothing of the command line or of
// keys the page does not give the game.
TEST_F(KeyboardPlayers, TheHowToPlayTextIsTheCardsControlsInWordsThatFitAPage) {
    const std::string page = ControlsCard::howToPlay();
    const std::string card = ControlsCard::text({});
    // Cuts out the text from the pad heading up to the first "Keyboard"; the second argument is a
    // length, hence the difference of the two positions. Without the pad heading `substr` throws
    // and the test fails.
    const std::string padLines = card.substr(card.find("Pad\n"), card.find("Keyboard") - card.find("Pad\n"));
    EXPECT_NE(page.find(padLines), std::string::npos) << "the card's pad lines in:\n" << page;
    for (const char* piece : {"One keyboard player", "groups A B X Y: A S D F",
                              "Two keyboard players: the second", "groups A B X Y: I O P [", "in the menu"})
        EXPECT_NE(page.find(piece), std::string::npos) << "'" << piece << "' in:\n" << page;
    // These pieces belong to the card or the command line, so finding one means that text was
    // carried over to the page unfiltered.
    for (const char* absent : {"--", "game again", "1 or 2 on the screen", "closes this card"})
        EXPECT_EQ(page.find(absent), std::string::npos) << "'" << absent << "' in:\n" << page;
}

TEST_F(KeyboardPlayers, TheCardShowsEachKeyboardPlayerInItsScoreLinesNameAndColourInsideItsEdge) {
    const struct Case {
        const char* what;
        const char* pads;
        int keyboard;
        std::vector<BotLevel> bots;
    } cases[] = {{"two pads and two keyboard players", "0 0 connect\n0 1 connect\n", 2, {}},
                 {"one keyboard player alone", "", 1, {}},
                 {"a pad, two keyboard players and a computer player", "0 0 connect\n", 2, {BotLevel::Hard}},
                 {"no player: every layout", "", 0, {}}};
    // Each case plays its own game, since the players present decide which names the card shows.
    for (const Case& c : cases) {
        launch(c.pads, c.keyboard, c.bots);
        step(1);
        testsupport::pressKey(SDLK_F1);
        ControlsCard* card = shownCard();
        ASSERT_NE(card, nullptr) << c.what;
        std::vector<cocos2d::LabelTTF*> labels;
        labelsUnder(card, &labels);
        ASSERT_FALSE(labels.empty()) << c.what;
        const cocos2d::Rect& edge = card->panel();
        int named = 0;
        for (cocos2d::LabelTTF* label : labels) {
            const cocos2d::Size size = label->getContentSize();
            // The label's own corners are turned into world coordinates, so the position and scale
            // of the nodes above it count when they are compared with the panel's edge.
            const cocos2d::Vec2 low = label->convertToWorldSpace(cocos2d::Vec2(0.0f, 0.0f));
            const cocos2d::Vec2 high = label->convertToWorldSpace(cocos2d::Vec2(size.width, size.height));
            // For a label of one line `find` gives `npos`, and `substr` then returns the whole
            // text.
            const std::string first = label->getString().substr(0, label->getString().find('\n'));
            EXPECT_GE(low.x, edge.getMinX()) << c.what << ": '" << first << "' runs past the left edge";
            EXPECT_GE(low.y, edge.getMinY()) << c.what << ": '" << first << "' runs past the bottom";
            EXPECT_LE(high.x, edge.getMaxX()) << c.what << ": '" << first << "' runs past the right edge";
            EXPECT_LE(high.y, edge.getMaxY()) << c.what << ": '" << first << "' runs past the top";
            // Searching backwards from position 0 can match only at the start, so this passes over
            // labels that don't begin with a player's name; they have had their edge check by now.
            if (first.rfind("Player #", 0) != 0) continue;
            ++named;
            // "Player #" has 8 characters, so "Player #3" leaves "3", which gives index 2. The two
            // checks below keep a wrong number from reading outside the score labels.
            const int index = std::stoi(first.substr(8)) - 1;
            ASSERT_GE(index, 0);
            ASSERT_LT(index, 4);
            const cocos2d::LabelTTF* line = layer->scoreLabels[index];
            ASSERT_NE(line, nullptr);
            // The added space makes the whole name match, so "Player #1" could not pass for the
            // start of a longer number.
            EXPECT_EQ(line->getString().rfind(first + " ", 0), 0u)
                << c.what << ": the score line '" << line->getString() << "' under the name '" << first
                << "'";
            const cocos2d::Color3B want = line->getColor(), got = label->getColor();
            EXPECT_EQ((std::vector<int>{got.r, got.g, got.b}), (std::vector<int>{want.r, want.g, want.b}))
                << c.what << ": '" << first << "' in its score line's colour";
        }
        // Pads and computer players get no name on the card: a pad, two keyboard players and a bot
        // must give 2, and a game without players 0.
        EXPECT_EQ(named, c.keyboard) << c.what << ": one name per keyboard player";
        TearDown();
        SetUp();
    }
}

TEST_F(KeyboardPlayers, ABrokenBindingInTheSettingsGetsItsLineAndThePlayerTheDefaults) {
    const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-bindings"));
    const fs::path settings = folder / "settings.txt";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is loaded. Only "Jump" names no key; the other two bindings are good.
    std::ofstream(settings) << "keyboard1.A=Jump\nkeyboard1.B=Left Shift\nkeyboard2.X=End\n";
    cocos2d::UserDefault::getInstance()->load(settings.u8string());
    ::testing::internal::CaptureStderr();
    launch("", 2);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Compared as a whole, so any further line, such as one about the second player's good
    // binding, fails the test.
    EXPECT_EQ(said, settings.u8string() +
                        ": keyboard1.A=Jump names no key; keyboard player 1 keeps the default layout\n");
    const std::vector<KeyLayout> layouts = app().keyboardLayouts();
    ASSERT_EQ(layouts.size(), 2u);
    // One bad binding costs the player the whole layout: the good Left Shift for B is dropped with
    // it, while the other player's layout is untouched.
    EXPECT_EQ(layouts[0].keys, KeyBindings::defaults(0, 2).keys) << "the left player's defaults";
    EXPECT_EQ(layouts[1].key(PadInput::X), SDL_SCANCODE_END) << "the other player's binding holds";
    fs::remove_all(folder);
}

TEST_F(KeyboardPlayers, TheSettingKeyboardPlayersIsACountAndABadOneGetsItsLine) {
    const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-keyboard-setting"));
    const fs::path settings = folder / "settings.txt";
    const struct {
        const char* file;
        int players;
        bool refused;
    } cases[] = {{"", 0, false},
                 {"keyboardPlayers=0\n", 0, false},
                 {"muted=true\nkeyboardPlayers=2\n", 2, false},
                 {"keyboardPlayers=1\n", 1, false},
                 {"keyboardPlayers=3\n", 0, true},
                 {"keyboardPlayers=two\n", 0, true},
                 {"keyboardPlayers= 1\n", 0, true}};
    for (const auto& c : cases) {
        // Opening the file anew empties it, so each case is read without the lines of the one
        // before.
        std::ofstream(settings) << c.file;
        cocos2d::UserDefault::getInstance()->load(settings.u8string());
        ::testing::internal::CaptureStderr();
        // Asked directly, without launching a game, so what is captured comes from reading the
        // setting alone.
        EXPECT_EQ(AppDelegate::keyboardPlayersSetting(), c.players) << c.file;
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (c.refused) {
            // A refused value gives 0 players and exactly one line, which starts with the file's
            // path and the setting. The number must stand alone: " 1" is refused for its space,
            // just as "two" is.
            EXPECT_EQ(said.rfind(settings.u8string() + ": keyboardPlayers=", 0), 0u) << said;
            EXPECT_NE(said.find("is not 0, 1 or 2; no keyboard players\n"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            // A missing setting counts as a plain 0 and passes in silence like the good values.
            EXPECT_EQ(said, "") << c.file;
        }
    }
    fs::remove_all(folder);
}

}  // namespace
