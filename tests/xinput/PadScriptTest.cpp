// Reading pad scripts: what good lines turn into, and the one message a bad line gets.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <SDL.h>

#include "xinput/PadScript.h"
#include "xinput/XInput.h"

namespace {

// Hands PadScript its text through parse, or a file through load, and then inspects the events or
// the error that results. A successful call gives events in token order that carry their frame and
// line number; a failed one gives a message that opens with the source name, and no events. Mode
// and match points are kept beside the events, not among them. Each test makes its own PadScript,
// and the ones that call it repeatedly rely on a new call replacing the earlier result.
TEST(PadScript, GoodLinesBecomeEventsInTokenOrder) {
    PadScript script;
    ASSERT_TRUE(
        script.parse("# two pads\n"
                     "0 0 connect\n"
                     "\n"
                     "0 3 connect +A LT=255 # thrust\n"
                     "  5\t3  -A RT=0 LX=-32768 LY=32767 RX=0 RY=-1\r\n"
                     "5 0 +RIGHT +LB +RB +START +BACK +UP +DOWN +LEFT +B +X +Y\n"
                     "9 3 disconnect\n"
                     "12 3 connect\n",
                     "two.pads"))
        << script.error();
    EXPECT_EQ(script.error(), "");
    EXPECT_EQ(script.sourceName(), "two.pads");
    const auto& e = script.events();
    ASSERT_EQ(e.size(), 23u);

    EXPECT_EQ(e[0].frame, 0);
    EXPECT_EQ(e[0].pad, 0);
    EXPECT_EQ(e[0].kind, PadEventKind::Connect);
    EXPECT_EQ(e[0].line, 2);

    EXPECT_EQ(e[1].pad, 3);
    EXPECT_EQ(e[2].kind, PadEventKind::Press);
    EXPECT_EQ(e[2].button, XINPUT_GAMEPAD_A);
    EXPECT_EQ(e[3].kind, PadEventKind::Axis);
    EXPECT_EQ(e[3].axis, PadAxis::LeftTrigger);
    EXPECT_EQ(e[3].value, 255);
    EXPECT_EQ(e[3].line, 4);

    EXPECT_EQ(e[4].frame, 5);
    EXPECT_EQ(e[4].kind, PadEventKind::Release);
    EXPECT_EQ(e[4].button, XINPUT_GAMEPAD_A);
    const PadAxis axes[] = {PadAxis::RightTrigger, PadAxis::LeftX, PadAxis::LeftY, PadAxis::RightX,
                            PadAxis::RightY};
    const int values[] = {0, -32768, 32767, 0, -1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(e[5 + i].axis, axes[i]) << "axis token " << i << " of line 5";
        EXPECT_EQ(e[5 + i].value, values[i]) << "axis token " << i << " of line 5";
        EXPECT_EQ(e[5 + i].line, 5);
    }

    const WORD bits[] = {XINPUT_GAMEPAD_DPAD_RIGHT,
                         XINPUT_GAMEPAD_LEFT_SHOULDER,
                         XINPUT_GAMEPAD_RIGHT_SHOULDER,
                         XINPUT_GAMEPAD_START,
                         XINPUT_GAMEPAD_BACK,
                         XINPUT_GAMEPAD_DPAD_UP,
                         XINPUT_GAMEPAD_DPAD_DOWN,
                         XINPUT_GAMEPAD_DPAD_LEFT,
                         XINPUT_GAMEPAD_B,
                         XINPUT_GAMEPAD_X,
                         XINPUT_GAMEPAD_Y};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(e[10 + i].kind, PadEventKind::Press);
        EXPECT_EQ(e[10 + i].button, bits[i]) << "button token " << i << " of line 6";
    }
    // The disconnect at frame 9 is what allows pad 3 to connect again at frame 12; connecting a
    // pad that is still in is an error.
    EXPECT_EQ(e[21].kind, PadEventKind::Disconnect);
    EXPECT_EQ(e[21].frame, 9);
    EXPECT_EQ(e[22].kind, PadEventKind::Connect);
    EXPECT_EQ(e[22].frame, 12);
}

