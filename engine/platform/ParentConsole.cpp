#include "engine/platform/ParentConsole.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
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

/// Points `stream` (standard output or error, with no handle of its own) at the console. freopen of
/// CONOUT$ does it where the C runtime allows it; msvcrt under Wine refuses to reopen a stream that was
/// never open, and there the stream is replaced by one opened on the console's handle.
void toConsole(DWORD which, FILE* stream) {
    if (std::freopen("CONOUT$", "w", stream)) {
        std::setvbuf(stream, nullptr, _IONBF, 0);
        return;
    }
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    SetStdHandle(which, console);
#ifndef _UCRT
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    FILE* opened = fd >= 0 ? _fdopen(fd, "w") : nullptr;
    if (!opened) return;
    // msvcrt's FILE is a plain structure, and stdout and stderr are its own entries: the new stream's
    // state is copied into the old one, which everything already holds.
    *stream = *opened;
    std::setvbuf(stream, nullptr, _IONBF, 0);
#endif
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
    // A GUI program has no console unless the system gave it one (Wine does, and then attaching
    // fails as the console is joined already).
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return false;
    if (!outKept) toConsole(STD_OUTPUT_HANDLE, stdout);
    if (!errKept) toConsole(STD_ERROR_HANDLE, stderr);
    useUtf8Output();
    return true;
}
#else
bool ParentConsole::attach() {
    return false;
}
#endif

}  // namespace cocos2d
