// The game's command line on Linux: what each argument list asks for, and what the real executable prints
// and returns for it.
#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <sys/wait.h>
#endif
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/ModeSettings.h"
#include "bots/ComputerPlayers.h"
#include "engine/platform/UserDefault.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

// Runs every row through `CommandLine::parse` alone, with no process started. A row passes when
// its action matches and, unless it is a Play row, when the line also keeps the shared rules: it
// starts with the program's name, holds the row's piece of text, shows no password and goes with
// the right exit code.
TEST(CommandLine, EachArgumentListAsksForOneAction) {
    struct Case {
        // The arguments without the program's name: an empty list is a plain start of the game.
        std::vector<std::string> args;
        Action action;
        const char* mentions;  // a piece the line must hold ("" for Play: no line)
    } cases[] = {
        {{}, Action::Play, ""},
        {{"--version"}, Action::ShowVersion, "glimmerhull " GLIMMERHULL_VERSION},
        {{"--help"}, Action::ShowHelp, "usage: glimmerhull"},
        {{"--fullscreen"}, Action::Refuse, "unknown option '--fullscreen'"},
        {{"-h"}, Action::Refuse, "unknown option '-h'"},
        {{"level.json"}, Action::Refuse, "unexpected argument 'level.json'"},
        {{""}, Action::Refuse, "unexpected argument ''"},
        {{"--version", "extra"}, Action::Refuse, "'extra'"},
        {{"--help", "--version"}, Action::Refuse, "'--version' cannot be combined"},
        {{"--version", "--version"}, Action::Refuse, "cannot be combined"},
        {{"--bad\nline\x1b[2J"}, Action::Refuse, "'--bad?line?[2J'"},
        {{"--host"}, Action::Play, ""},
        {{"--host", "4000", "--delay", "5", "--name", "Ada"}, Action::Play, ""},
        {{"--join", "example.net:4000"}, Action::Play, ""},
        {{"--host", "65536"}, Action::Refuse, "'65536'"},
        {{"--join"}, Action::Play, ""},
        {{"--join", "--name", "Ada"}, Action::Play, ""},
        {{"--host", "--no-port-mapping"}, Action::Play, ""},
        {{"--no-port-mapping", "--host", "4000"}, Action::Play, ""},
        {{"--join", "x", "--no-port-mapping"}, Action::Refuse, "--no-port-mapping needs --host"},
        {{"--no-port-mapping"}, Action::Refuse, "--no-port-mapping needs --host"},
        {{"--version", "--no-port-mapping"}, Action::Refuse, "cannot be combined"},
        {{"--no-port-mapping", "--help"}, Action::Refuse, "cannot be combined"},
        {{"--join", "a:b:c"}, Action::Refuse, "IPv4"},
        {{"--join", "host:0"}, Action::Refuse, "port 1..65535"},
        {{"--host", "--join", "x"}, Action::Refuse, "cannot be used together"},
        {{"--delay", "3"}, Action::Refuse, "--delay needs --host or --join"},
        {{"--host", "--delay", "41"}, Action::Refuse, "0..40 frames"},
        {{"--host", "--name", "a\tb"}, Action::Refuse, "printable"},
        {{"--host", "--name", std::string(300, 'n')}, Action::Refuse, "'nnnnnnnnnnnnnnnn'... (300 bytes)"},
        {{"--host", "--delay", "auto", "--password", "open sesame"}, Action::Play, ""},
        {{"--join", "x", "--password"}, Action::Refuse, "--password wants a password of 1..128 bytes"},
        {{"--join", "x", "--password", std::string(129, 'p')}, Action::Refuse, "1..128 bytes"},
        {{"--password", "open sesame"}, Action::Refuse, "--password needs --host or --join"},
        {{"--version", "--password", "x"}, Action::Refuse, "cannot be combined"},
        {{"--host", "--version"}, Action::Refuse, "cannot be combined"},
        {{"--version", "--host"}, Action::Refuse, "cannot be combined"},
        {{"--keyboard", "2"}, Action::Play, ""},
        {{"--host", "--keyboard", "1"}, Action::Play, ""},
        {{"--keyboard", "3"}, Action::Refuse, "--keyboard wants 1 or 2 keyboard players, not '3'"},
        {{"--keyboard", "0"}, Action::Refuse, "not '0'"},
        {{"--keyboard"}, Action::Refuse, "not ''"},
        {{"--keyboard", "1", "--keyboard", "2"}, Action::Refuse, "cannot be combined"},
        {{"--keyboard", "1", "--version"}, Action::Refuse, "cannot be combined"},
        {{"--help", "--keyboard", "1"}, Action::Refuse, "cannot be combined"},
        {{"--match"}, Action::Play, ""},
        {{"--host", "--match"}, Action::Play, ""},
        {{"--match", "--match"}, Action::Refuse, "cannot be combined"},
        {{"--match", "--help"}, Action::Refuse, "cannot be combined"},
        {{"--join", "example.net", "--match"}, Action::Refuse, "a guest plays the host's mode"},
        {{"--bots", "3"}, Action::Play, ""},
        {{"--bots", "0", "--bot-level", "hard"}, Action::Play, ""},
        {{"--keyboard", "1", "--bots", "2", "--bot-level", "easy,hard", "--match"}, Action::Play, ""},
        {{"--host", "--bots", "1"}, Action::Play, ""},
        {{"--bots", "5"}, Action::Refuse, "--bots wants 0 to 4 computer players, not '5'"},
        {{"--bots", "-1"}, Action::Refuse, "not '-1'"},
        {{"--bots", "two"}, Action::Refuse, "not 'two'"},
        {{"--bots"}, Action::Refuse, "--bots wants 0 to 4 computer players, not ''"},
        {{"--bots", "1", "--bots", "2"}, Action::Refuse, "cannot be combined"},
        {{"--bot-level", "medium"}, Action::Refuse, "--bot-level wants easy, normal or hard"},
        {{"--bot-level", "hard,"}, Action::Refuse, "not 'hard,'"},
        {{"--bot-level", "Hard"}, Action::Refuse, "not 'Hard'"},
        {{"--bot-level", "easy,easy,easy,easy,easy"}, Action::Refuse, "not 'easy,easy,easy,easy,easy'"},
        {{"--bot-level"}, Action::Refuse, "not ''"},
        {{"--bots", "1", "--version"}, Action::Refuse, "cannot be combined"},
        {{"--join", "example.net", "--bots", "1"}, Action::Refuse, "computer players play from the host"},
    };
    // Uses EXPECT checks, so one failing row does not hide the rows after it; the label says which
    // row failed.
    for (const Case& c : cases) {
        std::string label = "(none)";
        // The first argument replaces "(none)" and later ones are added after a space, so
        // {"--host", "4000"} is labelled "--host 4000" and only an empty list keeps "(none)".
        for (size_t i = 0; i < c.args.size(); ++i)
            label = (i ? label + " " : "") + c.args[i];
        const CommandLine line = CommandLine::parse(c.args);
        EXPECT_EQ(line.action, c.action) << label;
        // A Play row must leave the line empty. The remaining checks are about printed text, so
        // the row ends here and its exit code is not compared.
        if (c.action == Action::Play) {
            EXPECT_TRUE(line.line.empty()) << label;
            continue;
        }
        // `rfind` with position 0 can match only at the very start, so a result of 0 means "begins
        // with" and anything else gives npos. Help begins with its usage line, version and
        // refusals with the bare name.
        EXPECT_EQ(line.line.rfind(c.action == Action::ShowHelp ? "usage: glimmerhull" : "glimmerhull", 0), 0u)
            << "starts with the program's name: " << line.line;
        EXPECT_NE(line.line.find(c.mentions), std::string::npos) << label << ": " << line.line;
        // Help is the one text with several lines. For a refusal this also proves that a newline
        // inside an argument is not echoed: "--bad\nline" has to come out as "--bad?line".
        if (c.action != Action::ShowHelp) {
            EXPECT_EQ(line.line.find('\n'), std::string::npos) << "one line: " << line.line;
        }
        // Holds the line short even for the 300-byte name, which has to appear as a cut piece
        // followed by its length. An argument echoed in full would pass the limit by itself.
        if (c.action == Action::Refuse) {
            EXPECT_LT(line.line.size(), 200u) << "no argument shown whole: " << line.line;
        }
        // Two searches because the rows use two passwords: "open sesame", refused for lacking
        // --host or --join, and 129 times 'p', refused for its length. Either could leak through a
        // message that quotes the offending argument, as other refusals do.
        EXPECT_EQ(line.line.find("sesame"), std::string::npos) << "no password shown: " << line.line;
        EXPECT_EQ(line.line.find("ppppp"), std::string::npos) << "no password shown: " << line.line;
        // Refusals end with 2, while version and help count as success and end with 0.
        EXPECT_EQ(line.exitCode(), c.action == Action::Refuse ? 2 : 0) << label;
    }
}