// The floats are compared for equality, so formatSeconds must write enough digits for parse to
// restore the same value, even for 1e-7.
TEST(PadScript, FrameTimeLinesBelongToNoPadAndReadBackExactly) {
    // Times a recorder writes: measured ones with many digits, the first frame's 0, a stall's long one.
    const float times[] = {0.0f, 1.0f / 60, 0.016712345f, 1e-7f, 0.25f, 10.0f};
    std::string text = "0 0 connect\n";
    // Frames run from 1 to 6 because a dt line is refused for frame 0. Each dt line is followed by
    // a press in the same frame, which shows that the two can share one.
    for (int i = 0; i < 6; ++i) {
        char number[32];
        PadScript::formatSeconds(times[i], number);
        text += std::to_string(i + 1) + " dt=" + number + "\n" + std::to_string(i + 1) + " 0 +A\n";
    }
    PadScript script;
    ASSERT_TRUE(script.parse(text, "times.pads")) << script.error();
    const auto& e = script.events();
    // One connect plus two events for each of six frames makes 13. The time of times[i] is
    // therefore e[1 + 2i] and its press e[2 + 2i], for example e[5] and e[6] for i = 2.
    ASSERT_EQ(e.size(), 13u);
    for (int i = 0; i < 6; ++i) {
        const PadEvent& dt = e[1 + 2 * i];
        EXPECT_EQ(dt.kind, PadEventKind::FrameTime);
        // A pad of -1 marks an event without a pad, so check the kind before using pad as an
        // index.
        EXPECT_EQ(dt.pad, -1);
        EXPECT_EQ(dt.frame, i + 1);
        EXPECT_EQ(dt.seconds, times[i]) << "frame " << i + 1;
        EXPECT_EQ(e[2 + 2 * i].kind, PadEventKind::Press);
    }
}

// The name runs from the sign to the end of the line or its comment, with trailing blanks cut, so
// Left Shift stays one name. Letter case does not matter: -q gives the same scancode as +Q. No pad
// is connected here, and key events need none.
TEST(PadScript, KeyLinesBelongToNoPadAndNameKeysAsSDLDoes) {
    const struct {
        const char* line;
        PadEventKind kind;
        SDL_Scancode scancode;
    } cases[] = {
        {"0 key +Q", PadEventKind::KeyDown, SDL_SCANCODE_Q},
        {"1 key -q", PadEventKind::KeyUp, SDL_SCANCODE_Q},
        {"2 key +Left Shift   # names hold spaces; the comment is no part of it", PadEventKind::KeyDown,
         SDL_SCANCODE_LSHIFT},
        {"2 key +.", PadEventKind::KeyDown, SDL_SCANCODE_PERIOD},
        {"3\tkey\t-Keypad 8\r", PadEventKind::KeyUp, SDL_SCANCODE_KP_8},
        {"4 key +F1", PadEventKind::KeyDown, SDL_SCANCODE_F1},
    };
    std::string text;
    for (const auto& c : cases)
        text += std::string(c.line) + "\n";
    PadScript script;
    ASSERT_TRUE(script.parse(text, "keys.pads")) << script.error();
    ASSERT_EQ(script.events().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PadEvent& e = script.events()[i];
        EXPECT_EQ(e.kind, cases[i].kind) << cases[i].line;
        EXPECT_EQ(e.pad, -1) << cases[i].line;
        EXPECT_EQ(e.scancode, cases[i].scancode)
            << cases[i].line << ": got " << SDL_GetScancodeName(static_cast<SDL_Scancode>(e.scancode));
        EXPECT_EQ(e.line, static_cast<int>(i + 1));
    }
}

// Each row holds a single connect, so a mode line that produced an event of its own would show as
// a size of 2. Points read 0 when none are given, a value a script cannot write itself because
// matchPoints=0 is refused.
TEST(PadScript, AModeLineNamesTheGamesRules) {
    struct Case {
        const char* text;
        const char* mode;
        int points;
    } cases[] = {
        {"# recorded\nmode=match matchPoints=12\n0 0 connect\n", "match", 12},
        {"mode=match\n0 0 connect\n", "match", 0},
        {"mode=sandbox # the default\n0 0 connect\n", "sandbox", 0},
        {"0 0 connect\n", "", 0},
    };
    for (const Case& c : cases) {
        PadScript script;
        ASSERT_TRUE(script.parse(c.text, "mode.pads")) << script.error();
        EXPECT_EQ(script.mode(), c.mode) << c.text;
        EXPECT_EQ(script.matchPoints(), c.points) << c.text;
        EXPECT_EQ(script.events().size(), 1u) << c.text;
    }
}

