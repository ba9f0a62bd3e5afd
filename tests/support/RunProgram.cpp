#include "tests/support/RunProgram.h"

#include <SDL.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace testsupport {

std::string programFolder() {
    char* base = SDL_GetBasePath();
    std::string folder = base ? base : "./";
    SDL_free(base);
    return folder;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

int runProgram(const std::string& program, const std::string& arguments, const std::string& out,
               const std::string& err) {
    std::string command = quoted(program) + " " + arguments;
    if (!out.empty()) command += " >" + quoted(out);
    if (!err.empty()) command += " 2>" + quoted(err);
#ifdef _WIN32
    // cmd.exe drops the first and the last quote of a line holding more than two: one more pair keeps
    // the quoted paths whole. The wide call keeps UTF-8 paths from the ANSI code page.
    command = "\"" + command + "\"";
    const int length = MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, nullptr, 0);
    if (length <= 0) return -1;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, wide.data(), length);
    return _wsystem(wide.c_str());
#else
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#endif
}

}  // namespace testsupport