// The count is kept apart from the networking options, so it reads the same with --join as
// without. 0 and 3 are refused in the table above, which leaves 1 and 2 as the values to read
// back.
TEST(CommandLine, KeyboardPlayersAreReadAsACount) {
    EXPECT_EQ(CommandLine::parse({}).keyboardPlayers, -1) << "not given: the setting decides";
    EXPECT_EQ(CommandLine::parse({"--keyboard", "1"}).keyboardPlayers, 1);
    // Both options in one list: neither may swallow or reset the other.
    const CommandLine online = CommandLine::parse({"--join", "10.1.2.3", "--keyboard", "2"});
    EXPECT_EQ(online.keyboardPlayers, 2);
    EXPECT_TRUE(online.net.join) << "keyboard players are pads of a machine online too";
    EXPECT_NE(CommandLine::parse({"--help"}).line.find("--keyboard 1|2"), std::string::npos)
        << CommandLine::parse({"--help"}).line;
}

// Covers the two steps from arguments to bots: parsing keeps the count and the levels as typed,
// then `levelsFor` stretches the levels to one for each bot.
TEST(CommandLine, ComputerPlayersAreReadAsACountAndOneLevelForEach) {
    // The mark for "not given" has to be negative, since --bots 0 is a valid request for no
    // computer players.
    EXPECT_EQ(CommandLine::parse({}).bots, -1) << "not given: the setting decides";
    const CommandLine line = CommandLine::parse({"--bots", "3", "--bot-level", "hard,easy"});
    EXPECT_EQ(line.bots, 3);
    // Still two levels for three bots: parsing does not fill the list up.
    EXPECT_EQ(line.botLevels, (std::vector<BotLevel>{BotLevel::Hard, BotLevel::Easy}));
    // Three bots with {Hard, Easy}: the first two take their own level and the third repeats Easy,
    // the last one listed.
    EXPECT_EQ(ComputerPlayerArgs::levelsFor(line.bots, line.botLevels),
              (std::vector<BotLevel>{BotLevel::Hard, BotLevel::Easy, BotLevel::Easy}))
        << "the last level counts for the bots after it";
    // With no level given there is no last one to repeat, so each bot gets Normal.
    EXPECT_EQ(ComputerPlayerArgs::levelsFor(2, {}),
              (std::vector<BotLevel>{BotLevel::Normal, BotLevel::Normal}));
    EXPECT_NE(CommandLine::parse({"--help"}).line.find("--bots N"), std::string::npos);
}

