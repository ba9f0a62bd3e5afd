// The Windows entry point (built only on Windows): prints into the console it was started from, if any,
// reads the command line as UTF-8 as the Linux entry does, then runs the game.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameMain.h"
#include "engine/platform/ParentConsole.h"
#include "engine/platform/ProcessArguments.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    cocos2d::ParentConsole::attach();
    const CommandLine line = CommandLine::parse(cocos2d::ProcessArguments::utf8(__argc, __argv));
    if (line.action == CommandLine::Action::Play)
        return runGame(line.net, line.keyboardPlayers, line.match, line.bots, line.botLevels);
    std::fprintf(line.action == CommandLine::Action::Refuse ? stderr : stdout, "%s\n", line.line.c_str());
    return line.exitCode();
}