// Nothing to play counts as success, so a caller has to look at events() to notice an empty
// script.
TEST(PadScript, AnEmptyScriptHasNoEvents) {
    PadScript script;
    EXPECT_TRUE(script.parse("", "empty.pads"));
    EXPECT_TRUE(script.parse("# only a comment\n\n   \n", "empty.pads"));
    EXPECT_TRUE(script.events().empty());
}

// One script that parse must refuse. Only the start of the message and one fragment are matched,
// so the rest of the wording can change without touching the table.
struct BadLine {
    const char* text;      // the script; its last line is the bad one
    int line;              // the line the message must name
    const char* mentions;  // a part of the message saying what is wrong
};

TEST(PadScript, TheFirstBadLineIsNamedWithWhatIsWrong) {
    // Range rows sit one step outside what is accepted, such as 256 for a trigger, 32768 and
    // -32769 for a stick and 4 for a pad. Rows whose first line is good test what parse carries
    // from line to line, such as the last frame and which pads are connected.
    const BadLine cases[] = {
        {"x 0 connect\n", 1, "frame 'x'"},
        {"-1 0 connect\n", 1, "frame '-1'"},
        {"+1 0 connect\n", 1, "frame '+1'"},
        {"1.5 0 connect\n", 1, "frame '1.5'"},
        {"99999999999999999999 0 connect\n", 1, "frame '99999999999999999999'"},
        {"0 0 connect\n5 0 +A\n3 0 -A\n", 3, "frame 3 comes after frame 5"},
        {"7\n", 1, "pad index"},
        {"0 4 connect\n", 1, "pad '4'"},
        {"0 -1 connect\n", 1, "pad '-1'"},
        {"0 one connect\n", 1, "pad 'one'"},
        {"0 0\n", 1, "no event"},
        {"0 0 connect\n0 0 connect\n", 2, "pad 0 is already connected"},
        {"0 1 disconnect\n", 1, "pad 1 is not connected"},
        {"0 2 +A\n", 1, "pad 2 is not connected"},
        {"0 2 LX=5\n", 1, "pad 2 is not connected"},
        {"0 0 connect\n1 0 disconnect\n2 0 -B\n", 3, "pad 0 is not connected"},
        {"0 0 connect +a\n", 1, "unknown button 'a'"},
        {"0 0 connect +\n", 1, "unknown button ''"},
        {"0 0 connect +THUMB\n", 1, "unknown button 'THUMB'"},
        {"0 0 connect LT=256\n", 1, "value '256' of LT"},
        {"0 0 connect RT=-1\n", 1, "value '-1' of RT"},
        {"0 0 connect LX=32768\n", 1, "value '32768' of LX"},
        {"0 0 connect RY=-32769\n", 1, "value '-32769' of RY"},
        {"0 0 connect LY=\n", 1, "value '' of LY"},
        {"0 0 connect RX=1e3\n", 1, "value '1e3' of RX"},
        {"0 0 connect LZ=1\n", 1, "unknown axis 'LZ'"},
        {"0 0 connect\n\n# fine so far\n0 0 press\n", 4, "unknown event 'press'"},
        {"0 0 Connect\n", 1, "unknown event 'Connect'"},
        {"0 dt=0.02\n", 1, "frame 0 is the set-up"},
        {"3 dt=\n", 1, "frame time ''"},
        {"3 dt=-0.01\n", 1, "frame time '-0.01'"},
        {"3 dt=11\n", 1, "frame time '11'"},
        {"3 dt=nan\n", 1, "frame time 'nan'"},
        {"3 dt=0.0166x\n", 1, "frame time '0.0166x'"},
        {"3 dt=0.02 0 +A\n", 1, "nothing after the frame time"},
        {"3 dt=0.02\n3 dt=0.03\n", 2, "second dt line"},
        {"3 key\n", 1, "wants +NAME or -NAME after 'key', not ''"},
        {"3 key Q\n", 1, "not 'Q'"},
        {"3 key +\n", 1, "not '+'"},
        {"3 key +Jump\n", 1, "'Jump' names no key"},
        {"3 key +Q -Q\n", 1, "'Q -Q' names no key"},
        {"4\n3 key +Q\n", 1, "a pad index 0..3, 'key' or 'dt='"},
        {"mode=arena\n", 1, "mode 'arena' is neither"},
        {"mode=match\nmode=match\n", 2, "a second mode line"},
        {"0 0 connect\nmode=match\n", 2, "before the first event"},
        {"mode=match matchPoints=0\n", 1, "matchPoints '0'"},
        {"mode=match matchPoints=100\n", 1, "matchPoints '100'"},
        {"mode=match matchPoints=x\n", 1, "matchPoints 'x'"},
        {"mode=sandbox matchPoints=3\n", 1, "for mode=match only"},
        {"mode=match rounds=3\n", 1, "'rounds=3' after the mode"},
        {"mode=match matchPoints=3 matchPoints=4\n", 1, "one matchPoints=N at most"},
        // Binary junk and control bytes are quoted as '?', so the message stays one printable line.
        {"\x89PNG\r\n\x1a\n", 1, "frame '\x89PNG'"},
        {"0 0 connect +A\x1b[2J\n", 1, "unknown button 'A?[2J'"},
        {"0 0 connect\n1 0 \x01\n", 2, "unknown event '?'"},
        {"0 0 connect\n1 0 +\x7f\n", 2, "unknown button '?'"},
    };
    for (const BadLine& c : cases) {
        PadScript script;
        EXPECT_FALSE(script.parse(c.text, "bad.pads")) << c.text;
        const std::string& message = script.error();
        const std::string where = "bad.pads:" + std::to_string(c.line) + ": ";
        // Searching backwards from position 0 can match only at the start, so the message must
        // open with the source name and line.
        EXPECT_EQ(message.rfind(where, 0), 0u) << "script:\n" << c.text << "message: " << message;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << "script:\n"
                                                               << c.text << "message: " << message;
        // The cast matters for bytes from 0x80 up: where char is signed, 0x89 would be negative
        // and count as below 0x20. Such bytes may stay in a message, control bytes and 0x7f may
        // not.
        for (const char ch : message)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
                << "one printable line: " << message;
        // Events from good lines before the fault are dropped too, like the two ahead of the step
        // from frame 5 back to 3.
        EXPECT_TRUE(script.events().empty()) << "a bad script gives no events: " << c.text;
    }
}

