#include "engine/platform/ParentConsole.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace cocos2d {

#ifdef _WIN32
namespace {
UINT savedOutputCodePage = 0;

/// The console is the parent's too: the code page it had is given back when the program ends.
void useUtf8Output() {
    if (savedOutputCodePage != 0) return;
    savedOutputCodePage = GetConsoleOutputCP();
    if (savedOutputCodePage == 0 || savedOutputCodePage == CP_UTF8) return;
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit([] { SetConsoleOutputCP(savedOutputCodePage); });
}

/// True when the standard handle leads somewhere (a console, a file, a pipe): such a handle is kept.
bool leadsSomewhere(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}
}  // namespace

bool ParentConsole::attach() {
    const bool outKept = leadsSomewhere(STD_OUTPUT_HANDLE);
    const bool errKept = leadsSomewhere(STD_ERROR_HANDLE);
    if (outKept && errKept) {
        // A console program, or both redirected: only the console's encoding is set.
        useUtf8Output();
        return false;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    // CONOUT$ is the console's screen buffer, whichever process owns the console.
    if (!outKept && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!errKept && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
    useUtf8Output();
    return true;
}
#else
bool ParentConsole::attach() {
    return false;
}
#endif

}  // namespace cocos2d
