#pragma once

#include <string>
#include <vector>

namespace cocos2d {

/// The program's command-line arguments as UTF-8, on every system.
///
/// Scope: the arguments after the program's own name, as the program's options read them. On Windows
/// the C runtime's argv is in the ANSI code page, which holds few of the world's letters (a folder
/// named in Cyrillic on a Western machine arrives as '?'): there the arguments are read again from the
/// wide command line, split by the system's own rules, and converted to UTF-8. Elsewhere argv is taken
/// as it is (Linux's are bytes, UTF-8 in any UTF-8 locale; the browser's are UTF-8).
class ProcessArguments {
public:
    /// argv[1] to argv[argc - 1] as UTF-8 (on Windows from the wide command line, argc and argv unused
    /// unless the system cannot give it).
    static std::vector<std::string> utf8(int argc, char** argv);
    /// `args` with the program's name before them, as the char** a main() takes; the pointers stay
    /// valid while `args` and the returned vector live and are not changed.
    static std::vector<char*> asArgv(const std::string& program, std::vector<std::string>* args);
};

}  // namespace cocos2d
