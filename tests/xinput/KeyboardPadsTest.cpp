// Keyboard players: keys pushed through SDL's event queue give the pad states their layouts say, read
// with XInputGetState; keyboard players take the indices after the pads; bindings from the settings are
// laid over the defaults, and a broken one is refused with one line while its player keeps the defaults.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedPadsTest.h"
#include "xinput/KeyBindings.h"
#include "xinput/KeyboardPads.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

/// A key going down or up as a keyboard gives it: into SDL's queue (then emptied: nothing reads it here).
void pushKey(SDL_Scancode scancode, bool down, bool repeat = false) {
    // Zeroing the event leaves keysym.sym at 0, so a binding can match by scancode alone, the
    // physical key, and not by the character a keyboard layout gives it.
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    // SDL calls its event filter and event watchers inside SDL_PushEvent, before the event is left
    // in the queue. The flush right after it therefore takes nothing from a watcher, but code that
    // polled the queue later would find no key.
    SDL_PushEvent(&event);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Takes a plain int so that a layout's entries go in without a cast. SDL gives an empty string,
// not a null pointer, for a scancode without a name, so building the std::string holds for every
// value.
std::string name(int scancode) {
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
}

// Runs live keyboard players beside scripted pads. A test calls connect(), acts with pushKey() and
// looks at the outcome with read() at the index padIndex() reports; players count from 0 here,
// while labels and error lines count from 1.
class KeyboardPadsTest : public ScriptedPadsTest {
protected:
    void TearDown() override {
        // The keyboard players leave before the base fixture takes down what it set up for them
        // and the scripted pads.
        keyboard.disconnect();
        ScriptedPadsTest::TearDown();
    }

    /// Connects keyboard players with `layouts` after the pads of `padScript`; the test fails on an error.
    void connect(const std::string& padScript, const std::vector<KeyLayout>& layouts) {
        // The scripted pads must be there first: keyboard players take the indices still free when
        // they connect, so the other order would hand them index 0 and upset the expected numbers.
        script(padScript);
        std::string error;
        ASSERT_TRUE(keyboard.connect(layouts, &error)) << error;
    }

    KeyboardPads keyboard;
};

TEST_F(KeyboardPadsTest, EveryKeyOfEachDefaultLayoutGivesItsInputAndOnlyIt) {
    struct Game {
        const char* what;
        int players;
    } games[] = {{"one keyboard player", 1}, {"two keyboard players", 2}};
    // Presses one key at a time and compares the whole button mask, so a key that sets a second
    // button fails as surely as one that sets none. The default layout depends on the number of
    // players, hence a run for one and a run for two.
    for (const Game& game : games) {
        std::vector<KeyLayout> layouts;
        for (int p = 0; p < game.players; ++p)
            layouts.push_back(KeyBindings::defaults(p, game.players));
        connect("", layouts);
        for (int p = 0; p < game.players; ++p) {
            const DWORD pad = static_cast<DWORD>(keyboard.padIndex(p));
            for (int i = 0; i < KeyLayout::kInputs; ++i) {
                const auto input = static_cast<PadInput>(i);
                const auto key = static_cast<SDL_Scancode>(layouts[p].keys[i]);
                const std::string label = std::string(game.what) + ", player " + std::to_string(p + 1) +
                                          ", " + KeyBindings::inputName(input) + " on " + name(key);
                pushKey(key, true);
                const XINPUT_GAMEPAD held = read(pad);
                // A trigger has its own byte in the pad state and no bit in wButtons, so the
                // expected mask is 0 for LT and RT, and the 255 is looked for in bLeftTrigger or
                // bRightTrigger.
                const bool trigger = KeyBindings::isTrigger(input);
                EXPECT_EQ(held.wButtons, trigger ? 0 : KeyBindings::buttonBit(input)) << label;
                EXPECT_EQ(held.bLeftTrigger, input == PadInput::LT ? 255 : 0) << label << ": a full pull";
                EXPECT_EQ(held.bRightTrigger, input == PadInput::RT ? 255 : 0) << label << ": a full pull";
                // The directions a layout binds are the D-pad's, so the stick has to stay centred
                // whichever key is down.
                EXPECT_EQ(held.sThumbLX, 0) << label;
                for (int other = 0; other < game.players; ++other) {
                    if (other == p) continue;
                    const XINPUT_GAMEPAD still = read(static_cast<DWORD>(keyboard.padIndex(other)));
                    EXPECT_EQ(still.wButtons, 0) << label << ": the other player's pad";
                    // Both triggers are unsigned bytes, so their sum is 0 only when each of them
                    // is 0.
                    EXPECT_EQ(still.bLeftTrigger + still.bRightTrigger, 0)
                        << label << ": the other player's pad";
                }
                // Let go before the next input is tried; a key left down would add its bit to the
                // next exact comparison.
                pushKey(key, false);
                const XINPUT_GAMEPAD released = read(pad);
                EXPECT_EQ(released.wButtons, 0) << label << " released";
                EXPECT_EQ(released.bLeftTrigger + released.bRightTrigger, 0) << label << " released";
            }
        }
    }
}

// SDL for the browser holds a default mapping, the browser's standard Gamepad layout, for every controller
// it has no other for. Laid over a virtual controller it numbers the buttons otherwise: Space (A) would
// be START, Right a shoulder, Left nothing. Every virtual pad must read the same with that mapping held.
// In a child process: this SDL keeps a pointer to the default mapping after its joysticks stop and free
// it, which the tests after this one would trip over.
TEST_F(KeyboardPadsTest, WithTheBrowsersDefaultMappingHeldEveryKeyStillGivesItsInput) {
    // In this style the test program is started anew and runs this test from the top, instead of
    // going on in a forked copy, so nothing that earlier tests left in SDL's state reaches the
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No assertion of the test framework in the child: it reports what is wrong on stderr and its exit.
    const auto playUnderTheDefaultMapping = [this] {
        // std::_Exit runs no destructors and no atexit handlers, so the child ends with its pads
        // and the default mapping still in place and no SDL teardown touches them. It need not
        // flush streams either, hence the fflush before it. Status 2 means the setting up failed,
        // 1 that some buttons were wrong, 0 that all were right.
        const auto quit = [](const std::string& why, int code) {
            std::fputs(why.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(code);
        };
        // The mapping has to be held before any virtual pad is made, or the pads would not meet
        // it. SDL returns 1 for a mapping it added and 0 for one it updated, so only a negative
        // result is a failure.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0 ||
            SDL_GameControllerAddMapping(
                "default,Standard Gamepad,a:b0,b:b1,back:b8,dpdown:b13,dpleft:b14,dpright:b15,dpup:b12,"
                "guide:b16,leftshoulder:b4,leftstick:b10,lefttrigger:b6,leftx:a0,lefty:a1,rightshoulder:b5,"
                "rightstick:b11,righttrigger:b7,rightx:a2,righty:a3,start:b9,x:b2,y:b3,") < 0)
            quit(std::string("no default mapping: ") + SDL_GetError() + "\n", 2);
        // The script is parsed and played by hand here so that each failure can end the child
        // through quit. Pad 0 connects in frame 0; its START waits for frame 1, which is played
        // after the keyboard's keys have been tried.
        PadScript parsed;
        if (!parsed.parse("0 0 connect\n1 0 +START\n", "test.pads")) quit(parsed.error() + "\n", 2);
        pads = std::make_unique<VirtualPads>(parsed);
        if (!pads->playFrame(0)) quit(pads->error() + "\n", 2);
        const KeyLayout alone = KeyBindings::defaults(0, 1);
        std::string error;
        if (!keyboard.connect({alone}, &error)) quit(error + "\n", 2);
        // Returns the button mask, or -1 when no pad answers at the index. A mask is 16 bits wide
        // and lies between 0 and 65535, so -1 can't be taken for one, not even for a pad with
        // nothing pressed.
        const auto buttons = [](int index) {
            XINPUT_STATE state = {};
            return XInputGetState(static_cast<DWORD>(index), &state) == ERROR_SUCCESS
                       ? int{state.Gamepad.wButtons}
                       : -1;
        };
        // Gathers every mismatch before the child ends, so one run shows the whole wrong
        // numbering. With Space read as START, for example, the line would be "A on Space gives
        // buttons 16, not 4096".
        std::string wrong;
        for (int i = 0; i < KeyLayout::kInputs; ++i) {
            const auto input = static_cast<PadInput>(i);
            if (KeyBindings::isTrigger(input)) continue;
            const auto key = static_cast<SDL_Scancode>(alone.keys[i]);
            pushKey(key, true);
            const int held = buttons(keyboard.padIndex(0));
            if (held != KeyBindings::buttonBit(input))
                wrong += std::string(KeyBindings::inputName(input)) + " on " + name(key) + " gives buttons " +
                         std::to_string(held) + ", not " + std::to_string(KeyBindings::buttonBit(input)) +
                         "\n";
            pushKey(key, false);
        }
        // The scripted pad beside it, a virtual controller too.
        if (!pads->playFrame(1)) quit(pads->error() + "\n", 2);
        // Index 0 is the scripted pad's, as it connected before the keyboard player did.
        const int start = buttons(0);
        if (start != XINPUT_GAMEPAD_START)
            wrong += "the scripted pad's START gives buttons " + std::to_string(start) + ", not " +
                     std::to_string(XINPUT_GAMEPAD_START) + "\n";
        quit(wrong, wrong.empty() ? 0 : 1);
    };
    // The lambda runs in the child alone, so the pads and keyboard it sets up never appear in this
    // process's fixture. The child's exit status carries the verdict.
    EXPECT_EXIT(playUnderTheDefaultMapping(), ::testing::ExitedWithCode(0), "");
}

// The combinations the readme names as tried: what a player holds at once in a busy moment.
TEST_F(KeyboardPadsTest, TheCombinationsHeldAtOnceAddUp) {
    using P = PadInput;
    // What one player holds; the player number is 0-based and picks both the layout and the pad
    // index.
    struct Held {
        int player;
        std::vector<P> inputs;
    };
    const struct Case {
        const char* what;
        int players;
        std::vector<Held> held;
    } cases[] = {
        {"alone: four groups, a cursor key and a turn", 1, {{0, {P::A, P::B, P::X, P::Y, P::UP, P::RT}}}},
        {"alone: four groups, two cursor keys and picking",
         1,
         {{0, {P::A, P::B, P::X, P::Y, P::LEFT, P::DOWN, P::LB}}}},
        {"two: both players' four groups, a cursor key and a turn",
         2,
         {{0, {P::A, P::B, P::X, P::Y, P::RIGHT, P::LT}}, {1, {P::A, P::B, P::X, P::Y, P::LEFT, P::RT}}}},
        {"two: both self-destructing while holding two groups",
         2,
         {{0, {P::START, P::A, P::Y}}, {1, {P::START, P::B, P::X}}}},
    };
    for (const Case& c : cases) {
        std::vector<KeyLayout> layouts;
        for (int p = 0; p < c.players; ++p)
            layouts.push_back(KeyBindings::defaults(p, c.players));
        connect("", layouts);
        // Every player's keys go down before the first read, so a key that leaked into the other
        // player's pad would show up in that pad's exact comparison.
        for (const Held& h : c.held)
            for (P input : h.inputs)
                pushKey(static_cast<SDL_Scancode>(layouts[h.player].key(input)), true);
        for (const Held& h : c.held) {
            // Builds the expected state from the inputs: A, B, X, Y, UP and RT give buttons
            // 0xF001, lt 0 and rt 255. Triggers go through the OR as well, which relies on
            // buttonBit giving them no bit.
            WORD buttons = 0;
            int lt = 0, rt = 0;
            for (P input : h.inputs) {
                buttons |= KeyBindings::buttonBit(input);
                lt = input == P::LT ? 255 : lt;
                rt = input == P::RT ? 255 : rt;
            }
            const XINPUT_GAMEPAD pad = read(static_cast<DWORD>(keyboard.padIndex(h.player)));
            EXPECT_EQ(pad.wButtons, buttons) << c.what << ", player " << h.player + 1;
            EXPECT_EQ(pad.bLeftTrigger, lt) << c.what << ", player " << h.player + 1;
            EXPECT_EQ(pad.bRightTrigger, rt) << c.what << ", player " << h.player + 1;
        }
        // The keys are still down at this point, and the next case must start with none held. The
        // first case leaves UP and RT pressed, for instance, and the second expects neither.
        // Dropping the scripted pads as well frees the indices for the next connect.
        keyboard.disconnect();
        pads.reset();
    }
}

TEST_F(KeyboardPadsTest, AKeyUpReleasesOnlyItsInputAndARepeatChangesNothing) {
    const KeyLayout alone = KeyBindings::defaults(0, 1);
    connect("", {alone});
    const DWORD pad = static_cast<DWORD>(keyboard.padIndex(0));
    for (PadInput input : {PadInput::A, PadInput::B, PadInput::X, PadInput::Y, PadInput::UP})
        pushKey(static_cast<SDL_Scancode>(alone.key(input)), true);
    EXPECT_EQ(read(pad).wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y |
                                      XINPUT_GAMEPAD_DPAD_UP);
    // Takes 0x2000 out of the mask and nothing else: 0xF001 becomes 0xD001.
    pushKey(static_cast<SDL_Scancode>(alone.key(PadInput::B)), false);
    // A repeat normally follows a real press. Sent without one, it shows that repeats are ignored
    // outright and not treated as another key down.
    pushKey(static_cast<SDL_Scancode>(alone.key(PadInput::START)), true, /*repeat=*/true);
    const WORD held = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_DPAD_UP;
    EXPECT_EQ(read(pad).wButtons, held) << "B let go; a repeat of a key never pressed presses nothing";
    pushKey(SDL_SCANCODE_J, true);
    EXPECT_EQ(read(pad).wButtons, held) << "a key of no binding";
}

// A tap shorter than a frame goes down and up between two reads of its pad: the read after it still sees
// it down, the one after that up; a key held over a read goes up at once.
TEST_F(KeyboardPadsTest, AKeyTappedBetweenTwoReadsIsSeenDownByTheNextReadThenUp) {
    const KeyLayout alone = KeyBindings::defaults(0, 1);
    const struct Case {
        const char* what;
        PadInput input;
        int taps;  ///< down-and-up pairs before the read
    } cases[] = {{"a group's button", PadInput::A, 1},
                 {"a cursor key", PadInput::LEFT, 1},
                 {"a trigger", PadInput::RT, 1},
                 {"a button tapped twice", PadInput::LB, 2}};
    for (const Case& c : cases) {
        connect("", {alone});
        const DWORD pad = static_cast<DWORD>(keyboard.padIndex(0));
        const auto key = static_cast<SDL_Scancode>(alone.key(c.input));
        // A trigger case expects no button bit and a full right trigger. The left trigger is not
        // read in this test, so a trigger added to the table has to be RT, or the checks need a
        // field for the other one.
        const bool trigger = KeyBindings::isTrigger(c.input);
        const WORD bit = trigger ? 0 : KeyBindings::buttonBit(c.input);
        EXPECT_EQ(read(pad).wButtons, 0) << c.what << ": before";
        // No read falls between these events, so the press has to be remembered until the next
        // one. Two taps are remembered as one: LB tapped twice is down for a single read and then
        // up, not down for two.
        for (int t = 0; t < c.taps; ++t) {
            pushKey(key, true);
            pushKey(key, false);
        }
        const XINPUT_GAMEPAD seen = read(pad);
        EXPECT_EQ(seen.wButtons, bit) << c.what << ": the read after the tap sees it down";
        EXPECT_EQ(seen.bRightTrigger, trigger ? 255 : 0) << c.what << ": the read after the tap";
        // The read before this one used up the remembered tap; if it were not cleared there, a
        // tapped key would stay down.
        const XINPUT_GAMEPAD after = read(pad);
        EXPECT_EQ(after.wButtons, 0) << c.what << ": the read after that sees it up";
        EXPECT_EQ(after.bRightTrigger, 0) << c.what << ": the read after that";

        // Held over a read, it goes up with its key.
        pushKey(key, true);
        // This read sees the press while the key is still down, so nothing is left to remember.
        // That is the difference from a tap: the first read after the key goes up must already
        // show it released.
        EXPECT_EQ(read(pad).wButtons, bit) << c.what << ": held";
        pushKey(key, false);
        EXPECT_EQ(read(pad).wButtons, 0) << c.what << ": up with its key";
        EXPECT_EQ(read(pad).bRightTrigger, 0) << c.what << ": up with its key";
        keyboard.disconnect();
        pads.reset();
    }
}

TEST_F(KeyboardPadsTest, KeyboardPlayersTakeTheIndicesAfterThePads) {
    const std::vector<KeyLayout> two = {KeyBindings::defaults(0, 2), KeyBindings::defaults(1, 2)};
    // Keyboard players fill the lowest free indices in order, stepping over pads wherever they
    // sit. With a pad at index 1 the free ones are 0, 2 and 3, so the two players get 0 and 2;
    // with pads at 0 and 2 they get 1 and 3.
    struct Case {
        const char* pads;
        int first, second;
    } cases[] = {
        {"", 0, 1},
        {"0 0 connect\n", 1, 2},
        {"0 0 connect\n0 1 connect\n", 2, 3},
        {"0 1 connect\n", 0, 2},
        {"0 0 connect\n0 2 connect\n", 1, 3},
    };
    for (const Case& c : cases) {
        connect(c.pads, two);
        EXPECT_EQ(keyboard.padIndex(0), c.first) << "pads:\n" << c.pads;
        EXPECT_EQ(keyboard.padIndex(1), c.second) << "pads:\n" << c.pads;
        // Pressing player 2's A shows that the index padIndex reports is also the one where that
        // player's state is read.
        pushKey(static_cast<SDL_Scancode>(two[1].key(PadInput::A)), true);
        EXPECT_EQ(read(static_cast<DWORD>(c.second)).wButtons, XINPUT_GAMEPAD_A) << "pads:\n" << c.pads;
        pushKey(static_cast<SDL_Scancode>(two[1].key(PadInput::A)), false);
        keyboard.disconnect();
        pads.reset();
    }
}

TEST_F(KeyboardPadsTest, FourPlayersInAllTheKeyboardPlayerBeyondThemGetsNoneAndALine) {
    script("0 0 connect\n0 1 connect\n0 2 connect\n");
    std::string error;
    // XInput has four indices, 0 to 3, and three pads leave only index 3. Player 1 takes it and
    // player 2 finds none, so connect returns false; it does not undo player 1, who stays
    // connected, as the count of 1 shows.
    EXPECT_FALSE(keyboard.connect({KeyBindings::defaults(0, 2), KeyBindings::defaults(1, 2)}, &error));
    EXPECT_EQ(error, "keyboard player 2 has no pad index left: four players already");
    EXPECT_EQ(keyboard.count(), 1);
    EXPECT_EQ(keyboard.padIndex(0), 3);
}

TEST(KeyBindings, TheDefaultLayoutsGiveEveryInputItsOwnKeyAndTwoPlayersShareNone) {
    for (int players = 1; players <= 2; ++players) {
        // One set for the whole game, across its players, so a key shared by two players is caught
        // as well as one used twice by the same player. It starts empty for each number of
        // players: the layout for one may reuse keys of the layouts for two.
        std::set<int> all;
        for (int p = 0; p < players; ++p) {
            const KeyLayout layout = KeyBindings::defaults(p, players);
            for (int key : layout.keys) {
                EXPECT_NE(key, SDL_SCANCODE_UNKNOWN);
                EXPECT_FALSE(KeyBindings::isReserved(key)) << name(key) << " is one of the game's own keys";
                // insert reports false in second when the key is already in the set, which is how
                // a duplicate shows.
                EXPECT_TRUE(all.insert(key).second)
                    << name(key) << " given twice in a game of " << players << " keyboard players";
            }
        }
    }
}

TEST(KeyBindings, BindingsAreLaidOverTheDefaults) {
    // Two entries test the reading itself: "muted" is no keyboard binding and must be passed over
    // without an error, and the spaces around "Keypad 4" must not keep the key from being found.
    const Settings settings = {{"muted", "true"},
                               {"keyboard1.A", "Left Shift"},
                               {"keyboard1.LT", " Keypad 4 "},
                               {"keyboard2.START", "End"}};
    std::vector<std::string> errors;
    const std::vector<KeyLayout> layouts = KeyBindings::resolve(2, settings, "settings.txt", &errors);
    // The message is put together only when the check fails, and then errors holds at least one
    // line, so front() is never called on an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(layouts.size(), 2u);
    // The expected layouts are the two-player defaults with the three bound inputs replaced.
    // Comparing every input then also shows that the unbound ones were left as they were.
    KeyLayout first = KeyBindings::defaults(0, 2), second = KeyBindings::defaults(1, 2);
    first.keys[static_cast<size_t>(PadInput::A)] = SDL_SCANCODE_LSHIFT;
    first.keys[static_cast<size_t>(PadInput::LT)] = SDL_SCANCODE_KP_4;
    second.keys[static_cast<size_t>(PadInput::START)] = SDL_SCANCODE_END;
    for (int i = 0; i < KeyLayout::kInputs; ++i) {
        EXPECT_EQ(name(layouts[0].keys[i]), name(first.keys[i])) << "player 1's " << i;
        EXPECT_EQ(name(layouts[1].keys[i]), name(second.keys[i])) << "player 2's " << i;
    }
    // The same settings for a lone player: player 1's bindings are laid over the one-player
    // defaults, so the unbound B must match defaults(0, 1) and not the layout for two. Player 2's
    // binding gives no layout here.
    const std::vector<KeyLayout> alone = KeyBindings::resolve(1, settings, "settings.txt", &errors);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].key(PadInput::A), SDL_SCANCODE_LSHIFT) << "player 1's bindings hold alone too";
    EXPECT_EQ(alone[0].key(PadInput::B), KeyBindings::defaults(0, 1).key(PadInput::B));
}

