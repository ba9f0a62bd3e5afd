#pragma once

namespace cocos2d {

/// Printing from a Windows program that has no console of its own.
///
/// Scope: the game is a Windows GUI program, which the system starts without a console, so what it
/// prints (--help, --version, the reason an option is refused) goes nowhere even when it was started
/// from cmd.exe or PowerShell. attach() joins the console of the process that started it, when that
/// has one, and points standard output and standard error at it, each unless it was redirected already
/// (to a file or a pipe, which keep their output). The console then shows UTF-8, the encoding the game
/// prints in. Does nothing on other systems, whose programs print where they were started.
class ParentConsole {
public:
    /// Call first thing, before anything is printed. True when a console was joined.
    static bool attach();
};

}  // namespace cocos2d