// Without the option `match` stays false, which leaves the choice to the settings file; the rows
// of the next test show how the two combine.
TEST(CommandLine, MatchIsAskedOnlyByItsOption) {
    EXPECT_TRUE(CommandLine::parse({"--match"}).match);
    EXPECT_TRUE(CommandLine::parse({"--host", "--match"}).match);
    EXPECT_FALSE(CommandLine::parse({}).match);
    EXPECT_NE(CommandLine::parse({"--help"}).line.find("--match"), std::string::npos);
}

// Takes each row the way a start of the game would: the text goes into a real file, `UserDefault`
// loads it, and `ModeSettings::read` turns it into a mode or an error. The accepted and refused
// rows bound matchPoints: 12 is read, 0 and 100 are refused, and 3 is the value when the line is
// absent.
TEST(ModeSettings, TheSettingsChooseTheModeAndABadValueIsNamed) {
    struct Case {
        // The whole content of settings.txt for this row.
        const char* file;
        // Stands for --match on the command line. It wins over mode=sandbox, but it does not
        // excuse a bad value: "matchPoints=5x" is refused with it too.
        bool matchAsked;
        bool ok;
        bool match;
        // Compared only when `ok` is true; the 0 in the refused rows is a filler.
        int points;
        const char* mentions;
    } cases[] = {
        {"", false, true, false, 3, ""},
        {"mode=match\n", false, true, true, 3, ""},
        {"mode=match\nmatchPoints=12\n", false, true, true, 12, ""},
        {"mode=sandbox\nmatchPoints=4\n", false, true, false, 4, ""},
        {"mode=sandbox\n", true, true, true, 3, ""},
        {"mode=Match\n", false, false, false, 0, "setting mode='Match' is neither 'match' nor 'sandbox'"},
        {"mode=match\nmatchPoints=0\n", false, false, false, 0, "setting matchPoints='0'"},
        {"mode=match\nmatchPoints=100\n", false, false, false, 0, "setting matchPoints='100'"},
        {"matchPoints=5x\n", true, false, false, 0, "setting matchPoints='5x'"},
        {"mode=\x1b[2J\n", false, false, false, 0, "setting mode='?[2J'"},
    };
    const fs::path folder = fs::u8path(testsupport::makeTempFolder("glimmerhull-mode-settings"));
    const fs::path file = folder / "settings.txt";
    for (const Case& c : cases) {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the next line reads it. Truncating removes the
        // previous row's text.
        std::ofstream(file, std::ios::trunc) << c.file;
        // The settings object is shared by all rows, so loading has to forget the row before:
        // "mode=sandbox" alone expects 3 points although the row above it set matchPoints=4.
        cocos2d::UserDefault::getInstance()->load(file.u8string());
        GameMode mode;
        std::string error;
        const bool ok = ModeSettings::read(*cocos2d::UserDefault::getInstance(), c.matchAsked, &mode, &error);
        EXPECT_EQ(ok, c.ok) << c.file << error;
        // A refusal has to name both the bad setting and the file it stands in, so the player
        // knows what to edit. `mode` is not looked at afterwards.
        if (!ok) {
            EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
            EXPECT_NE(error.find(file.u8string()), std::string::npos) << "names the file: " << error;
            continue;
        }
        EXPECT_EQ(mode.match, c.match) << c.file;
        EXPECT_EQ(mode.matchPoints, c.points) << c.file;
    }
    // The settings object lives as long as the process; dropping it keeps the last row's values
    // out of the tests that run after this one.
    cocos2d::UserDefault::destroyInstance();
    fs::remove_all(folder);
}

