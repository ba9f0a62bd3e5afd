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
        {{"--host"}, Action::Play, ""},
        {{"--host", "4000", "--delay", "5", "--name", "Ada"}, Action::Play, ""},
        {{"--join", "example.net:4000"}, Action::Play, ""},
        {{"--host", "65536"}, Action::Refuse, "'65536'"},
        {{"--join"}, Action::Refuse, "--join needs HOST[:PORT]"},
        {{"--join", "a:b:c"}, Action::Refuse, "IPv4"},
        {{"--join", "host:0"}, Action::Refuse, "port 1..65535"},
        {{"--host", "--join", "x"}, Action::Refuse, "cannot be used together"},
        {{"--delay", "3"}, Action::Refuse, "--delay needs --host or --join"},
        {{"--host", "--delay", "31"}, Action::Refuse, "0..30 frames"},
        {{"--host", "--name", "a\tb"}, Action::Refuse, "printable"},
        {{"--host", "--name", std::string(300, 'n')}, Action::Refuse, "'nnnnnnnnnnnnnnnn'... (300 bytes)"},
        {{"--host", "--delay", "auto", "--password", "open sesame"}, Action::Play, ""},
        {{"--join", "x", "--password"}, Action::Refuse, "--password wants a password of 1..128 bytes"},
        {{"--join", "x", "--password", std::string(129, 'p')}, Action::Refuse, "1..128 bytes"},
        {{"--password", "open sesame"}, Action::Refuse, "--password needs --host or --join"},
        {{"--version", "--password", "x"}, Action::Refuse, "cannot be combined"},
        {{"--host", "--version"}, Action::Refuse, "cannot be combined"},
        {{"--version", "--host"}, Action::Refuse, "cannot be combined"},
    };
    for (const Case& c : cases) {
        std::string label = "(none)";
        for (size_t i = 0; i < c.args.size(); ++i)
            label = (i ? label + " " : "") + c.args[i];
        const CommandLine line = CommandLine::parse(c.args);
        EXPECT_EQ(line.action, c.action) << label;
        if (c.action == Action::Play) {
            EXPECT_TRUE(line.line.empty()) << label;
            continue;
        }
        EXPECT_EQ(line.line.rfind("glimmerhull", 0), 0u) << "starts with the program's name: " << line.line;
        EXPECT_NE(line.line.find(c.mentions), std::string::npos) << label << ": " << line.line;
        EXPECT_EQ(line.line.find('\n'), std::string::npos) << "one line: " << line.line;
        if (c.action == Action::Refuse)
            EXPECT_LT(line.line.size(), 200u) << "no argument shown whole: " << line.line;
        EXPECT_EQ(line.line.find("sesame"), std::string::npos) << "no password shown: " << line.line;
        EXPECT_EQ(line.line.find("ppppp"), std::string::npos) << "no password shown: " << line.line;
        EXPECT_EQ(line.exitCode(), c.action == Action::Refuse ? 2 : 0) << label;
    }
}

TEST(CommandLine, NetworkedPlayReadsIntoTheSessionsSettings) {
    const CommandLine host = CommandLine::parse({"--host", "4000", "--delay", "5", "--name", "Ada"});
    const LockstepConfig hosting = host.net.config("1.2.3");
    EXPECT_TRUE(hosting.host);
    EXPECT_EQ(hosting.port, 4000);
    EXPECT_EQ(hosting.inputDelay, 5);
    EXPECT_EQ(hosting.name, "Ada");
    EXPECT_EQ(hosting.version, "1.2.3");

    const LockstepConfig joining = CommandLine::parse({"--join", "10.1.2.3"}).net.config("1");
    EXPECT_FALSE(joining.host);
    EXPECT_EQ(joining.address, "10.1.2.3");
    EXPECT_EQ(joining.port, LockstepConfig::kDefaultPort);
    EXPECT_EQ(joining.inputDelay, LockstepConfig::kAutoDelay) << "chosen by the host unless given";
    EXPECT_EQ(joining.name, "guest");
    EXPECT_EQ(CommandLine::parse({"--host", "--delay", "auto"}).net.config("1").inputDelay,
              LockstepConfig::kAutoDelay);

    EXPECT_FALSE(CommandLine::parse({}).net.networked());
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
