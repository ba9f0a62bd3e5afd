// scripts/test-windows's launcher: starts a program as Windows starts a GUI program typed at a console
// prompt, with the console shared and no standard handles handed to it (so what it prints reaches the
// console only if it attaches to it), waits for it and exits with its exit status.
//   console_start.exe "PROGRAM ARGUMENTS..."
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fputs("console_start: give the program and its arguments as one argument\n", stderr);
        return 2;
    }
    STARTUPINFOW start = {0};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = start.hStdOutput = start.hStdError = NULL;
    PROCESS_INFORMATION process = {0};
    if (!CreateProcessW(NULL, argv[1], NULL, NULL, FALSE, 0, NULL, NULL, &start, &process)) {
        fprintf(stderr, "console_start: cannot start %ls (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return (int)code;
}
