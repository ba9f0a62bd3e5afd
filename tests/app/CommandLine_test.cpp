// The game's command line on Linux: what each argument list asks for, and what the real executable prints
// and returns for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;

TEST(CommandLine, EachArgumentListAsksForOneAction) {
    struct Case {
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
    };
    for (const Case& c : cases) {
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        const CommandLine line = CommandLine::parse(c.args);
        EXPECT_EQ(line.action, c.action) << label;
        if (c.action == Action::Play) {
            EXPECT_TRUE(line.line.empty()) << label;
            continue;
        }
        EXPECT_EQ(line.line.rfind("glimmerhull", 0), 0u) << "starts with the program's name: " << line.line;
        EXPECT_NE(line.line.find(c.mentions), std::string::npos) << label << ": " << line.line;
        EXPECT_EQ(line.line.find('\n'), std::string::npos) << "one line: " << line.line;
        EXPECT_EQ(line.exitCode(), c.action == Action::Refuse ? 2 : 0) << label;
    }
}

struct GameRun {
    int code;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the built game with `args` (already quoted for the shell) and collects what it did.
GameRun game(const std::string& args) {
    const fs::path dir = fs::u8path(testsupport::makeTempFolder("glimmerhull-cli"));
    const fs::path out = dir / "out", err = dir / "err";
    const int code = testsupport::runProgram(testsupport::programFolder() + GLIMMERHULL_GAME, args,
                                             out.u8string(), err.u8string());
    GameRun run{code, slurp(out), slurp(err)};
    fs::remove_all(dir);
    return run;
}

TEST(GameExecutable, PrintsOneLineForVersionAndHelpAndRefusesTheRest) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows entry point (WinMain) ignores its command line";
#endif
    const GameRun version = game("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "glimmerhull " GLIMMERHULL_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const GameRun help = game("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("glimmerhull: usage: glimmerhull", 0), 0u) << help.out;
    EXPECT_EQ(help.out.find('\n'), help.out.size() - 1) << "one line: " << help.out;
    EXPECT_EQ(help.err, "");

    // Refused before any window opens: no game starts, one line on standard error.
    const GameRun refused = game("--level=4");
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "glimmerhull: unknown option '--level=4' (try --help)\n");
}

}  // namespace