// Follows the options one step further than the table does, into the `LockstepConfig` a session
// starts from, including the values filled in for options that were left out. The version is no
// option: the caller hands it to `config`.
TEST(CommandLine, NetworkedPlayReadsIntoTheSessionsSettings) {
    const CommandLine host = CommandLine::parse({"--host", "4000", "--delay", "5", "--name", "Ada"});
    const LockstepConfig hosting = host.net.config("1.2.3");
    EXPECT_TRUE(hosting.host);
    EXPECT_EQ(hosting.port, 4000);
    EXPECT_EQ(hosting.inputDelay, 5);
    EXPECT_EQ(hosting.name, "Ada");
    EXPECT_EQ(hosting.version, "1.2.3");

    // Only the address is given, so port, delay and name all show their defaults.
    const LockstepConfig joining = CommandLine::parse({"--join", "10.1.2.3"}).net.config("1");
    EXPECT_FALSE(joining.host);
    EXPECT_EQ(joining.address, "10.1.2.3");
    EXPECT_EQ(joining.port, LockstepConfig::kDefaultPort);
    EXPECT_EQ(joining.inputDelay, LockstepConfig::kAutoDelay) << "chosen by the host unless given";
    EXPECT_EQ(joining.name, "guest");
    // Writing "auto" gives the same value as leaving --delay out.
    EXPECT_EQ(CommandLine::parse({"--host", "--delay", "auto"}).net.config("1").inputDelay,
              LockstepConfig::kAutoDelay);

    EXPECT_FALSE(CommandLine::parse({}).net.networked());

    // --join takes its address only if one follows. Here the next argument is an option, so the
    // address stays empty and --name still gets its own value.
    const CommandLine searching = CommandLine::parse({"--join", "--name", "Ada"});
    EXPECT_TRUE(searching.net.join) << "--join alone joins the game found on this network";
    EXPECT_EQ(searching.net.config("1").address, "") << "no address: the game is searched for";
    EXPECT_EQ(searching.net.config("1").name, "Ada") << "the option after --join is no address";
    EXPECT_TRUE(CommandLine::parse({"--host"}).net.portMapping) << "a host asks its router by default";
    EXPECT_FALSE(CommandLine::parse({"--host", "--no-port-mapping"}).net.portMapping);
    EXPECT_NE(CommandLine::parse({"--help"}).line.find("--no-port-mapping"), std::string::npos);
}

// What one run of the executable left behind: its exit code and the full text of both output
// streams.
struct GameRun {
    int code;
    std::string out;
    std::string err;
};

// Reads a whole file into a string. An empty file, or one that could not be opened, gives an empty
// string, which is what the checks for a silent stream compare with.
std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the built game with `args` (already quoted for the shell) and collects what it did.
GameRun game(const std::string& args) {
    // Each run gets a folder of its own, so the output of one run cannot be mistaken for that of
    // another.
    const fs::path dir = fs::u8path(testsupport::makeTempFolder("glimmerhull-cli"));
    const fs::path out = dir / "out", err = dir / "err";
    const int code = testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_GAME, args,
                                             out.u8string(), err.u8string());
    // Both files are read into the result here, because the next line deletes them.
    GameRun run{code, slurp(out), slurp(err)};
    fs::remove_all(dir);
    return run;
}