TEST(PadScript, ANulByteInATokenIsQuotedAsAQuestionMark) {
    PadScript script;
    // The length is passed because a string made from the bare literal would end at the NUL,
    // leaving the valid line "0 0 connect +A". It counts 14 bytes up to A, then the NUL, B and the
    // newline.
    EXPECT_FALSE(script.parse(std::string("0 0 connect +A\0B\n", 17), "nul.pads"));
    EXPECT_EQ(script.error(),
              "nul.pads:1: unknown button 'A?B' in '+A?B' (buttons: A B X Y LB RB START BACK "
              "UP DOWN LEFT RIGHT)");
}

TEST(PadScript, LoadReadsAFileAndNamesItInMessages) {
    const std::string path = ::testing::TempDir() + "glimmerhull_padscript_test.pads";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before load reads it.
    std::ofstream(path) << "0 1 connect\n2 1 +A\n3 1 LT=300\n";
    PadScript script;
    EXPECT_FALSE(script.load(path));
    EXPECT_EQ(script.error().rfind(path + ":3: ", 0), 0u) << script.error();

    // Opening the stream again truncates the file, so the bad third line is gone.
    std::ofstream(path) << "0 1 connect\n2 1 +A\n";
    EXPECT_TRUE(script.load(path)) << script.error();
    EXPECT_EQ(script.events().size(), 2u);
    std::remove(path.c_str());

    // A file that cannot be opened has no line to name, so the reason follows the path directly.
    // The two events of the previous load must be gone as well.
    EXPECT_FALSE(script.load(path));
    EXPECT_EQ(script.error().rfind(path + ": cannot open", 0), 0u) << script.error();
    EXPECT_TRUE(script.events().empty());

    // A folder is no script, though it opens like a file here and would read as an empty one.
    const std::string folder = ::testing::TempDir();
    EXPECT_FALSE(script.load(folder));
    EXPECT_EQ(script.error().rfind(folder + ": cannot open the pad script: it is a folder", 0), 0u)
        << script.error();
}

}  // namespace
