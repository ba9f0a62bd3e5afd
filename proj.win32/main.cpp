// The Windows entry point (built only on Windows): reads the command line as the Linux entry does (the
// C runtime has already split it into __argc and __argv), then runs the game.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameMain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::vector<std::string> args;
    for (int i = 1; i < __argc; ++i)
        args.emplace_back(__argv[i]);
    const CommandLine line = CommandLine::parse(args);
    if (line.action == CommandLine::Action::Play)
        return runGame(line.net, line.keyboardPlayers, line.match, line.bots, line.botLevels);
    std::fprintf(line.action == CommandLine::Action::Refuse ? stderr : stdout, "%s\n", line.line.c_str());
    return line.exitCode();
}