// Checks the real help text: its width, and that each listed option opens a line of the option
// table.
TEST(CommandLine, HelpListsEveryOptionOnLinesThatFitEightyColumns) {
    // The parsed line has no newline at its end, and the loop below collects only text that a
    // newline closes; without this one the last line would be skipped.
    const std::string help = CommandLine::parse({"--help"}).line + "\n";
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(help.substr(start, end - start));
    // Guards the width check below, which would pass on an empty list.
    EXPECT_GE(lines.size(), 8u) << help;
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 80u) << "too wide: '" << line << "'";
    // The newline and two spaces before, and the space after, tie the match to an entry of the
    // table. A mention in the usage lines or inside a description does not count.
    for (const char* option :
         {"--host [PORT]", "--join [HOST[:PORT]]", "--no-port-mapping", "--delay auto|FRAMES", "--name NAME",
          "--password TEXT", "--keyboard 1|2", "--match", "--version", "--help"})
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos)
            << option << " is not listed in:\n"
            << help;
}

// Runs the built program to show that `main` really prints what the parser decided: answers on
// standard output, refusals on standard error, and the other stream empty each time.
TEST(GameExecutable, PrintsItsVersionAndHelpAndRefusesTheRest) {
    const GameRun version = game("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "glimmerhull " GLIMMERHULL_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const GameRun help = game("--help");
    EXPECT_EQ(help.code, 0);
    // Compared with the parser's own text, so the wording of the help can change without touching
    // this test.
    EXPECT_EQ(help.out, CommandLine::parse({"--help"}).line + "\n");
    EXPECT_EQ(help.err, "");

    // Refused before any window opens: no game starts, one line on standard error.
    const GameRun refused = game("--level=4");
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "glimmerhull: unknown option '--level=4' (try --help)\n");
}

#ifndef _WIN32  // a Windows desktop always has its display
// Goes through `env` because the variables must be absent from the child, not just empty, and this
// process keeps its own. The data folder is moved as well, so the run does not use the player's
// settings.
TEST(GameExecutable, WithNoDisplayAtAllSaysSoInOneLineAndEndsWithOne) {
    const fs::path dir = fs::u8path(testsupport::makeTempFolder("glimmerhull-nodisplay"));
    const fs::path out = dir / "out", err = dir / "err";
    // No X display, no Wayland compositor, no driver asked for: SDL would fall back on its offscreen one.
    const int code = testsupport::runProgram(
        "env",
        "-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy XDG_DATA_HOME=" +
            testsupport::quoted((dir / "data").u8string()) + " " +
            testsupport::quoted(testsupport::programFolder() + GLIMMERHULL_GAME),
        out.u8string(), err.u8string());
    // A start that fails ends with 1, unlike the 2 for a bad argument or setting.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(slurp(err), "glimmerhull: cannot start: there is no display to show the window on\n");
    fs::remove_all(dir);
}
#endif

#ifndef _WIN32  // the user's data folder is moved through XDG_DATA_HOME
// The full path of `ModeSettings::read`'s error: from a file in the user's data folder to the line
// on the terminal and the exit code.
TEST(GameExecutable, ABadModeSettingStopsTheGameWithOneLineNamingIt) {
    const fs::path home = fs::u8path(testsupport::makeTempFolder("glimmerhull-mode-home"));
    fs::create_directories(home / "glimmerhull");
    // The temporary stream closes the file before the game starts. The valid first line shows that
    // reading goes on to the bad one after it.
    std::ofstream(home / "glimmerhull" / "settings.txt") << "muted=true\nmode=arena\n";
    // The variable is set for this one command only. Standard error is joined to standard output
    // because `popen` gives back just the latter.
    const std::string command = "XDG_DATA_HOME=" + testsupport::quoted(home.u8string()) + " " +
                                testsupport::quoted(testsupport::programFolder() + GLIMMERHULL_GAME) +
                                " 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    // Reads up to 511 characters at a time, so a longer line arrives in pieces that are joined
    // again here. The loop runs until the game closes its output, before `pclose` waits for it.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    // `pclose` returns a wait status, not the exit code itself; `WEXITSTATUS` takes the code out
    // of it.
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 2) << output;
    // Equality, not a search: any further line on either stream, such as a log message, fails the
    // test.
    EXPECT_EQ(output, "glimmerhull: " + (home / "glimmerhull" / "settings.txt").u8string() +
                          ": setting mode='arena' is neither 'match' nor 'sandbox'\n");
    fs::remove_all(home);
}
#endif

}  // namespace