TEST(KeyBindings, ABrokenBindingGetsItsLineAndItsPlayerKeepsTheDefaults) {
    // When two players' keys clash, the player whose setting causes the clash is refused,
    // whichever number that is: keyboard2.A=Q runs into player 1's default A and costs player 2
    // the bindings, while keyboard1.Y=Up runs into player 2's default UP and costs player 1
    // theirs.
    struct Case {
        Settings settings;
        int players;
        int refused;  // the player whose bindings go (0-based)
        const char* line;
    } cases[] = {
        {{{"keyboard1.A", "Jump"}},
         1,
         0,
         "settings.txt: keyboard1.A=Jump names no key; keyboard player 1 keeps the default layout"},
        {{{"keyboard1.A", ""}},
         1,
         0,
         "settings.txt: keyboard1.A= names no key; keyboard player 1 keeps the default layout"},
        {{{"keyboard1.B", "A"}},
         1,
         0,
         "settings.txt: keyboard1.B=A gives A twice (A has it too); keyboard player 1 keeps the default "
         "layout"},
        {{{"keyboard2.UP", "J"}, {"keyboard2.DOWN", "J"}},
         2,
         1,
         "settings.txt: keyboard2.UP=J gives J twice (DOWN has it too); keyboard player 2 keeps the default "
         "layout"},
        {{{"keyboard2.A", "Q"}},
         2,
         1,
         "settings.txt: keyboard2.A=Q gives Q twice (keyboard player 1's A has it too); keyboard player 2 "
         "keeps "
         "the default layout"},
        {{{"keyboard1.Y", "Up"}},
         2,
         0,
         "settings.txt: keyboard1.Y=Up gives Up twice (keyboard player 2's UP has it too); keyboard player 1 "
         "keeps the default layout"},
        {{{"keyboard1.JUMP", "J"}},
         2,
         0,
         "settings.txt: keyboard1.JUMP=J names no pad input (A B X Y LB RB LT RT START BACK UP DOWN LEFT "
         "RIGHT); keyboard player 1 keeps the default layout"},
        {{{"keyboard2.START", "F1"}},
         2,
         1,
         "settings.txt: keyboard2.START=F1 takes F1, one of the game's own keys; keyboard player 2 keeps the "
         "default layout"},
    };
    for (const Case& c : cases) {
        // A good binding of the same player goes with the broken one; the other player's stay.
        Settings settings = c.settings;
        // F5 and F6 differ, so these two extra bindings don't clash with each other. They must
        // stay free of the default layouts and the game's own keys too, or they would add an error
        // line to the one expected.
        settings.emplace_back(c.refused == 0 ? "keyboard1.RB" : "keyboard2.RB", "F5");
        if (c.players == 2) settings.emplace_back(c.refused == 0 ? "keyboard2.RB" : "keyboard1.RB", "F6");
        std::vector<std::string> errors;
        const std::vector<KeyLayout> layouts =
            KeyBindings::resolve(c.players, settings, "settings.txt", &errors);
        ASSERT_EQ(errors.size(), 1u) << c.line;
        EXPECT_EQ(errors[0], c.line);
        ASSERT_EQ(layouts.size(), static_cast<size_t>(c.players));
        // RB is compared along with the rest, so the refused player's good F5 binding must be gone
        // as well: a layout is taken whole or not at all.
        const KeyLayout defaults = KeyBindings::defaults(c.refused, c.players);
        for (int i = 0; i < KeyLayout::kInputs; ++i)
            EXPECT_EQ(name(layouts[c.refused].keys[i]), name(defaults.keys[i])) << c.line << ": input " << i;
        if (c.players == 2) {
            // With two players, 1 - refused is the other one's index: 0 gives 1 and 1 gives 0. F6
            // on that player's RB shows that the refusal stops at the player it names.
            EXPECT_EQ(layouts[1 - c.refused].key(PadInput::RB), SDL_SCANCODE_F6)
                << c.line << ": the other player's";
        }
    }
}

}  // namespace
