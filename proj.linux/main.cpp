// The Linux entry point: reads the command line, then runs the game.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameMain.h"

int main(int argc, char** argv) {
    const CommandLine line =
        CommandLine::parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (line.action == CommandLine::Action::Play)
        return runGame(line.net, line.keyboardPlayers, line.match, line.bots, line.botLevels);
    std::fprintf(line.action == CommandLine::Action::Refuse ? stderr : stdout, "%s\n", line.line.c_str());
    return line.exitCode();
}
